#pragma once

// The one-time conversions an older data tree gets when it is opened: each area of the data
// folder in turn, every table another user has open listed in one message, a table that cannot
// be read or written named in another. The conversions themselves (wider text fields, composed
// text) say only what they do to one folder.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/catalogue/TableCatalogue.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;

// A table a conversion could not read or write; the old file is still in place.
struct OlderTableFailure : std::runtime_error {
    OlderTableFailure(const std::string &what, std::string name) : std::runtime_error(what), file(std::move(name)) {}
    std::string file;
};

// Converts one folder of `module`'s tables and returns the file names another user has open
// (left as they are); throws OlderTableFailure for a table it cannot read or write.
using ConvertTableFolder =
    std::function<std::vector<std::string>(const std::string &folder, DataModuleId module, const std::string &password)>;

// Runs `convert` over the settings, import, pupil data and audit folders and the working-table
// templates. `whyOne` and `whyMany` end "TARLO cannot convert the table X so that ..." and "TARLO
// needs to convert these tables so that ...". False, having told the user, when a table could not
// be converted or is in use: the start does not go on.
bool ConvertOlderTables(AppContext &ctx, ui::UserInterface &ui, const ConvertTableFolder &convert,
                        const std::string &whyOne, const std::string &whyMany);

}  // namespace tarlo::core
