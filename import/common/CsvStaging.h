#pragma once
// Rows of a CSV file staged by position into a new file of a catalogue table: cell i goes to the
// table's field i, as the engine's "append from a comma-delimited file" did. Each row is checked
// whole before it is written, so a bad row stops the staging with a message naming its line and
// column and no part of it is stored: a value wider than its field (widths count UTF-8 bytes) is
// refused rather than cut, a number field takes only a number, and an identity column refuses
// text a spreadsheet would take for a formula.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/common/CsvReader.h"

namespace tarlo::core {
class DataModule;
struct TableDecl;
}

namespace tarlo::imports {

struct CsvStaging {
    const core::TableDecl *table = nullptr;
    std::string path;  // the staging file, replaced
    // The data module whose table password the staging file takes; none: a plain file.
    const core::DataModule *module = nullptr;
    std::vector<std::string> identityColumns;  // field names checked by identityTextFault
    CancelCheck cancel;
    // Percent of the text read so far (of `totalBytes`).
    std::function<void(int percent)> progress;
    std::uint64_t totalBytes = 0;
    // Cells past the table's columns are left unread instead of refusing the row (a layout
    // whose further columns the table does not keep).
    bool ignoreExtraCells = false;
    // The tags built with the rows; the others are built when something first reads them.
    // None given: every tag.
    std::optional<std::vector<std::string_view>> builtTags;
};

// Stages every record the reader has left (empty lines are skipped); the number of rows staged.
// Throws ImportError for a bad row, ImportCancelled when cancelled.
std::uint32_t stageCsvRows(CsvReader &reader, const CsvStaging &staging);

}  // namespace tarlo::imports
