#include "graphs/page/TfmPGraph2Summary.h"

#include "core/AppContext.h"
#include "graphs/page/GroupChartReport.h"
#include "graphs/page/PageText.h"

namespace tarlo::graphs {

namespace {

// Every text of this page wraps.
reports::Control &wrappedText(reports::Band &band, const char *name, QRectF rect, std::string value = {},
                              bool bold = false, double points = 9) {
    reports::Control &c = pageText(band, name, rect, std::move(value), bold, points);
    c.wordWrap = true;
    return c;
}

}  // namespace

TfmPGraph2Summary::TfmPGraph2Summary(core::AppContext &ctx, bool scaled, bool comparison,
                                     const reports::GroupReportRequest &group, const reports::FooterClock &clock)
    : ctx_(ctx), logic_(ctx, scaled, comparison, group) {
    // The basis-need line and the difference note print in the comparison only; otherwise the
    // group heading and the marks note move up into their places.
    const bool cmp = logic_.comparison();
    GroupChartPages pages;
    pages.title = "Average TARLO assessment results by aspect";
    pages.headerHeight = cmp ? 140 : 100;
    pages.layoutHeader = [this, cmp](reports::Band &header, double w) {
        wrappedText(header, "lblTitleSysName", {0, 0, w, 22}, ctx_.years.fullSystemTitle(), true, 12);
        wrappedText(header, "lblNameClass", {0, 26, w, 20}, {}, true, 11);
        wrappedText(header, "lblBasisNeed", {0, 48, w, 18}, logic_.basisNeedText()).enabled = cmp;
        wrappedText(header, "lblDifferenceNote", {0, 68, w, 32}, logic_.differenceNote(), false, 8).enabled = cmp;
        wrappedText(header, "lblGroupHeader", {0, cmp ? 102.0 : 48.0, w, 18}, {}, true, 10);
        wrappedText(header, "lblMarksNote", {0, cmp ? 122.0 : 68.0, w, 18}, logic_.marksNote(), false, 8);
    };
    pages.fillHeader = [this](reports::Report &report, const dbf::Cursor &record) {
        report.control("lblNameClass").text = logic_.title(record);
        report.control("lblGroupHeader").text = logic_.groupHeader(record);
    };
    pages.chartHeight = 420;
    pages.startGroup = [this] { logic_.summary().reset(); };
    pages.countPupil = [this](const dbf::Cursor &pupil) { logic_.summary().countPupil(pupil); };
    pages.chart = [this] { return logic_.chart(); };
    report_ = groupChartReport(ctx_, group, pages, clock);
}

}  // namespace tarlo::graphs
