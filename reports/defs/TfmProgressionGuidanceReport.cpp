#include "reports/defs/TfmProgressionGuidanceReport.h"

#include <cmath>
#include <cstdio>

#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "reports/common/ReportHeading.h"

namespace tarlo::reports {

namespace {

const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kOrange(255, 147, 0);
const QColor kWindow(240, 240, 240);
// Level colours 1 to 4 and the quartile colours LQ, MED, UQ, as the charts draw them.
const QColor kLevelColours[] = {QColor(162, 203, 253), QColor(198, 162, 242), QColor(244, 147, 164),
                                QColor(211, 237, 135)};
const QColor kLq(130, 136, 210), kMed(177, 193, 153), kUq(138, 181, 180);

constexpr double kRowHeight = 15;
constexpr double kHeaderHeight = 96;
constexpr double kGap = 3;

struct Column {
    const char *name;
    const char *heading;
    double width;
    bool tarlo = false;
    HAlign align = HAlign::Center;
};
const Column kColumns[] = {
    {"Name", "Name", 190, false, HAlign::Left},
    {"Class", "Class", 50, false, HAlign::Left},
    {"LearnDiff", "Degree of /learning difficulty", 36},
    {"OtherNeed1", "Other need 1", 32},
    {"OtherNeed2", "Other need 2", 32},
    {"NcYear", "Current NC Year", 32},
    {"StartLevel", "Start Level", 36},
    {"EndLevel", "End Level", 36},
    {"LevelsProgress", "Levels progress", 36},
    {"LowerQuartile", "Lower quartile", 36},
    {"Median", "Median", 36},
    {"UpperQuartile", "Upper quartile", 36},
    {"QuartileBand", "Progress achieved", 40},
    {"StartResult", "Start result", 36, true},
    {"EndResult", "End result", 36, true},
    {"Actual", "Actual progress /in TARLO points", 44, true, HAlign::Right},
    {"Expected", "Expected progress /in TARLO points", 44, true, HAlign::Right},
    {"Difference", "Difference /in TARLO points", 44, true, HAlign::Right},
    {"StartPctl", "Start percentile", 36, true, HAlign::Right},
    {"EndPctl", "End percentile", 36, true, HAlign::Right},
    {"PctlChange", "Percentile change", 36, true, HAlign::Right},
};

const char *kIntro2 =
    "In addition, start and end values in terms of TARLO levels are also displayed and progress over the period is "
    "analysed in terms of a comparison of actual against expected progress in TARLO points and also by change in "
    "TARLO percentile ranking over the period.  Analysis is based on comparison of the pupil's start and end level "
    "against the percentiles for the appropriate subject, category of need and NC year.  Where the basis need for "
    "comparison is 'Default', the category of need used for comparison is determined as follows: if the pupil has "
    "a Degree of Learning Difficulty other than 'None', then the basis need is the Degree of learning difficulty; "
    "othewise, the basis need is the first non-blank Other category of need.";
const char *kIntro3 =
    "Where a pupil is missing a specific start and/or end level, a comparison of progress vs expectations is not "
    "possible.  The names of such pupils are identified in blue.";
const char *kIntro4 =
    "Where a pupil's start or end level is significantly outside the 5th or 95th percentile for this subject for "
    "their age and category of need, calculation of movements in percentile ranking and levels of expected progress "
    "will be unreliable and will show as 'OOR' (Out Of Range).  The names of pupils with one or more results out of "
    "range are identified in red.";

std::string text(const RowSource &row, std::string_view field) { return core::trimmed(row.value(field).asText()); }
double number(const RowSource &row, std::string_view field) { return row.value(field).asNumber(); }

std::string percentileText(const RowSource &row, std::string_view result, std::string_view percentile) {
    if (text(row, result).empty()) return {};
    const double p = number(row, percentile);
    if (p < 3 || p >= 98) return "OOR";
    return std::to_string(std::lround(p));
}

std::string withPlusSign(long n) { return (n >= 0 ? "+" : "") + std::to_string(n); }

// A band of a child chain that prints only when `when` holds.
Band &child(Band &parent, const std::string &name, double height, std::function<bool()> when) {
    Band &b = parent.addChild(name, height);
    b.beforePrint = [when = std::move(when)](BandEvent &e) { e.printBand = when(); };
    return b;
}

Control &line(Band &band, const std::string &name, double y, double w, double height, double points, bool bold = false,
              const std::string &value = {}) {
    Control &c = band.addText(name, {0, y, w, height}, value);
    c.font.pointSize = points;
    c.font.bold = bold;
    c.wordWrap = true;
    c.autoStretch = true;
    return c;
}

}  // namespace

std::string guidancePercentage(int count, int base) {
    if (base <= 0) return "N/A";
    return core::fixedText(count * 100.0 / base, 0) + "%";
}

std::string guidanceBandCaption(GuidanceBand band, char s, bool ks2ToKs4, const std::string &startKeyStage) {
    const char *missing = "Pupils missing specific start and/or end result";
    const char *outOfRange = "Pupils with one or more results out of range";
    switch (band) {
    case GuidanceBand::Progress:
        switch (s) {
        case 'A': return "Four or more whole levels of progress";
        case 'B': return ks2ToKs4 ? "Three whole levels of progress" : "Three or more whole levels of progress";
        case 'C': return "Two whole levels of progress";
        case 'D': return "One whole level of progress";
        case 'E': return "Less than one whole level of progress";
        case 'Y': return "Results exist but prior attainment not an NC Level";
        case 'Z': return missing;
        }
        break;
    case GuidanceBand::Quartile:
        switch (s) {
        case 'A': return "Progress meets or exceeds Upper Quartile";
        case 'B': return "Progress meets or exceeds Median but is below Upper Quartile";
        case 'C': return "Progress meets or exceeds Lower Quartile but is below Median";
        case 'D': return "Progress below Lower Quartile";
        case 'X':
            return "Pupils for whose attainment at " + startKeyStage + " Progression Materials quartiles are not published";
        case 'Y': return "Results exist but prior attainment not an P Level";
        case 'Z': return missing;
        }
        break;
    case GuidanceBand::Percentile:
        switch (s) {
        case 'A': return "Percentile change above high threshold";
        case 'B': return "Percentile change within thresholds";
        case 'C': return "Percentile change below low threshold";
        case 'X': return outOfRange;
        case 'Z': return missing;
        }
        break;
    case GuidanceBand::Points:
        switch (s) {
        case 'A': return "Actual progress matches or exceeds expectations";
        case 'B': return "Actual progress below expectations";
        case 'X': return outOfRange;
        case 'Z': return missing;
        }
        break;
    case GuidanceBand::None: break;
    }
    return {};
}

void GuidanceGroupCounts::count(const std::string &prog, const std::string &qtl, const std::string &pctl,
                                const std::string &res, bool showTarlo) {
    ++pupils;
    if (prog == "Z" || qtl == "Z" || pctl == "Z" || res == "Z") {
        ++missing;
        return;
    }
    if (prog != "Y") {
        ++progress;
        if (!prog.empty() && prog[0] >= 'A' && prog[0] <= 'E') ++progressBands[prog[0] - 'A'];
    }
    if (qtl != "X" && qtl != "Y") {
        ++quartiles;
        if (!qtl.empty() && qtl[0] >= 'A' && qtl[0] <= 'D') ++quartileBands[qtl[0] - 'A'];
    }
    if (!showTarlo) return;
    if (pctl == "X" || res == "X") {
        ++outOfRange;
        return;
    }
    ++comparable;
    if (res == "A") ++resultAbove;
    if (res == "B") ++resultBelow;
    if (pctl == "A") ++pctlAbove;
    if (pctl == "B") ++pctlWithin;
    if (pctl == "C") ++pctlBelow;
}

TfmProgressionGuidanceReport::TfmProgressionGuidanceReport(GuidanceReportInputs inputs, dbf::Cursor &compData)
    : in_(std::move(inputs)) {
    report_ = std::make_unique<Report>();
    Report &r = *report_;
    r.title = kReportTitle;
    // Without the TARLO columns the list fits a portrait page.
    r.page.landscape = in_.showTarlo;
    r.page.pageHeaderOnFirstPage = true;
    r.page.printIfEmpty = true;
    r.setRowSource(std::make_unique<CursorRows>(compData));
    const double w = r.page.bodyWidthUnits();
    buildHeaders(w);
    buildDetail();
    buildFooter(w);
    r.beforePrint = [this](ReportEvent &) {
        groupStart_ = true;
        firstGroup_ = true;
        counts_ = {};
        return true;
    };
    FormCreate();
}

void TfmProgressionGuidanceReport::buildHeaders(double w) {
    Report &r = *report_;
    Band &ph = r.pageHeader("PageHeaderBand", 0);
    auto atStart = std::make_shared<bool>(true);
    ph.beforePrint = [this, atStart](BandEvent &e) {
        *atStart = groupStart_;
        if (RowSource *row = e.data()) {
            const std::string t = title(*row);
            e.report.control("lblNewGroupReportTitle").text = t;
            e.report.control("lblContinuationReportTitle").text = t;
            newGroupName_ = groupName(*row);
            e.report.control("lblNewGroupGroupName").text = newGroupName_;
            e.report.control("lblContinuationGroupName").text = newGroupName_ + " (continued)";
            std::string warning = in_.quartileWarning;
            if (!in_.byGroup)
                warning = in_.quartileWarningOf ? in_.quartileWarningOf(text(*row, "GROUP_VAL"))
                                                : "Availability of PM quartiles unchecked - no results to display";
            e.report.control("lblQuartileWarning").text = warning;
        }
    };
    const bool tarlo = in_.showTarlo;
    const bool banded = in_.band != GuidanceBand::None;
    const bool byPctlOrPoints = in_.band == GuidanceBand::Percentile || in_.band == GuidanceBand::Points;
    auto notStart = [atStart] { return !*atStart; };
    auto start = [atStart] { return *atStart; };
    auto has = [&r](const char *control) { return [&r, control] { return !r.control(control).text.empty(); }; };

    Band &c0 = child(ph, "ContinuationPageHeader", 54, notStart);
    line(c0, "lblContinuationSysName", 0, w, 14, 8);
    line(c0, "lblContinuationReportTitle", 14, w, 20, 11, true);
    line(c0, "lblContinuationReportYears", 36, w, 16, 9);
    Band &c1 = child(c0, "ContinuationPageHeaderChild1", 16, [notStart, tarlo] { return notStart() && tarlo; });
    line(c1, "lblContinuationBasisNeed", 0, w, 14, 8);
    Band &c2 = child(c1, "ContinuationPageHeaderChild2", 18,
                     [notStart, h = has("lblContinuationGroupName")] { return notStart() && h(); });
    line(c2, "lblContinuationGroupName", 0, w, 16, 10, true);
    Band &c3 = child(c2, "ContinuationPageHeaderChild3", 18,
                     [notStart, h = has("lblContinuationComparisonBand")] { return notStart() && h(); });
    line(c3, "lblContinuationComparisonBand", 0, w, 16, 9);

    Band &n0 = child(c3, "NewGroupPageHeader", 60, start);
    line(n0, "lblNewGroupSysName", 0, w, 14, 8);
    line(n0, "lblNewGroupReportTitle", 14, w - 8, 22, 13, true);
    line(n0, "lblNewGroupReportYears", 40, w, 16, 9);
    Band &n1 = child(n0, "NewGroupPageHeaderChild1", 16, [start, tarlo] { return start() && tarlo; });
    line(n1, "lblNewGroupBasisNeed", 0, w, 14, 8);
    Band &n2 = child(n1, "NewGroupPageHeaderChild2", 18,
                     [start, h = has("lblNewGroupGroupName")] { return start() && h(); });
    line(n2, "lblNewGroupGroupName", 0, w, 16, 10, true);
    Band &n3 = child(n2, "NewGroupPageHeaderChild3", 18,
                     [start, h = has("lblNewGroupComparisonBand")] { return start() && h(); });
    line(n3, "lblNewGroupComparisonBand", 0, w, 16, 9);
    Band &no = child(n3, "NewGroupPageHeaderChildOfsted", 30,
                     [start, ofsted = in_.ofstedFilter] { return start() && ofsted; });
    line(no, "lblOfsted1", 0, w, 14, 8, false,
         "Number of levels of progress analysed only where prior attainment is an NC Level");
    line(no, "lblOfsted2", 14, w, 14, 8, false,
         "Progression Materials quartiles analysed only where prior attainment is a P Level ");
    Band &n4 = child(no, "NewGroupPageHeaderChild4", 18,
                     [start, h = has("lblQuartileWarning")] { return start() && h(); });
    line(n4, "lblQuartileWarning", 0, w, 16, 9).color = kRed;
    Band &n5 = child(n4, "NewGroupPageHeaderChild5", 24, start);
    line(n5, "lblIntro1", 4, w - 8, 18, 8);
    Band &n6 = child(n5, "NewGroupPageHeaderChild6", 24, [start, tarlo] { return start() && tarlo; });
    line(n6, "lblIntro2", 4, w - 8, 18, 8, false, kIntro2);
    Band &n7 = child(n6, "NewGroupPageHeaderChild7", 24, [start, banded] { return start() && !banded; });
    line(n7, "lblIntro3", 4, w - 8, 18, 8, false, kIntro3);
    Band &n8 = child(n7, "NewGroupPageHeaderChild8", 24,
                     [start, tarlo, byPctlOrPoints] { return start() && tarlo && !byPctlOrPoints; });
    line(n8, "lblIntro4", 4, w - 8, 18, 8, false, kIntro4);
    Band &n9 = child(n8, "NewGroupPageHeaderChild9", 24, [start, tarlo] { return start() && tarlo; });
    line(n9, "lblPercentilesNote", 4, w - 8, 18, 8);

    // The column headings on every page; the TARLO columns only with the comparison.
    Band &ch = r.columnHeader("ColumnHeaderBand1", kHeaderHeight + 20);
    double total = 0;
    int shown = 0;
    for (const Column &c : kColumns)
        if (!c.tarlo || tarlo) total += c.width, ++shown;
    const double scale = std::min(1.0, (w - kGap * (shown - 1)) / total);
    double x = 0;
    auto group = [&ch](const char *name, const char *caption, double from, double to) {
        Control &g = ch.addText(name, {from, 0, to - from, 16}, caption);
        g.font.bold = true;
        g.font.pointSize = 8;
        g.alignment = HAlign::Center;
    };
    double wholeFrom = 0, wholeTo = 0, pmFrom = 0, pmTo = 0, tarloFrom = 0, tarloTo = 0;
    for (const Column &c : kColumns) {
        if (c.tarlo && !tarlo) continue;
        const double cw = c.width * scale;
        const std::string name = c.name, heading = c.heading;
        if (name == "StartLevel") wholeFrom = x;
        if (name == "LevelsProgress") wholeTo = x + cw;
        if (name == "LowerQuartile") pmFrom = x;
        if (name == "QuartileBand") pmTo = x + cw;
        if (name == "StartResult") tarloFrom = x;
        if (name == "PctlChange") tarloTo = x + cw;
        if (name == "Name" || name == "Class") {
            ch.addText("lblHead" + name, {x, kHeaderHeight + 2, cw, 14}, heading).font.bold = true;
        } else {
            const std::size_t slash = heading.find('/');
            const double half = slash == std::string::npos ? cw : cw / 2;
            Control &a = ch.addText("lblHead" + name, {x, 18, half, kHeaderHeight}, core::trimmedRight(heading.substr(0, slash)));
            a.rotated = true;
            a.font.pointSize = 7;
            if (slash != std::string::npos) {
                Control &b = ch.addText("lblHead" + name + "2", {x + half, 18, half, kHeaderHeight}, heading.substr(slash + 1));
                b.rotated = true;
                b.font.pointSize = 7;
            }
        }
        x += cw + kGap;
    }
    group("lblHeadWholeLevels", "Whole levels", wholeFrom, wholeTo);
    group("lblHeadPmQuartiles", "PM Quartiles", pmFrom, pmTo);
    if (tarlo) group("lblHeadTarlo", "TARLO points and percentiles", tarloFrom, tarloTo);
    ch.addShape("shpHeadRule", {0, kHeaderHeight + 18, x - kGap, 0}, ShapeKind::HorizontalLine);

    // The group of the report, never printed itself: a new group starts a new page.
    ReportGroup &g = r.addGroup("GroupHeader", {}, 0, "GroupFooter", 260);
    g.header->forceNewPage = true;
    g.header->beforePrint = [this](BandEvent &) {
        if (!firstGroup_) groupStart_ = true;
        firstGroup_ = false;
        counts_ = {};
    };
    ReportGroup &band = r.addGroup("ComparisonBandGroupHeader", {}, 0);
    Control &bc = band.header->addText("lblComparisonBandName", {0, 6, w, 16});
    bc.font.pointSize = 10;
    bc.font.bold = true;
    band.header->beforePrint = [this](BandEvent &e) {
        static const char *const fields[] = {"", "PROGSTATUS", "QTLSTATUS", "PCTLSTATUS", "RESSTATUS"};
        RowSource *row = e.data();
        if (in_.band == GuidanceBand::None) return;
        const std::string s = row ? text(*row, fields[static_cast<int>(in_.band)]) : std::string();
        e.report.control("lblComparisonBandName").text =
            guidanceBandCaption(in_.band, s.empty() ? ' ' : s[0], in_.ks2ToKs4, in_.startKeyStage);
    };
}

void TfmProgressionGuidanceReport::buildDetail() {
    Report &r = *report_;
    Band &d = r.detail("DetailBand1", kRowHeight);
    const double w = r.page.bodyWidthUnits();
    double total = 0;
    int shown = 0;
    for (const Column &c : kColumns)
        if (!c.tarlo || in_.showTarlo) total += c.width, ++shown;
    const double scale = std::min(1.0, (w - kGap * (shown - 1)) / total);
    double x = 0;
    for (const Column &c : kColumns) {
        if (c.tarlo && !in_.showTarlo) continue;
        // The coloured cells: a filled box under the text.
        const std::string name = c.name;
        if (name == "LevelsProgress" || name == "QuartileBand")
            d.addShape("shp" + name, {x, 0.5, c.width * scale, kRowHeight - 1}).enabled = false;
        Control &l = d.addText(std::string("lbl") + c.name, {x, 0, c.width * scale, kRowHeight});
        l.alignment = c.align;
        l.font.pointSize = 8;
        // A value never runs into the next column: it is set smaller and only then cut.
        l.fit = TextFit::Fit;
        x += c.width * scale + kGap;
    }
    d.beforePrint = [this](BandEvent &e) { DetailBand1BeforePrint(e); };
}

void TfmProgressionGuidanceReport::buildFooter(double w) {
    Report &r = *report_;
    Band &f = *r.groups().front().footer;
    f.beforePrint = [this](BandEvent &e) { GroupFooterBeforePrint(e); };
    Control &t = f.addText("lblSummaryTitle", {0, 8, w, 18});
    t.font.pointSize = 10;
    t.font.bold = true;
    double y = 30;
    auto row = [&f, &y](const std::string &name, const std::string &caption, bool percent, double x = 20) {
        f.addText("lbl" + name, {x, y, 300, 14}, caption).font.pointSize = 8;
        Control &n = f.addText("lbl" + name + "Count", {x + 300, y, 40, 14});
        n.alignment = HAlign::Right;
        n.font.pointSize = 8;
        if (percent) {
            Control &p = f.addText("lbl" + name + "Percent", {x + 345, y, 40, 14});
            p.alignment = HAlign::Right;
            p.font.pointSize = 8;
        }
        y += 15;
    };
    row("Pupils", "Number of pupils in group", false);
    row("MissingData", "Pupils missing specific start and/or end result", false);
    row("ResultsExist", "Pupils for whom progress can be calculated", false);
    row("QuartilesExist", "Pupils for whom PM quartiles exist", false);
    // The rows a report leaves out take no room.
    if (in_.showTarlo) {
        row("OutOfRange", "Pupils with one or more results out of range", false);
        row("ComparisonPossible", "Pupils for whom TARLO comparison possible", false);
    }
    y += 6;
    f.addText("lblHeadSummaryLevels", {20, y, 300, 14}, "Number of levels of progress").font.bold = true;
    y += 15;
    if (in_.ks2ToKs4) row("Progress4", "4 or more levels", true);
    row("Progress3", "3 levels", true);
    row("Progress2", "2 levels", true);
    row("Progress1", "1 levels", true);
    row("Progress0", "less than 1 levels", true);
    y += 6;
    f.addText("lblHeadSummaryQuartiles", {20, y, 300, 14}, "Progression Materials quartiles").font.bold = true;
    y += 15;
    row("QuartileUq", "Upper quartile", true);
    row("QuartileMed", "Median", true);
    row("QuartileLq", "Lower quartile", true);
    row("QuartileBelow", "Below lower quartile", true);
    if (in_.showTarlo) {
        y = 30;
        const double x = w / 2 + 20;
        f.addText("lblHeadSummaryTarlo", {x, y, 300, 14}, "TARLO points and percentiles").font.bold = true;
        y += 15;
        row("ResultAbove", "Actual progress matches or exceeds expectations", true, x);
        row("ResultBelow", "Actual progress is below expectations", true, x);
        row("PctlAbove", "Percentile change above high threshold", true, x);
        row("PctlWithin", "Percentile change within thresholds", true, x);
        row("PctlBelow", "Percentile change below low threshold", true, x);
    }
    addPageFooter(r, in_.footer, in_.clock, PageNumberKind::GroupPage);
}

void TfmProgressionGuidanceReport::FormCreate() {
    Report &r = *report_;
    const bool tarlo = in_.showTarlo;
    for (const char *name : {"lblContinuationSysName", "lblNewGroupSysName"}) r.control(name).text = in_.fullSystemTitle;
    for (const char *name : {"lblContinuationReportYears", "lblNewGroupReportYears"}) r.control(name).text = in_.years;
    if (tarlo) {
        const std::string basis = in_.basisNeedChoice == "Ignore"
                                      ? "TARLO comparison against expectations ignores category of need"
                                      : "Basis need for TARLO comparison against expectations: " + in_.basisNeedChoice;
        r.control("lblContinuationBasisNeed").text = basis;
        r.control("lblNewGroupBasisNeed").text = basis;
        r.control("lblPercentilesNote").text =
            in_.percentileNote + "\r\rHigh percentile movement threshold: " + std::to_string(in_.highThreshold) +
            "\rLow percentile movement threshold: " + std::to_string(in_.lowThreshold);
    }
    const char *bandNames[] = {"", "Grouped by progress comparison band", "Grouped by quartile comparison band",
                               "Grouped by percentile comparison band", "Grouped by points comparison band"};
    r.control("lblContinuationComparisonBand").text = bandNames[static_cast<int>(in_.band)];
    r.control("lblNewGroupComparisonBand").text = bandNames[static_cast<int>(in_.band)];
    r.groups()[0].header->groupExpression = in_.reportGroupField;
    static const char *const fields[] = {"", "PROGSTATUS", "QTLSTATUS", "PCTLSTATUS", "RESSTATUS"};
    Band &band = *r.groups()[1].header;
    band.height = in_.band != GuidanceBand::None ? 25 : 0;
    band.groupExpression = fields[static_cast<int>(in_.band)];
    // Only Key Stage 2 to Key Stage 4 has a fourth band.
    if (!in_.ks2ToKs4) r.control("lblProgress3").text = "3 or more levels";
    if (in_.ofstedFilter) {
        r.control("lblResultsExist").text = "Prior NC Level and end result exists";
        r.control("lblQuartilesExist").text = "Prior P Level and PM quartile exists";
    }
    r.control("lblIntro1").text =
        "This report lists the " + in_.startText + " and the " + in_.endText +
        " in terms of whole levels and identifies the number of whole levels of progress between the two.  Where "
        "Progression Materials quartiles are published for the subject, Key Stage transition and starting level, the "
        "corresponding lower quartile, median and upper quartile levels at the end of the Key Stage transition are "
        "displayed, and the progress achieved in terms of Progression Materials quartiles is reported.";
}

std::string TfmProgressionGuidanceReport::title(RowSource &row) const {
    std::string x = in_.groupSubject;
    if (!in_.byGroup) {
        const int key = std::atoi(text(row, "GROUP_KEY").c_str());
        x = key >= 0 && key < static_cast<int>(in_.subjectNames.size()) ? in_.subjectNames[static_cast<std::size_t>(key)]
                                                                        : std::string();
    }
    return in_.titlePrefix + x + in_.titleSuffix;
}

std::string TfmProgressionGuidanceReport::groupName(RowSource &row) const {
    if (in_.reportGroupField.empty() || !in_.byGroup) return in_.filterDescription;
    std::string out = in_.filterDescription == "All pupils" ? std::string() : in_.filterDescription + "; ";
    const std::string value = text(row, "GROUP_VAL");
    return out + in_.groupCaption + ": " + (value.empty() ? "Null" : value);
}

void TfmProgressionGuidanceReport::DetailBand1BeforePrint(BandEvent &e) {
    groupStart_ = false;
    RowSource *rowPtr = e.data();
    if (!rowPtr) return;
    RowSource &row = *rowPtr;
    Report &r = e.report;
    const std::string prog = text(row, "PROGSTATUS"), qtl = text(row, "QTLSTATUS"), pctl = text(row, "PCTLSTATUS"),
                      res = text(row, "RESSTATUS");
    std::string name = text(row, "FULLNAME");
    if (in_.schoolNumberBeforeName) name = text(row, "SCHOOL_NUM") + ", " + name;
    Control &n = r.control("lblName");
    n.text = name;
    const bool banded = in_.band != GuidanceBand::None;
    n.color = Qt::black;
    if ((pctl == "Z" || res == "Z") && !banded)
        n.color = kBlue;
    else if (in_.showTarlo && (pctl == "X" || res == "X") && in_.band != GuidanceBand::Percentile &&
             in_.band != GuidanceBand::Points)
        n.color = kRed;
    r.control("lblClass").text = text(row, "CLASS");
    r.control("lblNcYear").text = text(row, "NC_YEAR");
    r.control("lblLearnDiff").text = text(row, "LEARN_DIFF");
    r.control("lblOtherNeed1").text = text(row, "OTHERNEED1");
    r.control("lblOtherNeed2").text = text(row, "OTHERNEED2");
    r.control("lblStartLevel").text = text(row, "PG_RES_1");
    r.control("lblEndLevel").text = text(row, "PG_RES_2");
    r.control("lblLowerQuartile").text = text(row, "PG_LQ_RES");
    r.control("lblMedian").text = text(row, "PG_MED_RES");
    r.control("lblUpperQuartile").text = text(row, "PG_UQ_RES");

    auto fill = [&r](const char *shape, const QColor &colour) {
        Control &box = r.control(shape);
        box.enabled = colour.isValid();
        box.fillColor = colour;
        box.penColor = colour;
    };
    Control &levels = r.control("lblLevelsProgress");
    levels.text.clear();
    QColor levelColour;
    if (prog != "Z") {
        levels.text = withPlusSign(std::lround(number(row, "PG_LVL_2") - number(row, "PG_LVL_1")));
        const char c = prog.empty() ? ' ' : prog[0];
        if (c >= 'A' && c <= 'D') levelColour = kLevelColours[3 - (c - 'A')];
        if (c == 'E') levelColour = Qt::white;
        if (c == 'Y') levelColour = kWindow;
    }
    fill("shpLevelsProgress", levelColour);
    Control &band = r.control("lblQuartileBand");
    band.text.clear();
    QColor bandColour;
    if (qtl == "A") band.text = "UQ", bandColour = kUq;
    if (qtl == "B") band.text = "MED", bandColour = kMed;
    if (qtl == "C") band.text = "LQ", bandColour = kLq;
    if (qtl == "D") band.text = "<LQ", bandColour = Qt::white;
    fill("shpQuartileBand", bandColour);

    if (in_.showTarlo) {
        const double start = number(row, "START"), end = number(row, "END"), expected = number(row, "EXPECTED");
        r.control("lblStartResult").text = text(row, "START_LVL");
        r.control("lblEndResult").text = text(row, "END_LVL");
        r.control("lblActual").text = pctl == "Z" || res == "Z" ? std::string() : core::FormatProgress(start, end);
        Control &ex = r.control("lblExpected");
        Control &diff = r.control("lblDifference");
        ex.text.clear();
        diff.text.clear();
        diff.color = Qt::black;
        if (res != "Z" && res != "X") {
            ex.text = core::FormatProgress(start, expected);
            diff.text = core::FormatProgress(expected, end);
            if (diff.text == "OOR") diff.text.clear();
            if (res == "A") diff.color = kGreen;
            if (res == "B") diff.color = kRed;
        }
        r.control("lblStartPctl").text = percentileText(row, "PG_RES_1", "START_PCTL");
        r.control("lblEndPctl").text = percentileText(row, "PG_RES_2", "END_PCTL");
        Control &change = r.control("lblPctlChange");
        change.text.clear();
        change.color = Qt::black;
        if (pctl != "Z" && pctl != "X") {
            change.text = withPlusSign(std::lround(number(row, "END_PCTL")) - std::lround(number(row, "START_PCTL")));
            if (pctl == "A") change.color = kGreen;
            if (pctl == "B") change.color = kOrange;
            if (pctl == "C") change.color = kRed;
        }
    }
    counts_.count(prog, qtl, pctl, res, in_.showTarlo);
}

void TfmProgressionGuidanceReport::GroupFooterBeforePrint(BandEvent &e) {
    Report &r = e.report;
    const GuidanceGroupCounts &c = counts_;
    r.control("lblSummaryTitle").text = "Summary for " + newGroupName_;
    auto set = [&r](const std::string &name, int count, int base) {
        r.control("lbl" + name + "Count").text = std::to_string(count);
        if (base >= 0) r.control("lbl" + name + "Percent").text = guidancePercentage(count, base);
    };
    set("Pupils", c.pupils, -1);
    set("MissingData", c.missing, -1);
    set("ResultsExist", c.progress, -1);
    set("QuartilesExist", c.quartiles, -1);
    if (in_.showTarlo) {
        set("OutOfRange", c.outOfRange, -1);
        set("ComparisonPossible", c.comparable, -1);
    }
    for (int i = in_.ks2ToKs4 ? 0 : 1; i < 5; ++i) set("Progress" + std::to_string(4 - i), c.progressBands[i], c.progress);
    const char *quartiles[] = {"QuartileUq", "QuartileMed", "QuartileLq", "QuartileBelow"};
    for (int i = 0; i < 4; ++i) set(quartiles[i], c.quartileBands[i], c.quartiles);
    if (in_.showTarlo) {
        set("ResultAbove", c.resultAbove, c.comparable);
        set("ResultBelow", c.resultBelow, c.comparable);
        set("PctlAbove", c.pctlAbove, c.comparable);
        set("PctlWithin", c.pctlWithin, c.comparable);
        set("PctlBelow", c.pctlBelow, c.comparable);
    }
}

}  // namespace tarlo::reports
