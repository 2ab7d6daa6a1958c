#include "reports/defs/TfmMovementReport.h"

#include <cmath>
#include <cstdio>

#include "core/AppContext.h"
#include "core/analysis/AnalysisServices.h"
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

constexpr double kRowHeight = 15;

// The columns of the detail line: control stem, heading (two lines where a "/" divides it), width.
struct Column {
    const char *name;
    const char *heading;
    double width;
    HAlign align = HAlign::Left;
};
const Column kColumns[] = {
    {"Name", "Name", 250},
    {"Class", "Class", 60},
    {"NcYear", "NC Year", 40},
    {"LearnDiff", "Degree of /learning difficulty", 50},
    {"OtherNeed1", "Other need 1", 50},
    {"OtherNeed2", "Other need 2", 50},
    {"StartLevel", "Start result", 50, HAlign::Center},
    {"EndLevel", "End result", 50, HAlign::Center},
    {"Actual", "Actual progress /in TARLO points", 60, HAlign::Right},
    {"Expected", "Expected progress /in TARLO points", 60, HAlign::Right},
    {"Difference", "Difference /in TARLO points", 60, HAlign::Right},
    {"StartPctl", "Start percentile", 50, HAlign::Right},
    {"EndPctl", "End percentile", 50, HAlign::Right},
    {"PctlChange", "Percentile change", 50, HAlign::Right},
};
constexpr double kColumnGap = 6;
constexpr double kHeaderHeight = 104;

const char *kIntroMissing =
    "Where a pupil is missing a specific start and/or end level, a comparison of progress vs expectations is not "
    "possible.  The names of such pupils are identified in blue.";
const char *kIntroOutOfRange =
    "Where a pupil's start or end level is significantly outside the 5th or 95th percentile for this subject for "
    "their age and category of need, calculation of movements in percentile ranking and levels of expected progress "
    "will be unreliable and will show as 'OOR' (Out Of Range).  The names of pupils with one or more results out of "
    "range are identified in red.";
const char *kIntroBasis =
    "Analysis is based on comparison of the pupil's start and end level against the percentiles for the appropriate "
    "subject, category of need and NC year.  Where the basis need for comparison is 'Default', the category of need "
    "used for comparison is determined as follows: if the pupil has a Degree of Learning Difficulty other than "
    "'None', then the basis need is the Degree of learning difficulty; othewise, the basis need is the first "
    "non-blank Other category of need.";

std::string text(const RowSource &row, std::string_view field) { return core::trimmedRight(row.value(field).asText()); }
double number(const RowSource &row, std::string_view field) { return row.value(field).asNumber(); }

std::string percentileText(const RowSource &row, std::string_view result, std::string_view percentile) {
    if (core::trimmed(row.value(result).asText()).empty()) return {};
    const long p = std::lround(number(row, percentile));
    if (p < 3 || p >= 98) return "OOR";
    return std::to_string(p);
}

}  // namespace

void MovementGroupCounts::count(const std::string &pctl, const std::string &res) {
    ++all;
    if (pctl == "Z" || res == "Z") {
        ++missing;
        return;
    }
    if (pctl == "X" || res == "X") {
        ++outOfRange;
        return;
    }
    ++comparable;
    if (res == "A") ++resultMeets;
    if (res == "B") ++resultBelow;
    if (pctl == "A") ++percentileAbove;
    if (pctl == "B") ++percentileWithin;
    if (pctl == "C") ++percentileBelow;
}

std::string movementPercentage(int count, int comparable) {
    if (comparable <= 0) return {};
    return core::fixedText(count * 100.0 / comparable, 0) + "%";
}

std::string movementBandCaption(char status, bool byPercentile) {
    switch (status) {
    case 'A': return byPercentile ? "Percentile change above high threshold" : "Actual progress matches or exceeds expectations";
    case 'B': return byPercentile ? "Percentile change within thresholds" : "Actual progress is below expectations";
    case 'C': return byPercentile ? "Percentile change below low threshold" : std::string();
    case 'X': return "Pupils with one or more results out of range";
    case 'Z': return "Pupils missing specific start and/or end result";
    default: return {};
    }
}

