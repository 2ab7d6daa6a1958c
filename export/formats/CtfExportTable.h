#pragma once
// The table of the End of Key Stage exports' preview report, without Qt: for each pupil of the
// current-year table (as the export filtered and ordered it: year groups 2, 6 and 9, then name)
// three rows, kept together on a page: the current year's aspect levels, the P scale results and
// the teacher assessments the export will write (EoksResults.h). A group per year group, each on
// pages of its own numbered from 1, titled for its key stage.
//
// Columns: name, NC year, then 25 columns of subjects and aspects; a pupil's first row has the
// levels of its key stage's aspects in their columns, the other two a caption across the name and
// NC year and a result under each component's subject or aspect.

#include <memory>

#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/table/ReportTable.h"
#include "export/formats/EoksResults.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::exports {

// The P scale row's and the teacher assessment row's fills.
inline constexpr table::Rgb kPScaleFill{255, 255, 204};
inline constexpr table::Rgb kTeacherAssessmentFill{233, 243, 233};

// "End of Key Stage Teacher Assessment results for KS2".
std::string ctfGroupTitle(int yearGroup);

// A group's key is its year group ("2"); its pupils' groups are their record numbers.
table::ReportTable ctfExportTable(const EoksTables &tables, dbf::Cursor &year, const core::NcYearTable *ncYears,
                                  const core::LevelTable *levels);

}  // namespace tarlo::exports
