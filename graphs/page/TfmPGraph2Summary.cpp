/*
 * Sets up a report with one chart per group by handing a set of callbacks to groupChartReport. The
 * callbacks draw on two members: pages_ for the system title, and logic_ for the wording, the
 * running summary and the chart. They capture this object, so it must stay in place while the
 * report is in use.
 */
#include "graphs/page/TfmPGraph2Summary.h"

#include "core/GlobalVariables.h"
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

TfmPGraph2Summary::TfmPGraph2Summary(GroupGraphParts parts, PupilChartParts pages, bool scaled, bool comparison,
                                     const reports::GroupReportRequest &group, const reports::FooterClock &clock)
    : pages_(pages), logic_(parts, scaled, comparison, group) {
    // The basis-need line and the difference note print in the comparison only; otherwise the
    // group heading and the marks note move up into their places.
    const bool cmp = logic_.comparison();
    // Only the layout differs between the two forms. With the comparison the last line ends at 122
    // + 18 = 140, the whole header; without it, at 68 + 18 = 86 of 100.
    GroupChartPages layout;
    layout.title = "Average TARLO assessment results by aspect";
    layout.headerHeight = cmp ? 140 : 100;
    layout.layoutHeader = [this, cmp](reports::Band &header, double w) {
        wrappedText(header, "lblTitleSysName", {0, 0, w, 22}, pages_.years.fullSystemTitle(), true, 12);
        wrappedText(header, "lblNameClass", {0, 26, w, 20}, {}, true, 11);
        wrappedText(header, "lblBasisNeed", {0, 48, w, 18}, logic_.basisNeedText()).enabled = cmp;
        wrappedText(header, "lblDifferenceNote", {0, 68, w, 32}, logic_.differenceNote(), false, 8).enabled = cmp;
        wrappedText(header, "lblGroupHeader", {0, cmp ? 102.0 : 48.0, w, 18}, {}, true, 10);
        wrappedText(header, "lblMarksNote", {0, cmp ? 122.0 : 68.0, w, 18}, logic_.marksNote(), false, 8);
    };
    // These two texts depend on the record, so layoutHeader leaves them empty and they are set
    // here.
    layout.fillHeader = [this](reports::Report &report, const dbf::Cursor &record) {
        report.control("lblNameClass").text = logic_.title(record);
        report.control("lblGroupHeader").text = logic_.groupHeader(record);
    };
    layout.chartHeight = 420;
    // The three callbacks share one summary. Without the reset, a group's chart would include
    // pupils counted for the group before.
    layout.startGroup = [this] { logic_.summary().reset(); };
    layout.countPupil = [this](const dbf::Cursor &pupil) { logic_.summary().countPupil(pupil); };
    layout.chart = [this] { return logic_.chart(); };
    report_ = groupChartReport(pages_, group, layout, clock);
}

}  // namespace tarlo::graphs