TfmMovementReport::TfmMovementReport(MovementReportInputs inputs, dbf::Cursor &compData) : in_(std::move(inputs)) {
    report_ = std::make_unique<Report>();
    Report &r = *report_;
    r.title = kReportTitle;
    r.page.landscape = true;
    r.page.pageHeaderOnFirstPage = true;
    r.page.printIfEmpty = true;
    r.setRowSource(std::make_unique<CursorRows>(compData));
    const double w = r.page.bodyWidthUnits();
    buildHeaders(w);
    buildDetail(w);
    buildFooters(w);
    r.beforePrint = [this](ReportEvent &) {
        // Report start: the first page is the first of a group, and the first group breaks no page.
        firstPageOfGroup_ = true;
        firstGroup_ = true;
        counts_ = {};
        return true;
    };
    FormCreate();
}

void TfmMovementReport::buildHeaders(double w) {
    Report &r = *report_;
    // The page header itself prints nothing; it decides which of its children print on this page.
    Band &ph = r.pageHeader("PageHeaderBand1", 0);
    auto onFirst = std::make_shared<bool>(true);
    ph.beforePrint = [this, onFirst](BandEvent &e) {
        *onFirst = firstPageOfGroup_;
        firstPageOfGroup_ = false;
        // The group line reads the row the page begins with.
        if (RowSource *row = e.data()) {
            e.report.control("lblNewGroupGroup").text = groupLine(*row);
            e.report.control("lblContinuationGroup").text = groupLine(*row) + " (continued)";
        }
    };

    Band &title = ph.addChild("ChildBandNewGroupTitle", 78);
    title.beforePrint = [onFirst](BandEvent &e) { e.printBand = *onFirst; };
    title.addText("lblNewGroupSysName", {0, 0, w, 16}).font.pointSize = 8;
    Control &t = title.addText("lblNewGroupReportTitle", {0, 16, w, 22});
    t.font.pointSize = 13;
    t.font.bold = true;
    t.wordWrap = true;
    t.autoStretch = true;
    title.addText("lblNewGroupBasisNeed", {0, 40, w, 16}).font.pointSize = 9;
    Control &g = title.addText("lblNewGroupGroup", {0, 58, w, 18});
    g.font.pointSize = 10;
    g.font.bold = true;

    Band &intro = title.addChild("ChildBandNewGroupIntro", 24);
    intro.beforePrint = [onFirst](BandEvent &e) { e.printBand = *onFirst; };
    Control &memo = intro.addText("qrmeIntro", {0, 0, w, 20});
    memo.font.pointSize = 8;
    memo.wordWrap = true;
    memo.autoStretch = true;

    Band &legend = intro.addChild("ChildBandLegend", 40);
    legend.beforePrint = [onFirst](BandEvent &e) { e.printBand = *onFirst; };
    const double lx = w - 260;
    legend.addShape("shpLegend", {lx, 2, 260, 34});
    Control &high = legend.addText("lblHighThresholdCaption", {lx + 6, 4, 210, 15}, "High percentile movement threshold");
    high.font.pointSize = 8;
    Control &hv = legend.addText("lblHighThreshold", {lx + 216, 4, 38, 15});
    hv.alignment = HAlign::Right;
    hv.font.pointSize = 8;
    Control &low = legend.addText("lblLowThresholdCaption", {lx + 6, 19, 210, 15}, "Low percentile movement threshold");
    low.font.pointSize = 8;
    Control &lv = legend.addText("lblLowThreshold", {lx + 216, 19, 38, 15});
    lv.alignment = HAlign::Right;
    lv.font.pointSize = 8;

    Band &cont = legend.addChild("ChildBandContinuation", 58);
    cont.beforePrint = [onFirst](BandEvent &e) { e.printBand = !*onFirst; };
    cont.addText("lblContinuationSysName", {0, 0, w, 16}).font.pointSize = 8;
    Control &ct = cont.addText("lblContinuationReportTitle", {0, 16, w, 20});
    ct.font.pointSize = 11;
    ct.font.bold = true;
    Control &cg = cont.addText("lblContinuationGroup", {0, 36, w * 0.5, 16});
    cg.font.pointSize = 9;
    cg.font.bold = true;
    cont.addText("lblContinuationBasisNeed", {w * 0.5, 36, w * 0.5, 16}).font.pointSize = 8;

    // The column heads, rotated, on every page.
    Band &ch = r.columnHeader("ColumnHeaderBand1", kHeaderHeight);
    double x = 0;
    for (const Column &c : kColumns) {
        const std::string heading = c.heading;
        const std::size_t slash = heading.find('/');
        const bool rotate = std::string_view(c.name) != "Name";
        if (!rotate) {
            Control &h = ch.addText(std::string("lblHead") + c.name, {x, kHeaderHeight - 16, c.width, 14}, heading);
            h.font.bold = true;
        } else if (slash == std::string::npos) {
            Control &h = ch.addText(std::string("lblHead") + c.name, {x, 2, c.width, kHeaderHeight - 4}, heading);
            h.rotated = true;
            h.font.bold = true;
        } else {
            const double half = c.width / 2;
            Control &a = ch.addText(std::string("lblHead") + c.name, {x, 2, half, kHeaderHeight - 4},
                                    core::trimmedRight(heading.substr(0, slash)));
            Control &b = ch.addText(std::string("lblHead") + c.name + "2", {x + half, 2, half, kHeaderHeight - 4},
                                    heading.substr(slash + 1));
            for (Control *h : {&a, &b}) {
                h->rotated = true;
                h->font.bold = true;
            }
        }
        x += c.width + kColumnGap;
    }
    ch.addShape("shpHeadRule", {0, kHeaderHeight - 1, x - kColumnGap, 0}, ShapeKind::HorizontalLine);

    // The group of the report (GROUP_VAL, or one group for all), never printed itself.
    ReportGroup &group = r.addGroup("QRGroup1", {}, 0, "GroupFooterBand1", 176);
    group.header->forceNewPage = true;
    group.header->beforePrint = [this](BandEvent &) {
        // The first group's page is open already, its headers printed; every later group starts
        // a page of its own.
        if (!firstGroup_) firstPageOfGroup_ = true;
        firstGroup_ = false;
        counts_ = {};
    };
    // Pupils by comparison band inside each group.
    ReportGroup &band = r.addGroup("QRGroupBand", {}, 0);
    Control &bc = band.header->addText("lblBandCaption", {0, 6, w, 16});
    bc.font.pointSize = 10;
    bc.font.bold = true;
    band.header->beforePrint = [this](BandEvent &e) {
        RowSource *row = e.data();
        const std::string status = row ? core::trimmed(row->value(in_.groupByPercentileBand ? "PCTLSTATUS" : "RESSTATUS").asText()) : std::string();
        e.report.control("lblBandCaption").text =
            movementBandCaption(status.empty() ? ' ' : status[0], in_.groupByPercentileBand);
    };
}

