#include "reports/common/ReportHeading.h"

#include <memory>

namespace tarlo::reports {

namespace {

constexpr double kSystemLineHeight = 16;
constexpr double kTitleTop = 18;
constexpr double kGap = 6;  // below the last line of a band

Control &systemLine(Band &band, const char *name, double width, const std::string &text) {
    Control &c = band.addText(name, {0, 0, width, kSystemLineHeight}, text);
    c.font.pointSize = 8;
    return c;
}

Control &boldLine(Band &band, const char *name, QRectF rect, double points, const std::string &text) {
    Control &c = band.addText(name, rect, text);
    c.font.pointSize = points;
    c.font.bold = true;
    return c;
}

}  // namespace

namespace {

// The first page's lines: system title, title, scope, subtitle, introduction, and the key in a
// band of its own (so that a long introduction pushes it down). Returns the last band.
Band &fillFirstPage(Band &first, const ReportHeading &heading, double w) {
    systemLine(first, "lblTitleSysName", w, heading.systemTitle);
    // A long title wraps rather than being cut.
    Control &title = boldLine(first, "qrlblTitleTitle", {0, kTitleTop, w, 24}, 14, heading.title);
    title.wordWrap = true;
    title.autoStretch = true;
    double bottom = kTitleTop + 24;
    if (!heading.scope.empty()) {
        boldLine(first, "lblTitleScope", {0, 46, w, 16}, 10, heading.scope);
        bottom = 62;
    }
    if (!heading.subtitle.empty()) {
        first.addText("lblTitleSubtitle", {0, bottom + 2, w, 15}, heading.subtitle).font.pointSize = 9;
        bottom += 18;
    }
    if (!heading.intro.empty()) {
        const double top = bottom + 6;
        Control &intro = first.addText("qrmeIntro", {0, top, w, 30}, heading.intro);
        intro.wordWrap = true;
        intro.autoStretch = true;
        intro.font.pointSize = 9;
        bottom = top + 30;
    }
    first.height = bottom + kGap;
    if (heading.key.empty()) return first;
    constexpr double kKeyWidth = 260, kKeyLine = 15;
    Band &key = first.addChild("KeyBand", 0);
    const double left = w - kKeyWidth;
    key.addShape("shpKey", {left, 2, kKeyWidth, 4 + kKeyLine * double(heading.key.size())});
    for (std::size_t i = 0; i < heading.key.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const double y = 4 + kKeyLine * double(i);
        Control &caption = key.addText("lblKeyCaption" + n, {left + 6, y, 210, kKeyLine}, heading.key[i].first);
        Control &value = key.addText("lblKeyValue" + n, {left + 216, y, 38, kKeyLine}, heading.key[i].second);
        caption.font.pointSize = value.font.pointSize = 8;
        caption.fit = value.fit = TextFit::Fit;
        value.alignment = HAlign::Right;
    }
    key.height = 4 + kKeyLine * double(heading.key.size()) + 10;
    return key;
}

void fillContinuation(Band &next, const ReportHeading &heading, double w) {
    systemLine(next, "lblContinuationSysName", w, heading.systemTitle);
    boldLine(next, "qrlblContinuationTitle", {0, kTitleTop, w, 22}, 12, heading.title);
    double bottom = kTitleTop + 22;
    if (!heading.scope.empty() || !heading.continuationScope.empty()) {
        boldLine(next, "lblContinuationScope", {0, 42, w, 16}, 10, heading.continuationScope);
        bottom = 58;
    }
    if (!heading.subtitle.empty()) {
        next.addText("lblContinuationSubtitle", {0, bottom, w, 15}, heading.subtitle).font.pointSize = 9;
        bottom += 16;
    }
    next.height = bottom + 4;
}

}  // namespace

Band &addReportHeading(Report &report, const ReportHeading &heading) {
    report.page.pageHeaderOnFirstPage = false;
    const double w = report.page.bodyWidthUnits();
    Band &first = report.titleBand("TitleBand1", 0);
    (void)fillFirstPage(first, heading, w);
    fillContinuation(report.pageHeader("PageHeaderBand1", 0), heading, w);
    return first;
}

Band &addGroupReportHeading(Report &report, const ReportHeading &heading, std::function<bool()> firstPage) {
    report.page.pageHeaderOnFirstPage = true;
    const double w = report.page.bodyWidthUnits();
    Band &page = report.pageHeader("PageHeaderBand1", 0);
    auto first = std::make_shared<bool>(true);
    page.beforePrint = [first, firstPage = std::move(firstPage)](BandEvent &e) {
        *first = firstPage();
        e.printBand = false;
    };
    Band &title = page.addChild("GroupTitleBand", 0);
    Band &last = fillFirstPage(title, heading, w);
    title.beforePrint = [first](BandEvent &e) { e.printBand = *first; };
    last.beforePrint = title.beforePrint;
    Band &next = last.addChild("ContinuationBand", 0);
    fillContinuation(next, heading, w);
    next.beforePrint = [first](BandEvent &e) { e.printBand = !*first; };
    return title;
}

void setReportHeading(Report &report, const ReportHeading &heading) {
    auto set = [&](const char *name, const std::string &text) {
        if (Control *c = report.findControl(name)) c->text = text;
    };
    set("lblTitleSysName", heading.systemTitle);
    set("lblContinuationSysName", heading.systemTitle);
    set("qrlblTitleTitle", heading.title);
    set("qrlblContinuationTitle", heading.title);
    set("lblTitleScope", heading.scope);
    set("lblContinuationScope", heading.continuationScope);
    set("lblTitleSubtitle", heading.subtitle);
    set("lblContinuationSubtitle", heading.subtitle);
    set("qrmeIntro", heading.intro);
}

double addPupilPageHeading(Band &band, double width) {
    systemLine(band, "qrlblPRepTitleBanner", width, {});
    boldLine(band, "lblPRepNameClass", {0, kTitleTop, width, 22}, 13, {});
    return kTitleTop + 22;
}

Band &addPageFooter(Report &report, const ReportFooterContext &footer, const FooterClock &clock,
                    PageNumberKind numbering) {
    const double w = report.page.bodyWidthUnits();
    Band &pf = report.pageFooter("PageFooterBand1", 48);
    pf.addPageNumber("qrsysPageNo", {0, 2, w, 14}, numbering, "Page ").alignment = HAlign::Right;
    addFooterLabels(pf, w, 18);
    SetReportFooter(report, footer, clock);
    return pf;
}

}  // namespace tarlo::reports
