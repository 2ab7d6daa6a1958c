/*
 * Feeds a list of strings to a one-band report through callbacks: the constructor builds the bands
 * and the row source, the before-print step rewinds the index, and each request for data fills the
 * same text control with the next line.
 */
#include "reports/defs/TfmMemoReport.h"

#include "reports/common/ReportHeading.h"

namespace tarlo::reports {

TfmMemoReport::TfmMemoReport(MemoReportRequest request) : request_(std::move(request)) {
    report_ = std::make_unique<Report>();
    Report &r = *report_;
    r.title = request_.title;
    r.page.landscape = false;
    r.page.pageHeaderOnFirstPage = false;
    r.page.pageFooterOnLastPage = true;
    r.page.printIfEmpty = false;
    const double w = r.page.bodyWidthUnits();

    addReportHeading(r, {.systemTitle = request_.fullSystemTitle, .title = request_.title, .intro = request_.intro});

    r.columnHeader("ColumnHeaderBand1", 6);

    Band &d = r.detail("DetailBand1", 15);
    d.addText("QRLabel1", {0, 0, w, 15}).font.pointSize = 8;

    addPageFooter(r, request_.footer, request_.clock);

    // Both callbacks hold this, so the object must stay at its address while its report is in use.
    r.setRowSource(std::make_unique<NeedDataRows>([this] { return QuickRep1NeedData(); }));
    r.beforePrint = [this](ReportEvent &) { return QuickRep1BeforePrint(); };
}

bool TfmMemoReport::QuickRep1BeforePrint() {
    // Rewinding here lets the same report run again, for instance printed after a preview.
    rowIndex_ = 0;
    return !request_.lines.empty();
}

bool TfmMemoReport::QuickRep1NeedData() {
    if (rowIndex_ >= request_.lines.size()) return false;
    fillRow(request_.lines[rowIndex_]);
    ++rowIndex_;
    return true;
}

void TfmMemoReport::fillRow(const std::string &line) {
    Control &c = report_->control("QRLabel1");
    c.text = line;
    c.enabled = true;
    // One control serves all rows, so weight and colour are set both ways; otherwise a bold or red
    // line would mark those after it.
    c.font.bold = line.compare(0, 13, "Academic year") == 0;
    c.color = line.compare(0, 14, "Summary Reason") == 0 ? QColor(Qt::red) : QColor(Qt::black);
}

}  // namespace tarlo::reports
