#include "graphs/page/TfmSummaryGraph.h"

#include "core/AppContext.h"
#include "graphs/page/GroupChartReport.h"
#include "graphs/page/PageText.h"

namespace tarlo::graphs {

TfmSummaryGraph::TfmSummaryGraph(core::AppContext &ctx, std::string subject, const reports::GroupReportRequest &group,
                                 const reports::FooterClock &clock)
    : ctx_(ctx), logic_(ctx, std::move(subject), group) {
    GroupChartPages pages;
    pages.title = "TARLO current outcome analysis graph";
    pages.headerHeight = 92;
    pages.layoutHeader = [this](reports::Band &header, double w) {
        pageText(header, "lblTitleSysName", {0, 0, w, 22}, ctx_.years.fullSystemTitle(), true, 12);
        pageText(header, "lblTitle", {0, 26, w, 20}, {}, true, 11);
        pageText(header, "lblIntro", {0, 48, w, 18}, logic_.intro());
        pageText(header, "lblGroupHeader", {0, 68, w, 20}, {}, true, 10);
    };
    pages.fillHeader = [this](reports::Report &report, const dbf::Cursor &record) {
        report.control("lblTitle").text = logic_.title(record);
        report.control("lblGroupHeader").text = logic_.groupHeader(record);
    };
    pages.groupStartsPage = true;
    pages.startGroup = [this] { logic_.summary().reset(); };
    pages.countPupil = [this](const dbf::Cursor &pupil) { logic_.summary().countPupil(pupil); };
    pages.chart = [this] { return logic_.chart(); };
    report_ = groupChartReport(ctx_, group, pages, clock);
}

}  // namespace tarlo::graphs
