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

// The bands from `from` down to `to` print only when `when()` holds (and each line's band only
// while its line has text).
void onlyWhen(Band &from, Band &to, const std::function<bool()> &when) {
    for (Band *b = &from; b; b = b->child()) {
        b->beforePrint = [when, own = std::move(b->beforePrint)](BandEvent &e) {
            e.printBand = when();
            if (e.printBand && own) own(e);
        };
        if (b == &to) break;
    }
}

// A control that keeps every line of its text, pushing the bands under it down.
Control &stretching(Control &c) {
    c.wordWrap = true;
    c.autoStretch = true;
    return c;
}

// A plain line in a band of its own under `parent`, printed only while it has text; returns
// that band.
Band &plainLine(Band &parent, const std::string &band, const char *name, QRectF rect, double height,
                const std::string &text, Control **made = nullptr) {
    Band &b = parent.addChild(band, height);
    Control &c = stretching(b.addText(name, rect, text));
    c.font.pointSize = 9;
    b.beforePrint = [&c](BandEvent &e) { e.printBand = !c.text.empty(); };
    if (made) *made = &c;
    return b;
}

// The first page's lines: system title, title, then (each in a band of its own, so that a long
// one pushes the rest down and an empty one takes no room) scope, subtitle, warning,
// introduction, and the key. Returns the last band.
Band &fillFirstPage(Band &first, const ReportHeading &heading, double w) {
    systemLine(first, "lblTitleSysName", w, heading.systemTitle);
    stretching(boldLine(first, "qrlblTitleTitle", {0, kTitleTop, w, 24}, 14, heading.title));
    first.height = kTitleTop + 24;
    Band &scope = first.addChild("TitleScopeBand", 20);
    scope.beforePrint = [&c = boldLine(scope, "lblTitleScope", {0, 4, w, 16}, 10, heading.scope)](BandEvent &e) {
        e.printBand = !c.text.empty();
    };
    Band *last = &plainLine(scope, "TitleSubtitleBand", "lblTitleSubtitle", {0, 2, w, 15}, 18, heading.subtitle);
    Control *warning = nullptr;
    last = &plainLine(*last, "TitleWarningBand", "lblTitleWarning", {0, 2, w, 15}, 18, heading.warning, &warning);
    warning->color = QColor(255, 0, 0);
    // The introduction's band keeps the gap under it unless its text is longer than the band.
    Control *intro = nullptr;
    last = &plainLine(*last, "TitleIntroBand", "qrmeIntro", {0, 6, w, 30}, 36 + kGap, heading.intro, &intro);
    last = &last->addChild("TitleLinesBand", kGap);
    last->beforePrint = [intro](BandEvent &e) { e.printBand = intro->text.empty(); };
    if (heading.key.empty()) return *last;
    constexpr double kKeyWidth = 260, kKeyLine = 15;
    Band &key = last->addChild("KeyBand", 0);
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
// for each of the scope and the subtitle; returns the last band.
Band &fillContinuation(Band &next, const ReportHeading &heading, double w) {
    systemLine(next, "lblContinuationSysName", w, heading.systemTitle);
    stretching(boldLine(next, "qrlblContinuationTitle", {0, kTitleTop, w, 22}, 12, continuationTitleOf(heading)));
    next.height = kTitleTop + 22;
    Band &scope = next.addChild("ContinuationScopeBand", 18);
    scope.beforePrint = [&c = boldLine(scope, "lblContinuationScope", {0, 2, w, 16}, 10, heading.continuationScope)](
                            BandEvent &e) { e.printBand = !c.text.empty(); };
    Band &subtitle = plainLine(scope, "ContinuationSubtitleBand", "lblContinuationSubtitle", {0, 0, w, 15}, 16,
                               heading.subtitle);
    return subtitle.addChild("ContinuationLinesBand", 4);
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
    onlyWhen(title, last, [first] { return *first; });
    Band &next = last.addChild("ContinuationBand", 0);
    onlyWhen(next, fillContinuation(next, heading, w), [first] { return !*first; });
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
    set("lblTitleWarning", heading.warning);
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

void addPupilPageContinuation(Band &band, double width) {
    systemLine(band, "qrlblPRepContinuedBanner", width, {});
    Control &heading = boldLine(band, "lblPRepContinued", {0, kTitleTop, width, 22}, 13, {});
    heading.wordWrap = true;
    heading.autoStretch = true;
    band.height = kTitleTop + 22 + 4;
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
