#pragma once
// The conversion caches read from the lookup tables: PData.dbf (and PDataOld.dbf, same layout),
// NC_YEARS.dbf, PAspects.dbf and PSubjects.dbf. Each loader reads the open cursor's records in
// table order (it sets natural order) and leaves it at its end.

#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {

std::vector<LevelRow> readLevelRows(dbf::Cursor &pdata);
LevelTable loadLevelTable(dbf::Cursor &pdata);
NcYearTable loadNcYears(dbf::Cursor &ncYears);
// Aspects from PAspects.dbf, subject groups from the PSubjects.dbf rows with SUBJ_GROUP set.
SubjectTable loadSubjects(dbf::Cursor &aspects, dbf::Cursor &subjects);

}  // namespace tarlo::core