void TfmMovementReport::buildDetail(double w) {
    (void)w;
    Band &d = report_->detail("DetailBand1", kRowHeight);
    double x = 0;
    for (const Column &c : kColumns) {
        Control &l = d.addText(std::string("lbl") + c.name, {x, 0, c.width, kRowHeight});
        l.alignment = c.align;
        x += c.width + kColumnGap;
    }
    d.beforePrint = [this](BandEvent &e) { DetailBeforePrint(e); };
    Report &r = *report_;
    d_ = {&r.control("lblName"),       &r.control("lblClass"),      &r.control("lblNcYear"),
          &r.control("lblLearnDiff"),  &r.control("lblOtherNeed1"), &r.control("lblOtherNeed2"),
          &r.control("lblStartLevel"), &r.control("lblEndLevel"),   &r.control("lblActual"),
          &r.control("lblExpected"),   &r.control("lblDifference"), &r.control("lblStartPctl"),
          &r.control("lblEndPctl"),    &r.control("lblPctlChange")};
}

void TfmMovementReport::buildFooters(double w) {
    Report &r = *report_;
    Band &f = *r.groups().front().footer;
    Control &title = f.addText("lblSummaryTitle", {0, 8, w, 18});
    title.font.pointSize = 10;
    title.font.bold = true;
    const char *captions[] = {"Number of pupils in group",
                              "Pupils missing specific start and/or end result",
                              "Pupils with one or more results out of range",
                              "Pupils for whom TARLO comparison possible",
                              "Actual progress matches or exceeds expectations",
                              "Actual progress is below expectations",
                              "Percentile change above high threshold",
                              "Percentile change within thresholds",
                              "Percentile change below low threshold"};
    double y = 30;
    for (int i = 0; i < 9; ++i) {
        const std::string n = std::to_string(i + 1);
        f.addText("lblSummaryCaption" + n, {20, y, 320, 15}, captions[i]);
        f.addText("lblSummaryCount" + n, {340, y, 50, 15}).alignment = HAlign::Right;
        if (i >= 4) f.addText("lblSummaryPercent" + n, {400, y, 50, 15}).alignment = HAlign::Right;
        y += 16;
    }
    f.beforePrint = [this](BandEvent &e) { GroupFooterBeforePrint(e); };

    addPageFooter(r, in_.footer, in_.clock, PageNumberKind::GroupPage);
}

