#pragma once
// The anonymised return: the data the provider of TARLO's comparative data analyses, made in the
// summer collection window. No name, UPN or address leaves the school; a pupil is known by the
// MD5 digest of the UPN. Twelve plain tables, in archive order:
//
//   0..7  Tarlo_Data_<year>_<id>.dbf    year slot k (73 fields): the current year's demographics
//                                       and each aspect's level name and score in year E-k; slot 0
//                                       only pupils on roll, the others every selected pupil
//   8     Tarlo_Data_FULL_<E>_<id>.dbf  one row a selected pupil (502 fields): demographics, GCSE
//                                       values, year-ahead targets and slots 0..7 side by side
//   9     UsageInfo_<E>_<id>.dbf        one row: how the school uses TARLO
//   10    ImportLog_<E>_<id>.dbf        the import log
//   11    ExportLog_<E>_<id>.dbf        the export log as it was before this run
//
// <id> is the LA number on an LA installation, the school's DfE number otherwise.

#include <functional>
#include <string>
#include <vector>

#include "core/dbf/Value.h"
#include "export/common/ExportTables.h"
#include "export/returns/ReturnPupils.h"
#include "export/returns/ReturnTables.h"

namespace tarlo::exports {

inline constexpr int kAnonymisedYearFiles = 8;

// "Tarlo_Data_<E>_<id>.ZIP"
std::string anonymisedArchiveName(const ReturnFileParts &parts);
// The twelve file names in archive order.
std::vector<std::string> anonymisedFileNames(const ReturnFileParts &parts);
// MD5 of the text as 32 upper-case hexadecimal digits.
std::string md5Text(const std::string &text);

// The usage file's counts over every record of the current-year table, which must be open, as
// the repairs left it. Opens and closes the evidence, notes and qualification tables.
UsageCounts gatherUsageCounts(const ReturnFileParts &parts, int unverified);

// Writes the twelve files into `folder` and returns their names. taMinus0, the year tables that
// exist, Pupils.dbf, Gcse.dbf and the current year's History must be open (the year tables,
// Pupils.dbf and Gcse.dbf in PUPIL_ID order). Throws ExportFailure with the user's message.
std::vector<std::string> writeAnonymisedReturnFiles(const ReturnFileParts &parts, const std::string &folder,
                                                    const std::vector<SelectedPupil> &pupils, const UsageCounts &usage,
                                                    dbf::Date today, const TableMaker &make,
                                                    const std::function<void(int)> &progress);

}  // namespace tarlo::exports
