#include "graphs/page/TfmSummaryGraph.h"

#include "core/AppContext.h"
#include "graphs/page/PageText.h"
#include "graphs/qt/ChartScene.h"
#include "reports/defs/YearTableRows.h"

namespace tarlo::graphs {

namespace {


}  // namespace

TfmSummaryGraph::TfmSummaryGraph(core::AppContext &ctx, std::string subject, const reports::FooterClock &clock)
    : ctx_(ctx), logic_(ctx, std::move(subject)), report_(std::make_unique<reports::Report>()) {
    using reports::Band;
    using reports::BandEvent;
    reports::Report &rep = *report_;
    rep.title = "TARLO current outcome analysis graph";
    rep.page.landscape = true;
    rep.page.pageHeaderOnFirstPage = true;
    rep.page.pageFooterOnLastPage = true;
    rep.page.printIfEmpty = true;
    core::TableComponent &year = ctx_.dmPupilData.taMinus0;
    rep.setRowSource(std::make_unique<reports::YearTableRows>(year));
    const double w = rep.page.bodyWidthUnits();

    Band &header = rep.pageHeader("PageHeaderBand1", 92);
    pageText(header, "lblTitleSysName", {0, 0, w, 22}, ctx_.years.FullSystemTitle, true, 12);
    pageText(header, "lblTitle", {0, 26, w, 20}, {}, true, 11);
    pageText(header, "lblIntro", {0, 48, w, 18}, logic_.intro());
    pageText(header, "lblGroupHeader", {0, 68, w, 20}, {}, true, 10);
    header.beforePrint = [this, &year](BandEvent &e) {
        e.report.control("lblTitle").text = logic_.title(year);
        e.report.control("lblGroupHeader").text = logic_.groupHeader(year);
    };

    // Grouping: the report's group field, with the sex after it when the report groups by sex.
    const core::ReportParameters &p = ctx_.reportParams;
    std::string expression = p.ReportGroupField;
    if (p.ReportGroupBySex) expression = expression.empty() ? std::string("SEX") : expression + "+SEX";
    const double chartHeight = rep.page.heightUnits() - 92 - 60 - 80;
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
            logic_.resetCounts();
        };
        // Each group's chart on a page of its own, under its own heading.
        g.header->forceNewPage = true;
        g.footer->beforePrint = drawChart;
        chartBand = g.footer;
    } else {
        rep.beforePrint = [this](reports::ReportEvent &) {
            logic_.resetCounts();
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