void TfmMovementReport::FormCreate() {
    Report &r = *report_;
    const std::string heading = in_.title + " for " + in_.scope;
    r.control("lblNewGroupSysName").text = in_.fullSystemTitle;
    r.control("lblContinuationSysName").text = in_.fullSystemTitle;
    r.control("lblNewGroupReportTitle").text = heading;
    r.control("lblContinuationReportTitle").text = heading;
    const std::string basis = in_.basisNeedChoice != "Ignore"
                                  ? "Basis need for comparison against expectations: " + in_.basisNeedChoice
                                  : "Comparison against expectations ignores category of need";
    r.control("lblNewGroupBasisNeed").text = basis;
    r.control("lblContinuationBasisNeed").text = basis;

    r.groups()[0].header->groupExpression = in_.reportGroupField;
    const bool byBand = in_.groupByPercentileBand || in_.groupByResultBand;
    Band &band = *r.groups()[1].header;
    band.height = byBand ? 25 : 0;
    band.groupExpression = in_.groupByPercentileBand ? "PCTLSTATUS" : in_.groupByResultBand ? "RESSTATUS" : "";

    // Grouped by band, the colours of names say nothing, so their two paragraphs go.
    std::string intro = "This report lists assessment data for the years " + in_.startText + " and " + in_.endText +
                        ", and analyses progress over this period in terms of a comparison of actual progress "
                        "against expected progress, and also by change in percentile ranking over the period.";
    intro += std::string("\r\r") + kIntroBasis;
    if (!byBand) {
        intro += std::string("\r\r") + kIntroOutOfRange;
        intro += std::string("\r\r") + kIntroMissing;
    }
    if (!in_.percentileNote.empty()) intro += "\r\r" + in_.percentileNote;
    r.control("qrmeIntro").text = intro;

    r.control("lblHighThreshold").text = std::to_string(in_.highThreshold);
    r.control("lblLowThreshold").text = std::to_string(in_.lowThreshold);
}

std::string TfmMovementReport::groupLine(RowSource &row) const {
    const char *byBand = in_.groupByPercentileBand ? "percentile" : in_.groupByResultBand ? "points" : nullptr;
    if (in_.reportGroupField.empty())
        return byBand ? std::string("Grouped by ") + byBand + " comparison band" : std::string("No grouping");
    std::string value = core::trimmedRight(row.value("GROUP_VAL").asText());
    std::string line = in_.groupCaption + ": " + (value.empty() ? std::string("Null") : value);
    if (byBand) line += std::string(" - grouped by ") + byBand + " comparison band";
    return line;
}

