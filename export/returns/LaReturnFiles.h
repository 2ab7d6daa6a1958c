#pragma once
// The tables of the LA archive, read back by the LA's import of school returns:
//
//   <school>_Tarlo_Data_<year>.DBF   one per year slot 0..YearsSince2000, newest first: a row for
//                                    each selected pupil with a record in that year
//   <school>_Tarlo_Data_PUPILS.DBF   a row for each selected pupil found in Pupils.dbf
//
// Every year file has the current year's field layout whatever the layout of the year table it
// comes from, and is filled by field name, every field the two share (an older table's missing
// fields stay empty). Targets are left out where the school does not use them (the _T1 fields
// without current-year targets, the _T2 fields without year-ahead targets), and in the current
// year an automatic target above 0 that nobody has confirmed (its newest History row carries
// AUD_AutoTargets) is left empty. The pupil file has the layout of Pupils.dbf. The tables are
// plain DBF files: the archive's AES-256 encryption protects them.

#include <functional>
#include <string>
#include <vector>

#include "export/common/ExportTables.h"
#include "export/returns/ReturnPupils.h"
#include "export/returns/ReturnTables.h"

namespace tarlo::exports {

struct LaReturnFiles {
    std::vector<std::string> entries;  // in archive order
    int pupils = 0;                    // selected pupils written
    int pupilsWithUnverifiedTargets = 0;
};

// "<school>_<destination>_TARLODATA<year>.ZIP"
std::string laArchiveName(const ReturnFileParts &parts);
// "<school>_Tarlo_Data_<year>.DBF" of a year slot, and "..._PUPILS.DBF".
std::string laYearFileName(const ReturnFileParts &parts, int slot);
std::string laPupilFileName(const ReturnFileParts &parts);

// Writes the files into `folder`. taMinus0, the year tables that exist, Pupils.dbf and the
// current year's History must be open (the year tables and Pupils.dbf in PUPIL_ID order);
// `progress` gets the percentage of pupils done. Throws ExportFailure with the user's message.
LaReturnFiles writeLaReturnFiles(const ReturnFileParts &parts, const std::string &folder,
                                 const std::vector<SelectedPupil> &pupils, const TableMaker &make,
                                 const std::function<void(int)> &progress);

}  // namespace tarlo::exports
