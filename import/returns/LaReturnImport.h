#pragma once
// A Vorn installation's import of one LA's return (the archive of the LA's export for the Vorn
// module): no matching; the return replaces everything held for that LA, record by record on the
// pupil identifier, and the LA's records that the return no longer holds are deleted and the
// tables packed. Records of other LAs are never touched.
//
// The run, in order: the file (named for an LA of this Vorn module), the earlier-import questions
// (also for an archive older than the last one imported), the checked unpacking (the pupil file
// and the current year must be there, every row of the LA its name gives), the "ImportVorn"
// validation, then the restore point, the replacement and the import log row; a replacement that
// fails part-way puts the restore point back. The staging folder goes on every path.

#include <string>

#include "import/returns/ReturnImport.h"

namespace tarlo::imports::returns {

inline constexpr int kLaReturnHelpContext = 4133;

// "*_VORN_TARLODATA<year>.zip"
std::string laReturnMask(int effectiveYear);

// The import, run by the main window's action under the system lock with the progress window
// shown. True when a return was imported.
bool ImportLaDataReturn(const ReturnParts &parts, ui::UserInterface &ui, ImportDirDlg &folders,
                        const ReturnImportServices &services);

}  // namespace tarlo::imports::returns
