#include "graphs/page/TfmPGraph2Summary.h"

#include "core/AppContext.h"
#include "graphs/page/PageText.h"
#include "graphs/qt/ChartScene.h"
#include "reports/defs/YearTableRows.h"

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
                                     const reports::FooterClock &clock)
    : ctx_(ctx), logic_(ctx, scaled, comparison), report_(std::make_unique<reports::Report>()) {
    using reports::Band;
    using reports::BandEvent;
    reports::Report &rep = *report_;
    rep.title = "Average TARLO assessment results by aspect";
    rep.page.landscape = true;
    rep.page.pageHeaderOnFirstPage = true;
    rep.page.pageFooterOnLastPage = true;
    rep.page.printIfEmpty = true;
    core::TableComponent &year = ctx_.dmPupilData.taMinus0;
    rep.setRowSource(std::make_unique<reports::YearTableRows>(year));
    const double w = rep.page.bodyWidthUnits();

    // The basis-need line and the difference note print in the comparison only; otherwise the
    // group heading and the marks note move up into their places.
    const bool cmp = logic_.comparison();
    Band &header = rep.pageHeader("PageHeaderBand1", cmp ? 140 : 100);
    wrappedText(header, "lblTitleSysName", {0, 0, w, 22}, ctx_.years.FullSystemTitle, true, 12);
    wrappedText(header, "lblNameClass", {0, 26, w, 20}, {}, true, 11);
    wrappedText(header, "lblBasisNeed", {0, 48, w, 18}, logic_.basisNeedText()).enabled = cmp;
    wrappedText(header, "lblDifferenceNote", {0, 68, w, 32}, logic_.differenceNote(), false, 8).enabled = cmp;
    wrappedText(header, "lblGroupHeader", {0, cmp ? 102.0 : 48.0, w, 18}, {}, true, 10);
    wrappedText(header, "lblMarksNote", {0, cmp ? 122.0 : 68.0, w, 18}, logic_.marksNote(), false, 8);
    header.beforePrint = [this, &year](BandEvent &e) {
        e.report.control("lblNameClass").text = logic_.title(year);
        e.report.control("lblGroupHeader").text = logic_.groupHeader(year);
    };

    const core::ReportParameters &p = ctx_.reportParams;
    std::string expression = p.ReportGroupField;
    if (p.ReportGroupBySex) expression = expression.empty() ? std::string("SEX") : expression + "+SEX";
    const double chartHeight = 420;
    auto drawChart = [this](BandEvent &e) {
        e.report.control("QRChart1").chart = [spec = logic_.chart()](QPainter &painter, const QRectF &target) {
            qt::paintChart(spec, painter, target);
        };
    };
    Band *chartBand = nullptr;
    if (!expression.empty()) {
        reports::ReportGroup &g = rep.addGroup("GroupHeaderBand", expression, 0, "GroupFooterBand", chartHeight);
        g.header->beforePrint = [this](BandEvent &e) {
            e.printBand = false;
            logic_.resetCohort();
        };
        g.footer->beforePrint = drawChart;
        chartBand = g.footer;
    } else {
        rep.beforePrint = [this](reports::ReportEvent &) {
            logic_.resetCohort();
            return true;
        };
        Band &summary = rep.summary("GroupFooterBand", chartHeight);
        summary.beforePrint = drawChart;
        chartBand = &summary;
    }
    chartBand->addChart("QRChart1", {0, 0, w, chartHeight});
    Band &detail = rep.detail("DetailBand1", 0);
    detail.beforePrint = [this, &year](BandEvent &e) {
        e.printBand = false;
        logic_.countPupil(year);
    };

    Band &pf = rep.pageFooter("PageFooterBand1", 48);
    reports::addFooterLabels(pf, w, 18);
    reports::SetReportFooter(rep, reports::footerContextFrom(ctx_.user, ctx_.installation, ctx_.years), clock);
}

}  // namespace tarlo::graphs
