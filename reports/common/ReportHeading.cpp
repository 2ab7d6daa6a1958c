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
    // A long title wraps rather than being cut; the lines under it are a band of their own, so
    // that its second line pushes them down.
    Control &title = boldLine(first, "qrlblTitleTitle", {0, kTitleTop, w, 24}, 14, heading.title);
    title.wordWrap = true;
    title.autoStretch = true;
    constexpr double kTitleBottom = kTitleTop + 24;
    first.height = kTitleBottom;
    Band &lines = first.addChild("TitleLinesBand", 0);
    double bottom = 0;  // in the lines' band, whose top is the title's bottom
    if (!heading.scope.empty()) {
        boldLine(lines, "lblTitleScope", {0, 46 - kTitleBottom, w, 16}, 10, heading.scope);
        bottom = 62 - kTitleBottom;
    }
    if (!heading.subtitle.empty()) {
        lines.addText("lblTitleSubtitle", {0, bottom + 2, w, 15}, heading.subtitle).font.pointSize = 9;
        bottom += 18;
    }
    if (!heading.intro.empty()) {
        const double top = bottom + 6;
        Control &intro = lines.addText("qrmeIntro", {0, top, w, 30}, heading.intro);
        intro.wordWrap = true;
        intro.autoStretch = true;
        intro.font.pointSize = 9;
        bottom = top + 30;
    }
    lines.height = bottom + kGap;
    if (heading.key.empty()) return lines;
    constexpr double kKeyWidth = 260, kKeyLine = 15;
    Band &key = lines.addChild("KeyBand", 0);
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

const std::string &continuationTitleOf(const ReportHeading &h) {
    return h.continuationTitle.empty() ? h.title : h.continuationTitle;
}

// The continuation header's lines in `next` and, under a title that may wrap, a band of its own
// for the scope and subtitle; returns the last band.
Band &fillContinuation(Band &next, const ReportHeading &heading, double w) {
    systemLine(next, "lblContinuationSysName", w, heading.systemTitle);
    Control &title = boldLine(next, "qrlblContinuationTitle", {0, kTitleTop, w, 22}, 12, continuationTitleOf(heading));
    title.wordWrap = true;
    title.autoStretch = true;
    constexpr double kTitleBottom = kTitleTop + 22;
    next.height = kTitleBottom;
    Band &lines = next.addChild("ContinuationLinesBand", 0);
    double bottom = 0;
    if (!heading.scope.empty() || !heading.continuationScope.empty()) {
        boldLine(lines, "lblContinuationScope", {0, 42 - kTitleBottom, w, 16}, 10, heading.continuationScope);
        bottom = 58 - kTitleBottom;
    }
    if (!heading.subtitle.empty()) {
        lines.addText("lblContinuationSubtitle", {0, bottom, w, 15}, heading.subtitle).font.pointSize = 9;
        bottom += 16;
    }
    lines.height = bottom + 4;
    return lines;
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
    for (Band *b = &title;; b = b->child()) {
        b->beforePrint = [first](BandEvent &e) { e.printBand = *first; };
        if (b == &last) break;
    }
    Band &next = last.addChild("ContinuationBand", 0);
    Band &end = fillContinuation(next, heading, w);
    next.beforePrint = [first](BandEvent &e) { e.printBand = !*first; };
    end.beforePrint = next.beforePrint;
    return title;
}

void setReportHeading(Report &report, const ReportHeading &heading) {
    auto set = [&](const char *name, const std::string &text) {
        if (Control *c = report.findControl(name)) c->text = text;
    };
    set("lblTitleSysName", heading.systemTitle);
    set("lblContinuationSysName", heading.systemTitle);
    set("qrlblTitleTitle", heading.title);
    set("qrlblContinuationTitle", continuationTitleOf(heading));
    set("lblTitleScope", heading.scope);
    set("lblContinuationScope", heading.continuationScope);
    set("lblTitleSubtitle", heading.subtitle);
    set("lblContinuationSubtitle", heading.subtitle);
    set("qrmeIntro", heading.intro);
}

Band &addPupilPageHeading(Band &band, double width, double bodyHeight) {
    systemLine(band, "qrlblPRepTitleBanner", width, {});
    Control &heading = boldLine(band, "lblPRepNameClass", {0, kTitleTop, width, 22}, 13, {});
    heading.wordWrap = true;
    heading.autoStretch = true;
    band.height = kTitleTop + 22 + 4;
    return band.addChild(band.name() + "Body", bodyHeight);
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
