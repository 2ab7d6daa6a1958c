#include "reports/common/ReportHeading.h"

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

Band &addReportHeading(Report &report, const ReportHeading &heading) {
    report.page.pageHeaderOnFirstPage = false;
    const double w = report.page.bodyWidthUnits();

    Band &first = report.titleBand("TitleBand1", 0);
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
    if (!heading.intro.empty()) {
        const double top = heading.scope.empty() ? 48 : 68;
        Control &intro = first.addText("qrmeIntro", {0, top, w, 30}, heading.intro);
        intro.wordWrap = true;
        intro.autoStretch = true;
        intro.font.pointSize = 9;
        bottom = top + 30;
    }
    first.height = bottom + kGap;

    Band &next = report.pageHeader("PageHeaderBand1", 0);
    systemLine(next, "lblContinuationSysName", w, heading.systemTitle);
    boldLine(next, "qrlblContinuationTitle", {0, kTitleTop, w, 22}, 12, heading.title);
    bottom = kTitleTop + 22;
    if (!heading.scope.empty() || !heading.continuationScope.empty()) {
        boldLine(next, "lblContinuationScope", {0, 42, w, 16}, 10, heading.continuationScope);
        bottom = 58;
    }
    next.height = bottom + 4;
    return first;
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
