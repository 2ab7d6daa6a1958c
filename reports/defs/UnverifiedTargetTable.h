#pragma once
// The table of the unverified target report: surname, forename, NC year and class of each pupil
// of the current-year table as the caller filtered and ordered it. No Qt.

#include "core/conversions/NcYears.h"
#include "core/table/ReportTable.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

// The NC year is that of YEAR_GRP in ncYears (blank without them).
table::ReportTable unverifiedTargetTable(dbf::Cursor &year, const core::NcYearTable *ncYears);

}  // namespace tarlo::reports
