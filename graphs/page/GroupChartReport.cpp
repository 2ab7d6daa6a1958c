/*
 * Assembles a landscape report with one chart per group of pupils, or a single chart when there is
 * no grouping. Each row of the current year table passes through a hidden detail band that only
 * counts it. The caller's callbacks hold the running figures, so their order matters: startGroup
 * before the rows, countPupil for each row, and chart once the footer or summary is about to
 * print.
 */
#include "graphs/page/GroupChartReport.h"

#include "core/modules/TdmPupilData.h"
#include "graphs/qt/ChartScene.h"
#include "reports/defs/YearTableRows.h"

namespace tarlo::graphs {

std::unique_ptr<reports::Report> groupChartReport(const PupilChartParts &parts, const reports::GroupReportRequest &group,
                                                  const GroupChartPages &pages, const reports::FooterClock &clock) {
    using reports::Band;
    using reports::BandEvent;
    auto report = std::make_unique<reports::Report>();
    reports::Report &rep = *report;
    rep.title = pages.title;
    rep.page.landscape = true;
    rep.page.pageHeaderOnFirstPage = true;
    rep.page.pageFooterOnLastPage = true;
    rep.page.printIfEmpty = true;
    core::TableComponent &year = parts.pupilData.taMinus0;
    rep.setRowSource(std::make_unique<reports::YearTableRows>(year));
    const double w = rep.page.bodyWidthUnits();

    Band &header = rep.pageHeader("PageHeaderBand1", pages.headerHeight);
    pages.layoutHeader(header, w);
    // The callback is copied but the table is held by reference, so the table must outlive the
    // report.
    header.beforePrint = [fill = pages.fillHeader, &year](BandEvent &e) { fill(e.report, year); };

    // Grouping: the report's group field, with the sex after it when the report groups by sex.
    std::string expression = group.groupField;
    // A group field "YEAR" becomes "YEAR+SEX", and an empty one becomes "SEX". With neither, the
    // expression stays empty and the summary band carries the chart.
    if (group.groupBySex) expression = expression.empty() ? std::string("SEX") : expression + "+SEX";
    // A positive height from the caller wins. Otherwise the chart takes the page height less the
    // header and 140 units, so a header of 100 leaves the height less 240.
    const double chartHeight =
        pages.chartHeight > 0 ? pages.chartHeight : rep.page.heightUnits() - pages.headerHeight - 60 - 80;
    auto drawChart = [chart = pages.chart](BandEvent &e) {
        // chart() runs here, after the rows are counted, and painting uses the stored result.
        e.report.control("QRChart1").chart = [spec = chart()](QPainter &painter, const QRectF &target) {
            qt::paintChart(spec, painter, target);
        };
    };
    Band *chartBand = nullptr;
    if (!expression.empty()) {
        reports::ReportGroup &g = rep.addGroup("GroupHeaderBand", expression, 0, "GroupFooterBand", chartHeight);
        g.header->beforePrint = [start = pages.startGroup](BandEvent &e) {
            e.printBand = false;
            start();
        };
        g.header->forceNewPage = pages.groupStartsPage;
        g.footer->beforePrint = drawChart;
        chartBand = g.footer;
    } else {
        rep.beforePrint = [start = pages.startGroup](reports::ReportEvent &) {
            start();
            return true;
        };
        Band &summary = rep.summary("GroupFooterBand", chartHeight);
        summary.beforePrint = drawChart;
        chartBand = &summary;
    }
    chartBand->addChart("QRChart1", {0, 0, w, chartHeight});
    Band &detail = rep.detail("DetailBand1", 0);
    detail.beforePrint = [count = pages.countPupil, &year](BandEvent &e) {
        e.printBand = false;
        count(year);
    };

    Band &pf = rep.pageFooter("PageFooterBand1", 48);
    reports::addFooterLabels(pf, w, 18);
    reports::SetReportFooter(rep, reports::footerContextFrom(parts.user, parts.installation, parts.years), clock);
    return report;
}

}  // namespace tarlo::graphs