void TfmMovementReport::DetailBeforePrint(BandEvent &e) {
    RowSource *rowPtr = e.data();
    if (!rowPtr) return;
    RowSource &row = *rowPtr;
    const std::string pctl = core::trimmed(row.value("PCTLSTATUS").asText());
    const std::string res = core::trimmed(row.value("RESSTATUS").asText());
    const double start = number(row, "START"), end = number(row, "END"), expected = number(row, "EXPECTED");

    std::string name = text(row, "FULLNAME");
    if (in_.schoolNumberBeforeName) name = text(row, "SCHOOL_NUM") + ", " + name;
    Control &n = *d_.name;
    n.text = name;
    n.color = Qt::black;
    if (!in_.groupByPercentileBand && !in_.groupByResultBand) {
        if (pctl == "Z" || res == "Z")
            n.color = kBlue;
        else if (pctl == "X" || res == "X")
            n.color = kRed;
    }
    d_.cls->text = text(row, "CLASS");
    d_.ncYear->text = text(row, "NC_YEAR");
    d_.learnDiff->text = text(row, "LEARN_DIFF");
    d_.otherNeed1->text = text(row, "OTHERNEED1");
    d_.otherNeed2->text = text(row, "OTHERNEED2");
    d_.startLevel->text = text(row, "START_LVL");
    d_.endLevel->text = text(row, "END_LVL");

    d_.actual->text = (pctl == "Z" || res == "Z") ? std::string() : core::FormatProgress(start, end);
    Control &ex = *d_.expected;
    Control &diff = *d_.difference;
    diff.color = Qt::black;
    if (res != "Z" && res != "X") {
        ex.text = core::FormatProgress(start, expected);
        diff.text = core::FormatProgress(expected, end);
        if (ex.text == "OOR") ex.text.clear();
        if (diff.text == "OOR") diff.text.clear();
        if (res == "A") diff.color = kGreen;
        if (res == "B") diff.color = kRed;
    } else {
        ex.text.clear();
        diff.text.clear();
    }
    d_.startPctl->text = percentileText(row, "PG_RES_1", "START_PCTL");
    d_.endPctl->text = percentileText(row, "PG_RES_2", "END_PCTL");
    Control &change = *d_.pctlChange;
    change.color = Qt::black;
    change.text.clear();
    if (pctl != "Z" && pctl != "X") {
        const long c = std::lround(number(row, "END_PCTL")) - std::lround(number(row, "START_PCTL"));
        change.text = (c >= 0 ? "+" : "") + std::to_string(c);
        if (pctl == "A") change.color = kGreen;
        if (pctl == "B") change.color = kOrange;
        if (pctl == "C") change.color = kRed;
    }
    counts_.count(pctl, res);
}

void TfmMovementReport::GroupFooterBeforePrint(BandEvent &e) {
    Report &r = e.report;
    std::string title;
    if (!in_.reportGroupField.empty() && e.data()) {
        title = "Summary for " + in_.groupCaption + " " + core::trimmedRight(e.data()->value("GROUP_VAL").asText());
    } else {
        title = "Summary for " + in_.scope;
    }
    r.control("lblSummaryTitle").text = title;
    const MovementGroupCounts &c = counts_;
    const int values[] = {c.all, c.missing, c.outOfRange, c.comparable, c.resultMeets,
                          c.resultBelow, c.percentileAbove, c.percentileWithin, c.percentileBelow};
    for (int i = 0; i < 9; ++i) {
        const std::string n = std::to_string(i + 1);
        r.control("lblSummaryCount" + n).text = std::to_string(values[i]);
        if (i >= 4) r.control("lblSummaryPercent" + n).text = movementPercentage(values[i], c.comparable);
    }
}

MovementReportInputs movementReportInputs(core::AppContext &ctx, const MovementReportRequest &request) {
    MovementReportInputs in;
    in.title = request.title;
    in.scope = request.scope;
    in.groupCaption = request.groupCaption;
    in.startText = request.startText;
    in.endText = request.endText;
    in.groupByPercentileBand = request.groupByPercentileBand;
    in.groupByResultBand = request.groupByResultBand;
    in.reportGroupField = ctx.reportParams.ReportGroupField;
    in.basisNeedChoice = ctx.pupilSelection.BasisNeedChoice.empty() ? "Ignore" : ctx.pupilSelection.BasisNeedChoice;
    in.percentileNote =
        core::AnalysisNoteText(ctx.analysis, core::AnalysisNote::PercentileDifferences, in.basisNeedChoice != "Ignore");
    in.lowThreshold = ctx.settings.LowPercentile;
    in.highThreshold = ctx.settings.HighPercentile;
    in.schoolNumberBeforeName = ctx.installation.LaModule && ctx.installation.SchoolNumber.empty();
    in.fullSystemTitle = ctx.years.FullSystemTitle;
    in.footer = footerContextFrom(ctx.user, ctx.installation, ctx.years);
    return in;
}

}  // namespace tarlo::reports
