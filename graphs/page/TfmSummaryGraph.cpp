/*
 * Describes the page to groupChartReport as a set of callbacks over the one SummaryGraph in
 * logic_: texts for the header, a counter for pupils and the chart. The callbacks hold this and
 * reach logic_ and pages_ through it, so the object must stay in place while they can run.
 */
#include "graphs/page/TfmSummaryGraph.h"

#include "core/GlobalVariables.h"
#include "graphs/page/GroupChartReport.h"
#include "graphs/page/PageText.h"

namespace tarlo::graphs {

TfmSummaryGraph::TfmSummaryGraph(GroupGraphParts parts, PupilChartParts pages, std::string subject, const reports::GroupReportRequest &group,
                                 const reports::FooterClock &clock)
    : pages_(pages), logic_(parts, std::move(subject), group) {
    GroupChartPages layout;
    layout.title = "TARLO current outcome analysis graph";
    layout.headerHeight = 92;
    layout.layoutHeader = [this](reports::Band &header, double w) {
        pageText(header, "lblTitleSysName", {0, 0, w, 22}, pages_.years.fullSystemTitle(), true, 12);
        // Left empty here, as lblGroupHeader is; fillHeader finds both by these names, so a rename
        // must be made there too.
        pageText(header, "lblTitle", {0, 26, w, 20}, {}, true, 11);
        pageText(header, "lblIntro", {0, 48, w, 18}, logic_.intro());
        pageText(header, "lblGroupHeader", {0, 68, w, 20}, {}, true, 10);
    };
    layout.fillHeader = [this](reports::Report &report, const dbf::Cursor &record) {
        report.control("lblTitle").text = logic_.title(record);
        report.control("lblGroupHeader").text = logic_.groupHeader(record);
    };
    layout.groupStartsPage = true;
    // countPupil adds to this same summary, so without the reset a group would start from the
    // previous group's counts.
    layout.startGroup = [this] { logic_.summary().reset(); };
    layout.countPupil = [this](const dbf::Cursor &pupil) { logic_.summary().countPupil(pupil); };
    layout.chart = [this] { return logic_.chart(); };
    report_ = groupChartReport(pages_, group, layout, clock);
}

}  // namespace tarlo::graphs
