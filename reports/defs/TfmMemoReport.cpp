#include "reports/defs/TfmMemoReport.h"

#include "reports/common/ReportHeading.h"

namespace tarlo::reports {

namespace {
constexpr const char *kSetTargetsIntro =
    "This report details the outcome of the process of generating expected outcome levels for each subject for "
    "each of the pupils selected.\rWhere expected outcome levels could not be generated for a subject, an "
    "explanation of the reason(s) for this is given, enabling you to make any appropriate changes to pupil data "
    "before attempting to generate expected outcome levels for the pupil again.";
}

std::vector<std::string> splitDelimited(const std::string &line, char delimiter, char quote) {
    std::vector<std::string> out;
    const std::size_t n = line.size();
    auto blank = [&](std::size_t i) { return static_cast<unsigned char>(line[i]) <= ' '; };
    std::size_t p = 0;
    while (p < n && blank(p)) ++p;
    while (p < n) {
        std::string field;
        if (line[p] == quote) {
            // A doubled quote inside stands for one.
            ++p;
            while (p < n) {
                if (line[p] == quote) {
                    if (p + 1 < n && line[p + 1] == quote) {
                        field += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += line[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && !blank(p) && line[p] != delimiter) ++p;
            field = line.substr(start, p - start);
        }
        out.push_back(std::move(field));
        while (p < n && blank(p)) ++p;
        if (p < n && line[p] == delimiter) {
            if (p + 1 == n) out.emplace_back();
            ++p;
            while (p < n && blank(p)) ++p;
        }
    }
    return out;
}

TfmMemoReport::TfmMemoReport(MemoReportRequest request) : request_(std::move(request)) {
    report_ = std::make_unique<Report>();
    Report &r = *report_;
    r.title = request_.title;
    r.page.landscape = false;
    r.page.pageHeaderOnFirstPage = false;
    r.page.pageFooterOnLastPage = true;
    r.page.printIfEmpty = false;
    const double w = r.page.bodyWidthUnits();

    if (request_.mode == "SetTargets") request_.intro = kSetTargetsIntro;
    addReportHeading(r, {.systemTitle = request_.fullSystemTitle, .title = request_.title, .intro = request_.intro});

    r.columnHeader("ColumnHeaderBand1", 6);

    Band &d = r.detail("DetailBand1", 15);
    detail_ = &d;
    d.addText("QRLabel1", {0, 0, w * 0.22, 15}).font.pointSize = 8;
    d.addText("QRLabel2", {w * 0.23, 0, w * 0.22, 15}).font.pointSize = 8;
    Control &l3 = d.addText("QRLabel3", {w * 0.46, 0, w * 0.54, 15});
    l3.font.pointSize = 8;
    d.beforePrint = [this](BandEvent &e) {
        if (breakBeforeRow_) e.newPage();
    };

    addPageFooter(r, request_.footer, request_.clock);

    r.setRowSource(std::make_unique<NeedDataRows>([this] { return QuickRep1NeedData(); }));
    r.beforePrint = [this](ReportEvent &) { return QuickRep1BeforePrint(); };
    FormCreate();
}

void TfmMemoReport::FormCreate() {
    Report &r = *report_;
    const bool targets = request_.mode == "SetTargets";
    r.control("QRLabel2").enabled = targets;
    r.control("QRLabel3").enabled = targets;
}

bool TfmMemoReport::QuickRep1BeforePrint() {
    rowIndex_ = 0;
    lastColumn2_.clear();
    pageRows_ = 0;
    breakBeforeRow_ = false;
    return !request_.lines.empty();
}

bool TfmMemoReport::QuickRep1NeedData() {
    breakBeforeRow_ = false;
    if (rowIndex_ >= request_.lines.size()) return false;
    const std::string &line = request_.lines[rowIndex_];
    if (request_.mode == "SetTargets")
        fillTargetsRow(line);
    else
        fillPlainRow(line);
    ++rowIndex_;
    return true;
}

void TfmMemoReport::fillPlainRow(const std::string &line) {
    Control &c = report_->control("QRLabel1");
    c.text = line;
    c.enabled = true;
    c.font.bold = line.compare(0, 13, "Academic year") == 0;
    c.color = line.compare(0, 14, "Summary Reason") == 0 ? QColor(Qt::red) : QColor(Qt::black);
}

void TfmMemoReport::fillTargetsRow(const std::string &line) {
    ++pageRows_;
    const std::vector<std::string> f = splitDelimited(line);
    Control &c1 = report_->control("QRLabel1");
    Control &c2 = report_->control("QRLabel2");
    Control &c3 = report_->control("QRLabel3");
    c1.text = f.size() > 0 ? f[0] : std::string();
    c2.text = f.size() > 1 ? f[1] : std::string();
    c3.text = f.size() > 2 ? f[2] : std::string();
    c1.enabled = !c1.text.empty();
    c3.enabled = !c3.text.empty();
    // A repeated second column prints only on its first row.
    c2.enabled = !c2.text.empty() && c2.text != lastColumn2_;
    lastColumn2_ = c2.text;
    if (c1.enabled && pageRows_ > kRowsPerPage) {
        breakBeforeRow_ = true;
        pageRows_ = 0;
    }
}

}  // namespace tarlo::reports
