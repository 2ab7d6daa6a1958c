#pragma once
// The titles of a page of the current-year group charts (the results summary and the cohort
// averages by aspect): the title for the group of a record and the group heading beside it, from
// the group report window's choices (its filter text, group field and grouping by sex).

#include <string>

#include "analysis/CurrentYearSummaries.h"
#include "core/analysis/AnalysisServices.h"
#include "reports/dispatch/GroupReportRequest.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::graphs {

// What the current-year group charts read: their summary's parts and a group heading's.
struct GroupGraphParts {
    analysis::SummaryParts summary;
    core::GroupHeadingParts headings;
};

// `lead` and then the group: "<lead>for Class 4B" when all pupils are grouped, otherwise
// "<lead>[for boys only ]<filter text>".
std::string groupChartTitle(core::GroupHeadingParts parts, const reports::GroupReportRequest &group,
                            const dbf::Cursor &record, const std::string &lead);
// The group's heading when the filter is not "for all pupils" and the pupils are grouped,
// otherwise the sex heading ("Boys only") when grouped by sex, otherwise empty.
std::string groupChartHeading(core::GroupHeadingParts parts, const reports::GroupReportRequest &group,
                              const dbf::Cursor &record);

}  // namespace tarlo::graphs
