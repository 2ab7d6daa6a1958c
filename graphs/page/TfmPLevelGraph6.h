#pragma once
// "SubjectAverageHistoryGraph": the pages of PLevelGraph6 over P6Data.dbf as LoadP6Data left it,
// A4 landscape, ten pupils a page, each report group from a new page numbered 1.

#include <memory>
#include <string>
#include <vector>

#include "graphs/kinds/PLevelGraph6.h"
#include "graphs/kinds/PupilChartParts.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::graphs {

class TfmPLevelGraph6 {
public:
    // `p6` is P6Data.dbf, open; the pages are read from it when the report is laid out.
    // `group`: the pupils the group report window chose and how it groups them.
    TfmPLevelGraph6(PupilChartParts parts, dbf::Cursor &p6, std::string subject, YearSeriesTable yearSlots,
                    const reports::GroupReportRequest &group,
                    const reports::FooterClock &clock = reports::localFooterTime);
    reports::Report &report() { return *report_; }
    PLevelGraph6 &logic() { return logic_; }

private:
    PupilChartParts parts_;
    dbf::Cursor &p6_;
    PLevelGraph6 logic_;
    std::vector<P6Page> pages_;
    std::size_t next_ = 0;
    std::size_t current_ = 0;
    std::unique_ptr<reports::Report> report_;
};

}  // namespace tarlo::graphs
