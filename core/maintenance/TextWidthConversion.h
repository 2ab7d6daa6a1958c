#pragma once
// The one-off widening of tables written before names were held in characters of any script.
//
// Older trees store SURNAME, FORENAME, FULLNAME and the other name fields at their width in bytes
// (SURNAME C 35), so a name with letters outside ASCII fits fewer characters than it should. The
// catalogue now declares them four bytes a character (SURNAME C 140); the staging tables' first
// language, once 3 characters, now holds a 4-character extended code. A table whose file keeps a
// text field narrower than its declaration is rewritten with that field at the declared width;
// every other field, every record (deleted ones too, still marked) and the record order stay as
// they are, and its index is rebuilt. The new file is written beside the old one and replaces it
// by a rename, so a failure leaves the old table whole.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/catalogue/TableCatalogue.h"
#include "core/maintenance/OlderTableConversion.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;

struct TextWidthConversion {
    std::vector<std::string> converted;  // file names rewritten
    std::vector<std::string> inUse;      // file names another user has open: left as they are
};

// A table that could not be read or widened; the old file is still in place.
struct TextWidthFailure : OlderTableFailure {
    explicit TextWidthFailure(std::string name) : OlderTableFailure("cannot widen " + name, std::move(name)) {}
};

// The files of `folder` that `module`'s declarations (or, for the data tree's working-table
// templates, the Temporary module's) hold with narrower text fields. Tables the catalogue does
// not know and files already as wide are left alone. A table that cannot be read or written
// throws TextWidthFailure.
TextWidthConversion widenTextFields(const std::string &folder, DataModuleId module, const std::string &password);

// Whether the file holds a text field narrower than its declaration in `table`.
bool needsWidening(const std::string &path, const TableDecl &table, const std::string &password);

// Run at start-up before any data module opens: widens the tables of the data tree (settings,
// staging, pupil data, audit, the working-table templates). False after telling the user when
// another user has a table open that needs widening (the program then stops, so that nothing is
// written into a narrower table) or when a table could not be converted.
bool ConvertOlderTextWidths(AppContext &ctx, ui::UserInterface &ui);

}  // namespace tarlo::core
