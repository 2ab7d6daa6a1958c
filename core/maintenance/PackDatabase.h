#pragma once
// Removing deleted records from the pupil tables users delete from, and the evidence files that
// belonged only to deleted evidence records.

#include <string_view>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class TdmPupilData;
struct DataFolders;

// Packs the current-year table, Pupils.dbf, Classes.dbf, EVIDENCE.DBF, ADDQUALS.DBF and
// NOTES.DBF in that order, each opened exclusively, with the progress form up. Past years are
// never packed. A table that cannot be opened exclusively ends the pack with its message; the
// tables before it stay packed. Evidence files that only deleted evidence records named are removed
// from the evidence and thumbnail folders. Reports its own messages.
void PackDatabase(TdmPupilData &pupilData, const DataFolders &folders, ui::UserInterface &ui);

// Whether an evidence or thumbnail name is a bare file name that may be joined to its folder:
// not empty, no folder separator of either kind, not "." or "..".
bool isBareFileName(std::string_view name);

}  // namespace tarlo::core
