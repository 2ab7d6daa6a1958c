#include "reports/defs/TfmBasicRep.h"

#include <QPainter>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/AppContext.h"
#include "core/analysis/AnalysisServices.h"
#include "core/audit/AutoTargets.h"
#include "core/base/CursorReading.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "reports/defs/YearTableRows.h"

namespace tarlo::reports {

namespace {

const QColor kMaroon(128, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

constexpr double kRow = 14;

bool isOneOf(std::string_view v, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (v == n) return true;
    return false;
}

// The names that print the P-level layout.
bool isPLevelName(std::string_view n) {
    return isErrorListName(n) ||
           isOneOf(n, {"ClassList", "UnverifiedTargets", "DataReport", "ExportReport", "RestoreReport",
                       "BaselineResults", "NegativeMovement", "PositiveMovement", "NegativeTargetThisYear",
                       "PositiveTargetThisYear", "NegativeTargetYearPlus2", "PositiveTargetYearPlus2",
                       "TargetProgressReport", "95thPercentileReport", "5thPercentileReport", "CurrentRankingReport"});
}

// A small tick, drawn once.
QImage tickImage() {
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(3, 13), QPointF(9, 20));
    p.drawLine(QPointF(9, 20), QPointF(21, 4));
    return img;
}

std::string senAbbreviation(const core::LookupLists &l, const std::string &code) {
    for (const std::string &e : l.SenStatusAbbreviations)
        if (e.size() > code.size() && e.compare(0, code.size(), code) == 0 && e[code.size()] == '=')
            return e.substr(code.size() + 1);
    return {};
}

std::string dateText(const dbf::Value &v) { return v.isBlank() ? std::string() : displayText(v); }

// The rotated headings of the P-level layout's aspect columns.
const char *const kAspectHeadings[core::kAspectCount] = {
    "Reading",  "Writing",     "Speaking",    "Listening",     "Number",    "Using",   "Shape",
    "Handling data", "Sci enquiry", "Life procs", "Materials", "Phys proc", "Art & design", "Citizenship",
    "Design & tech", "Geography", "History", "Computing", "MFL", "Music", "PE",
    "PSHE", "RE", "Interacting", "Independent", "Attention"};

// P-level layout geometry.
constexpr double kNameW = 150, kClassW = 44, kNcW = 26, kSenW = 16, kNeedW = 26, kCellW = 27.5;
constexpr double kCellsLeft = kNameW + kClassW + kNcW + kSenW + 3 * kNeedW;

}  // namespace

// Percentile rows by need, aspect and year group, sought once each.
struct TfmBasicRep::Percentiles {
    explicit Percentiles(core::TableComponent &t) : table(t) {}
    std::optional<std::pair<double, double>> find(const std::string &key) {
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
        std::optional<std::pair<double, double>> row;
        if (table.isOpen()) {
            if (table.order() != "NEEDSUBJYR") table.setOrder("NEEDSUBJYR");
            if (table.seek(key)) row = std::make_pair(table.field("PCT_5").asNumber(), table.field("PCT_95").asNumber());
        }
        cache.emplace(key, row);
        return row;
    }
    core::TableComponent &table;
    std::map<std::string, std::optional<std::pair<double, double>>> cache;
};

void fillBasicRepRequest(core::AppContext &ctx, BasicRepRequest &r) {
    const auto &p = ctx.reportParams;
    r.reportFilterText = p.ReportFilterText;
    r.includesUnselected = p.ReportIncludesUnselected;
    r.groupBySex = p.ReportGroupBySex;
    r.groupField = p.ReportGroupField;
    r.pageBreakPerGroup = p.ReportPageBreakPerGroup;
    const auto &y = ctx.years;
    r.currentYear = y.CurrentYear;
    r.previousYear = y.PreviousYear;
    r.nextYear = y.NextYear;
    r.effectiveYear = y.EffectiveYear;
    r.systemYear = y.SystemYear;
    r.currentTargetsOn = ctx.targets.CurrentTargetsOn;
    r.yearAheadTargetsOn = ctx.targets.YearAheadTargetsOn;
    r.exportTargets = ctx.settings.ExportTargetsSetting;
    r.misSims = ctx.settings.MisSims;
    r.misCtf = ctx.settings.MisCtf;
    r.laModule = ctx.installation.LaModule;
    r.anonymisedReturnExported = ctx.settings.AnonExportDone;
    r.helpLine = ctx.settings.SupportHelpLine;
    r.helpTech = ctx.settings.SupportHelpTech;
    r.helpOper = ctx.settings.SupportHelpOper;
    if (r.name == "CurrentRankingReport") r.rankingSubjectName = core::SubjectCodeToName(ctx.lookups.Subjects, r.parameter);
}

BasicRepRequest basicRepRequestFrom(core::AppContext &ctx, const BasicReportRequest &call) {
    BasicRepRequest r;
    // The prefix names ("DataReportForYear") print as their family's report.
    r.name = call.row == 5 ? "DataReport" : call.row == 15 ? "TargetProgressReport" : call.name;
    if (r.name == "RankingReport") r.name = "CurrentRankingReport";
    r.parameter = call.parameter;
    r.context = call.context.empty() ? "Report" : call.context;
    r.dataYear = call.dataYear;
    r.targetKind = call.targetKind;
    fillBasicRepRequest(ctx, r);
    return r;
}

BasicRepData basicRepDataFor(core::AppContext &ctx, const BasicRepRequest &r, const std::string &yearTableComponent) {
    BasicRepData d;
    core::TdmPupilData &pd = ctx.dmPupilData;
    if (r.context == "LeaImport") {
        d.dataSet = &ctx.dmSchoolDataReturns.taMinus0;
        d.currentYearTable = false;
    } else if (r.name == "BasicRep" && isOneOf(r.parameter, {"SimsData", "XmlData", "CSVData"})) {
        d.dataSet = &ctx.dmImport.taInterim;
        d.interim = true;
        d.currentYearTable = false;
    } else {
        d.dataSet = &pd.taMinus0;
    }
    d.yearTable = d.dataSet;
    if (!yearTableComponent.empty() && yearTableComponent != "taMinus0") {
        core::TableComponent &t = r.context == "LeaImport" ? ctx.dmSchoolDataReturns.component(yearTableComponent)
                                                           : pd.component(yearTableComponent);
        d.yearTable = &t;
    }
    if (ctx.years.HistoryYearCount > 0 && !d.interim) d.lastYear = &pd.taMinus(1);
    return d;
}

TfmBasicRep::TfmBasicRep(core::AppContext &ctx, BasicRepRequest request, BasicRepData data, BasicRepChecks checks,
                         FooterClock clock)
    : ctx_(ctx), r_(std::move(request)), data_(data), checks_(std::move(checks)), clock_(std::move(clock)) {
    // A caller that did not open the year table (a follow-up of an import) gets it opened for the
    // report's life.
    if (data_.dataSet && !data_.dataSet->isOpen()) opened_ = std::make_shared<core::OpenedTable>(*data_.dataSet);
    report_ = std::make_unique<Report>();
    Report &rep = *report_;
    rep.title = "Basic pupil data report";
    rep.page.landscape = true;
    rep.page.pageHeaderOnFirstPage = true;
    rep.page.pageFooterOnLastPage = true;
    rep.page.printIfEmpty = true;
    if (data_.dataSet) rep.setRowSource(std::make_unique<YearTableRows>(*data_.dataSet));
    percentiles_ = std::make_unique<Percentiles>(ctx_.dmComparative.taPercentiles);
    if (data_.currentYearTable && !data_.interim) premiumTypes_ = static_cast<int>(ctx_.lookups.PupilPremiumTypes.size());
    const double w = rep.page.bodyWidthUnits();
    buildHeaders(w);
    buildColumnHeaders(w);
    buildGroups(w);
    buildDetails(w);
    buildTargetLayouts(w);
    buildFooter(w);
    keepCellsInColumns();
    rep.beforePrint = [this](ReportEvent &) {
        newGroupStarted_ = true;
        noRowsSinceBreak_ = true;
        groupPageNumber_ = 1;
        lastSchoolNumber_.clear();
        autoFlags1_ = {};
        autoFlags2_ = {};
        allTargets1Manual_ = allTargets2Manual_ = true;
        counts_ = {};
        return true;
    };
    FormCreate();
}

TfmBasicRep::~TfmBasicRep() = default;

void TfmBasicRep::keepCellsInColumns() {
    // No cell runs into the next column: a name wraps between words and its row grows; any other
    // value is set smaller and, only when that is not enough, cut with a mark.
    for (Band *b = &report_->band("DetailBand1"); b; b = b->child())
        for (const auto &c : b->controls()) {
            if (c->kind() == ControlKind::Shape || c->kind() == ControlKind::Image || c->rotated) continue;
            c->fit = TextFit::Fit;
            if (foldName(c->name()).find("fullname") != std::string::npos) {
                c->wordWrap = true;
                c->autoStretch = true;
            }
        }
}

// ---- reading the rows

std::string TfmBasicRep::text(std::string_view field) const {
    RowSource *rows = report_->rowSource();
    return rows && data_.dataSet->isOpen() && !data_.dataSet->isEmpty() ? core::trimmedRight(displayText(rows->value(field))) : std::string();
}

const core::TableComponent *TfmBasicRep::pupilIn(core::TableComponent *t) const {
    if (!t || !data_.dataSet) return nullptr;
    if (t == data_.dataSet) return t;
    if (!t->isOpen()) return nullptr;
    const double id = data_.dataSet->field("PUPIL_ID").asNumber();
    if (t->master() == data_.dataSet) {
        if (t->eof() || t->isEmpty() || t->field("PUPIL_ID").asNumber() != id) return nullptr;
        return t;
    }
    if (t->order() != "PUPIL_ID") t->setOrder("PUPIL_ID");
    return t->seek(core::pupilKey(id)) ? t : nullptr;
}

int TfmBasicRep::code(const core::TableComponent *t, std::string_view field) const {
    if (!t || !t->isOpen() || t->schema().indexOf(field) < 0) return 0;
    const dbf::Value v = t->field(field);
    return v.isBlank() ? 0 : static_cast<int>(v.asNumber());
}

std::string TfmBasicRep::sexOfRow() const { return core::trimmed(text("SEX")); }

std::string TfmBasicRep::groupHeading() {
    if (!data_.dataSet || r_.groupField.empty()) return {};
    return core::GroupHeadingText(ctx_, *data_.dataSet, r_.groupField, false, r_.name);
}

// ---- the frame

void TfmBasicRep::buildHeaders(double w) {
    Report &rep = *report_;
    Band &ph = rep.pageHeader("PageHeaderBand1", 0);
    ph.beforePrint = [](BandEvent &e) { e.printBand = false; };

    Band &cont = ph.addChild("ContinuationPageHeader", 58);
    cont.beforePrint = [this](BandEvent &e) { e.printBand = !newGroupStarted_; };
    cont.addText("lblContinuationSysName", {0, 0, w, 14}).font.pointSize = 8;
    Control &ct = cont.addText("lblContinuationReportTitle", {0, 14, w, 18});
    ct.font.pointSize = 11;
    ct.font.bold = true;
    Control &cg = cont.addText("lblContinuationGroupName", {0, 34, w, 18});
    cg.font.pointSize = 10;
    cg.font.bold = true;

    Band &ng = cont.addChild("NewGroupPageHeader", 100);
    ng.beforePrint = [this](BandEvent &e) { NewGroupPageHeaderBeforePrint(e); };
    ng.addText("lblNewGroupSysName", {0, 0, w, 14}).font.pointSize = 8;
    Control &t = ng.addText("lblNewGroupReportTitle", {0, 14, w, 22});
    t.font.pointSize = 13;
    t.font.bold = true;
    t.wordWrap = true;
    t.autoStretch = true;
    Control &g = ng.addText("lblNewGroupGroupName", {0, 40, w, 20});
    g.font.pointSize = 11;
    g.font.bold = true;
    ng.height = 62;
    // The introduction, in a band of its own so that a title taking two lines pushes it down.
    Band &intro = ng.addChild("NewGroupIntroBand", 36);
    intro.beforePrint = [this](BandEvent &e) { e.printBand = newGroupStarted_; };
    Control &memo = intro.addText("meIntro", {0, 2, w, 30});
    memo.font.pointSize = 8;
    memo.wordWrap = true;
    memo.autoStretch = true;
}

void TfmBasicRep::buildColumnHeaders(double w) {
    Report &rep = *report_;
    Band &ch = rep.columnHeader("ColumnHeaderBand1", 0);

    // Basic pupil data.
    struct Col {
        const char *name, *heading;
        double width;
    };
    static const Col kBasic[] = {{"Fullname", "Name", 130},
                                 {"NcYear", "NC Year", 30},
                                 {"Class", "Class", 42},
                                 {"Adno", "AdNo", 40},
                                 {"Sex", "Sex", 22},
                                 {"Dob", "Date of birth", 52},
                                 {"Sen", "SEN Status", 30},
                                 {"PlascNeed1", "PLASC Need 1", 34},
                                 {"PlascNeed2", "PLASC Need 2", 34},
                                 {"PlascNeed3", "PLASC Need 3", 34},
                                 {"FirstLang", "First Lang", 34},
                                 {"Fsm", "FSM?", 28},
                                 {"InCare", "In LA Care?", 34},
                                 {"Ethnicity", "Ethnicity", 44},
                                 {"LearnDiff", "TARLO Degree of Learning Difficulty", 66},
                                 {"OtherNeed1", "TARLO Other Need 1", 50},
                                 {"OtherNeed2", "TARLO Other Need 2", 50},
                                 {"Doa", "Date of arrival", 54},
                                 {"Dol", "Date of leaving", 54}};
    Band &bh = ch.addChild("BasicRepColumnHeader", 40);
    Band &bd = rep.detail("DetailBand1", 0).addChild("SpacerBand", 0).addChild("BasicRepDetailBand", kRow);
    double x = 0;
    for (const Col &c : kBasic) {
        const std::string stem = c.name;
        Control &h = bh.addText(stem == "Class" ? "lblClassHdg" : "lblHdg" + stem, {x, 2, c.width - 2, 36}, c.heading);
        h.font.bold = true;
        h.wordWrap = true;
        bd.addText("lbl" + stem, {x, 0, c.width - 2, kRow});
        x += c.width;
    }
    bh.addShape("shpBasicHeadRule", {0, 39, x, 0}, ShapeKind::HorizontalLine);

    // Basic pupil data with the pupil premium ticks.
    static const Col kPremiumLeft[] = {{"FullnamePP", "Name", 140}, {"NcYearPP", "NC Year", 30},
                                       {"ClassPP", "Class", 42},    {"AdnoPP", "AdNo", 40},
                                       {"SexPP", "Sex", 22},        {"DobPP", "Date of birth", 54},
                                       {"DoaPP", "Date of arrival", 54}, {"DolPP", "Date of leaving", 54}};
    constexpr double kPremiumHeight = 110;
    Band &ph = bh.addChild("BasicRepColumnHeaderPP", kPremiumHeight);
    Band &pd = bd.addChild("BasicRepDetailBandPP", kRow);
    x = 0;
    for (const Col &c : kPremiumLeft) {
        const std::string stem = c.name;
        Control &h = ph.addText(stem == "ClassPP" ? "lblClassHdgPP" : "lblHdg" + stem,
                                {x, kPremiumHeight - 30, c.width - 2, 28}, c.heading);
        h.font.bold = true;
        h.wordWrap = true;
        pd.addText(stem == "ClassPP" ? "dbClassPP" : "lbl" + stem, {x, 0, c.width - 2, kRow});
        x += c.width;
    }
    struct Rot {
        const char *name, *heading;
        double width;
        bool tick;
    };
    static const Rot kPremiumRight[] = {{"SenPP", "SEN Status", 30, false},
                                        {"Fsm", "Free School Meals?", 30, true},
                                        {"InCare", "In LA Care", 30, true},
                                        {"PupPrem1", "Deprivation", 30, true},
                                        {"PupPrem2", "Service child", 30, true},
                                        {"PupPrem3", "Looked after", 30, true},
                                        {"PupPrem4", "Adopted from care", 30, true},
                                        {"EthnicityPP", "Ethnicity", 34, false},
                                        {"FirstLangPP", "First language", 30, false},
                                        {"PlascNeed1PP", "PLASC Need 1", 30, false},
                                        {"PlascNeed2PP", "PLASC Need 2", 30, false},
                                        {"PlascNeed3PP", "PLASC Need 3", 30, false},
                                        {"LearnDiffPP", "TARLO Degree of/Learning Difficulty", 34, false},
                                        {"OtherNeed1PP", "TARLO Other/Need1", 34, false},
                                        {"OtherNeed2PP", "TARLO Other/Need2", 34, false}};
    static const QImage tick = tickImage();
    for (const Rot &c : kPremiumRight) {
        const std::string stem = c.name;
        const std::string heading = c.heading;
        const std::size_t slash = heading.find('/');
        if (slash == std::string::npos) {
            Control &h = ph.addText(c.tick ? "rl" + stem : "lblHdg" + stem, {x, 2, c.width - 4, kPremiumHeight - 4}, heading);
            h.rotated = true;
            h.font.bold = true;
        } else {
            const double half = (c.width - 4) / 2;
            Control &a = ph.addText("lblHdg" + stem, {x, 2, half, kPremiumHeight - 4}, heading.substr(0, slash));
            Control &b = ph.addText("lblHdg" + stem + "2", {x + half, 2, half, kPremiumHeight - 4}, heading.substr(slash + 1));
            a.rotated = b.rotated = true;
            a.font.bold = b.font.bold = true;
        }
        if (c.tick)
            pd.addImage("img" + stem, {x + 8, 1, 12, 12}, tick);
        else
            pd.addText("lbl" + stem, {x, 0, c.width - 2, kRow});
        x += c.width;
    }
    ph.addShape("shpPremiumHeadRule", {0, kPremiumHeight - 1, x, 0}, ShapeKind::HorizontalLine);

    // The school heading of the export contexts.
    Band &school = pd.addChild("SchoolHeadingBand", 18);
    Control &sl = school.addText("lblSchool", {0, 2, 300, 15});
    sl.font.bold = true;
    school.beforePrint = [this](BandEvent &e) { SchoolHeadingBeforePrint(e); };

    // The P-level layout: name, class, NC year, provision, needs, then 26 aspects.
    constexpr double kPHeight = 80;
    Band &plh = ph.addChild("PLvlRepColumnHeader", kPHeight);
    Control &n = plh.addText("lblNameP", {0, kPHeight - 16, kNameW - 2, 14}, "Name");
    Control &c = plh.addText("lblClassHdgP", {kNameW, kPHeight - 16, kClassW - 2, 14}, "Class");
    Control &y = plh.addText("lblNCYearHdgP", {kNameW + kClassW, kPHeight - 30, kNcW - 2, 28}, "NC Year");
    y.wordWrap = true;
    for (Control *h : {&n, &c, &y}) h->font.bold = true;
    const char *rotated[] = {"SEN Status", "Learn diff", "Other need 1", "Other need 2"};
    const char *rotatedNames[] = {"lblProvisionP", "lblLearnDiffHdgP", "lblOtherNeed1HdgP", "lblOtherNeed2HdgP"};
    x = kNameW + kClassW + kNcW;
    for (int i = 0; i < 4; ++i) {
        const double cw = i == 0 ? kSenW : kNeedW;
        Control &h = plh.addText(rotatedNames[i], {x, 2, cw - 2, kPHeight - 4}, rotated[i]);
        h.rotated = true;
        h.font.bold = true;
        x += cw;
    }
    for (int a = 0; a < core::kAspectCount; ++a) {
        Control &h = plh.addText("lblHdgAspect" + std::to_string(a), {kCellsLeft + a * kCellW, 2, kCellW - 4, kPHeight - 4},
                                 kAspectHeadings[a]);
        h.rotated = true;
        h.font.bold = true;
    }
    plh.addShape("shpPLvlHeadRule", {0, kPHeight - 1, kCellsLeft + core::kAspectCount * kCellW, 0},
                 ShapeKind::HorizontalLine);

    Band &pl = school.addChild("PLvlRepDetailBand", kRow);
    pl.addShape("shpPLvlTop", {0, 0, kCellsLeft + core::kAspectCount * kCellW, 0}, ShapeKind::HorizontalLine);
    pl.addText("lblFullnameP", {0, 0, kNameW - 2, kRow});
    pl.addText("lblClassP", {kNameW, 0, kClassW - 2, kRow});
    pl.addText("lblNcYearP", {kNameW + kClassW, 0, kNcW - 2, kRow});
    x = kNameW + kClassW + kNcW;
    pl.addText("lblProvision", {x, 0, kSenW - 2, kRow});
    x += kSenW;
    for (const char *f : {"lblLearnDiffP", "lblOtherNeed1P", "lblOtherNeed2P"}) {
        Control &l = pl.addText(f, {x, 0, kNeedW - 2, kRow});
        l.font.pointSize = 7;
        x += kNeedW;
    }
    const auto &fields = ctx_.aspects.AspectResultFields;
    Band &t1 = pl.addChild("PLvlRepTargetBand", kRow);
    Band &t2 = t1.addChild("PLvlRepTarget2Band", kRow);
    t1.addText("lblTargetsForYearPlus1", {0, 0, kCellsLeft - 4, kRow}).alignment = HAlign::Right;
    t2.addText("lblTargetsForYearPlus2", {0, 0, kCellsLeft - 4, kRow}).alignment = HAlign::Right;
    for (int a = 0; a < core::kAspectCount && a < static_cast<int>(fields.size()); ++a) {
        const QRectF cell{kCellsLeft + a * kCellW, 0, kCellW - 2, kRow};
        for (auto [band, suffix] : {std::pair<Band *, const char *>{&pl, ""}, {&t1, "2"}, {&t2, "3"}}) {
            Control &l = band->addText("lbl" + fields[a] + suffix, cell);
            l.font.pointSize = 7;
            l.alignment = HAlign::Center;
        }
    }
    t1.addShape("shpTarget1Bottom", {0, kRow - 0.5, kCellsLeft + core::kAspectCount * kCellW, 0}, ShapeKind::HorizontalLine);
    t2.addShape("shpTarget2Bottom", {0, kRow - 0.5, kCellsLeft + core::kAspectCount * kCellW, 0}, ShapeKind::HorizontalLine);

    bd.beforePrint = [this](BandEvent &e) { BasicRowBeforePrint(e, false); };
    pd.beforePrint = [this](BandEvent &e) { BasicRowBeforePrint(e, true); };
    pl.beforePrint = [this](BandEvent &e) { PLvlRowBeforePrint(e); };
    t1.beforePrint = [this](BandEvent &e) { TargetRowBeforePrint(e, 1); };
    t2.beforePrint = [this](BandEvent &e) { TargetRowBeforePrint(e, 2); };
    (void)w;
}

void TfmBasicRep::buildGroups(double w) {
    Report &rep = *report_;
    ReportGroup &sex = rep.addGroup("SexGroupHeader", {}, 0, "SexGroupFooter", 0);
    sex.header->beforePrint = [this](BandEvent &e) {
        newGroupStarted_ = true;
        if (r_.groupBySex && !noRowsSinceBreak_) {
            noRowsSinceBreak_ = true;
            e.newPage();
        }
    };
    ReportGroup &grouping = rep.addGroup("GroupingGroupHeader", {}, 22, "GroupingGroupFooter", 0);
    Control &gl = grouping.header->addText("lblGroupingGroupHeader", {0, 4, w, 16});
    gl.font.pointSize = 10;
    gl.font.bold = true;
    grouping.header->beforePrint = [this](BandEvent &e) {
        if (r_.pageBreakPerGroup) {
            newGroupStarted_ = true;
            if (!noRowsSinceBreak_) {
                noRowsSinceBreak_ = true;
                e.newPage();
            }
        }
        e.report.control("lblGroupingGroupHeader").text =
            r_.groupField.empty() || r_.pageBreakPerGroup ? std::string() : groupHeading();
        if (r_.name == "TargetReport" || r_.name == "SubjectTargetReport") counts_ = {};
    };
    grouping.footer->beforePrint = [](BandEvent &e) { e.printBand = false; };
    ReportGroup &selected = rep.addGroup("SelectedGroupHeader", {}, 20, "SelectedGroupFooter", 0);
    Control &sl = selected.header->addText("lblSelectedGroupHeader", {0, 3, w, 15});
    sl.font.bold = true;
    selected.header->beforePrint = [this](BandEvent &e) {
        RowSource *row = e.data();
        const bool on = row && row->value("SELECTED").asLogical();
        e.report.control("lblSelectedGroupHeader").text =
            on ? "Pupils selected for TARLO assessment" : "Pupils not selected for TARLO assessment";
    };
}

void TfmBasicRep::buildDetails(double) {}

void TfmBasicRep::buildFooter(double w) {
    Report &rep = *report_;
    Band &pf = rep.pageFooter("PageFooterBand1", 48);
    pf.addText("lblPage", {0, 2, w, 14}).alignment = HAlign::Right;
    addFooterLabels(pf, w, 18);
    pf.beforePrint = [this](BandEvent &e) { e.report.control("lblPage").text = "Page " + std::to_string(groupPageNumber_); };
    pf.afterPrint = [this](BandEvent &) { groupPageNumber_ = newGroupStarted_ ? 1 : groupPageNumber_ + 1; };
}

void TfmBasicRep::FormCreate() {
    Report &rep = *report_;
    const std::string &n = r_.name;
    // Footer; an LA's export to its head office or an anonymised one names no school.
    SetReportFooter(rep, footerContextFrom(ctx_.user, ctx_.installation, ctx_.years), clock_);
    if ((r_.laModule && r_.context == "ExportHq") || r_.context == "ExportAnon")
        rep.control("qrlblFooterSchoolInfo").text.clear();
    const std::string system = ctx_.years.FullSystemTitle;
    rep.control("lblNewGroupSysName").text = system;
    rep.control("lblContinuationSysName").text = system;

    const std::string baseYear = n == "DataReport" ? r_.dataYear : r_.effectiveYear;
    rep.control("lblTargetsForYearPlus1").text = "Targets for Summer " + baseYear;
    rep.control("lblTargetsForYearPlus2").text = "Targets for Summer " + std::to_string(std::atoi(baseYear.c_str()) + 1);

    const bool importPreview = n == "BasicRep" && isOneOf(r_.parameter, {"SimsData", "XmlData"});
    const bool premium = n == "BasicRep" && data_.currentYearTable && premiumTypes_ > 0;
    for (const char *c : {"LearnDiff", "OtherNeed1", "OtherNeed2"}) {
        rep.control(std::string("lbl") + c).enabled = n == "BasicRep" && !importPreview;
        rep.control(std::string("lblHdg") + c).enabled = n == "BasicRep" && !importPreview;
    }

    // Data from the school's information system in italics.
    if (r_.misSims || r_.misCtf) {
        if (n == "BasicRep" && !importPreview) {
            const char *header = premium ? "BasicRepColumnHeaderPP" : "BasicRepColumnHeader";
            const char *detail = premium ? "BasicRepDetailBandPP" : "BasicRepDetailBand";
            for (const char *b : {header, detail})
                for (const auto &c : rep.band(b).controls()) {
                    const std::string cn = foldName(c->name());
                    const bool cls = cn.find("class") != std::string::npos;
                    if (!cls || r_.misSims) c->font.italic = true;
                }
        }
        for (const char *c : {"lblNameP", "lblNCYearHdgP", "lblProvisionP", "lblFullnameP", "lblNcYearP", "lblProvision",
                              "lblNameT", "lblNcYearHdgT", "dbFullnameT", "lblNcYearT", "lblNameS", "lblNcYearHdgS",
                              "dbFullNameS", "lblNcYearS"})
            rep.control(c).font.italic = true;
        if (r_.misSims)
            for (const char *c : {"lblClassHdgP", "lblClassP", "lblClassHdgT", "lblClassT", "lblClassHdgS", "lblClassS"})
                rep.control(c).font.italic = true;
    }

    problemWord_ = basicRepProblemWord(r_);
    title_ = basicRepTitle(r_);
    rep.title = title_.title;
    rep.control("lblNewGroupReportTitle").text = title_.title;
    rep.control("lblContinuationReportTitle").text = title_.title + " (continued)";

    // Without sex groups or pages per group, the headers' group lines are left out.
    if (!r_.groupBySex && !r_.pageBreakPerGroup && !isErrorListName(n)) {
        rep.control("lblContinuationGroupName").enabled = false;
        rep.band("ContinuationPageHeader").height -= 24;
        rep.control("lblNewGroupGroupName").enabled = false;
        rep.band("NewGroupPageHeader").height -= 24;
    }

    // Groups: sex outermost, then the grouping field, then selection.
    const auto &groups = rep.groups();
    auto enable = [](const ReportGroup &g, bool on, const std::string &expression) {
        for (Band *b = g.header; b; b = b->child()) b->enabled = on;
        for (Band *b = g.footer; b; b = b->child()) b->enabled = on;
        g.header->groupExpression = on ? expression : std::string();
    };
    const bool analysis = n == "TargetReport" || n == "SubjectTargetReport";
    enable(groups[0], r_.groupBySex, "SEX");
    enable(groups[1], analysis || !r_.groupField.empty(), r_.groupField);
    enable(groups[2], r_.includesUnselected, "SELECTED");
    if (r_.groupField.empty() || r_.pageBreakPerGroup) groups[1].header->height = 0;

    // Layouts.
    if (analysis) setUpTargetColumns();
    rep.band("BasicRepColumnHeader").enabled = rep.band("BasicRepDetailBand").enabled = n == "BasicRep" && !premium;
    rep.band("BasicRepColumnHeaderPP").enabled = rep.band("BasicRepDetailBandPP").enabled = premium;
    if (premium && premiumTypes_ < 4) {
        // Three premium kinds: the fourth column goes and the others close up.
        Control &heading = rep.control("rlPupPrem4");
        const double gap = heading.rect.left();
        heading.enabled = false;
        rep.control("imgPupPrem4").enabled = false;
        for (const char *b : {"BasicRepColumnHeaderPP", "BasicRepDetailBandPP"})
            for (const auto &c : rep.band(b).controls())
                if (c->rect.left() > gap + 1) c->rect.translate(-30, 0);
    }
    const bool pLevel = isPLevelName(n);
    rep.band("PLvlRepColumnHeader").enabled = rep.band("PLvlRepDetailBand").enabled = pLevel;
    const bool t1 = r_.currentTargetsOn, t2 = r_.yearAheadTargetsOn;
    const bool exp = r_.exportTargets && isOneOf(n, {"ExportReport", "RestoreReport"});
    rep.band("PLvlRepTargetBand").enabled =
        (t1 && isOneOf(n, {"ClassList", "DataReport"})) || n == "UnverifiedTargets" || (t1 && exp);
    rep.band("PLvlRepTarget2Band").enabled =
        (t2 && isOneOf(n, {"ClassList", "DataReport"})) || n == "UnverifiedTargets" || (t2 && exp);
    rep.band("SchoolHeadingBand").enabled = isOneOf(r_.context, {"ExportHq", "ExportAnon"});
    rep.band("TargetColumnHeader").enabled = rep.band("TargetDetailBand").enabled = n == "TargetReport";
    rep.band("TargetGroupFooter").enabled = n == "TargetReport";
    rep.band("SubjectColumnHeader").enabled = rep.band("SubjectDetailBand").enabled = n == "SubjectTargetReport";
    rep.band("SubjectGroupFooter").enabled = n == "SubjectTargetReport";
}

void TfmBasicRep::NewGroupPageHeaderBeforePrint(BandEvent &e) {
    e.printBand = newGroupStarted_;
    if (!newGroupStarted_) return;
    Report &rep = e.report;
    const std::string sex = sexOfRow();
    groupPhrase_ = basicRepGroupPhrase(r_, sex);
    const std::string group = basicRepGroupName(r_, sex, r_.pageBreakPerGroup ? groupHeading() : std::string());
    rep.control("lblNewGroupGroupName").text = group;
    rep.control("lblContinuationGroupName").text = group.empty() ? std::string() : group + " (continued)";
    const BasicRepHeading h = basicRepHeading(r_, title_, groupPhrase_);
    if (h.title) {
        rep.control("lblNewGroupReportTitle").text = *h.title;
        rep.control("lblContinuationReportTitle").text = *h.title + " (continued)";
    }
    rep.control("meIntro").text = basicRepIntroMemo(h.lines);
}

void TfmBasicRep::rowStarted() {
    newGroupStarted_ = false;
    noRowsSinceBreak_ = false;
}

// ---- basic rows

void TfmBasicRep::BasicRowBeforePrint(BandEvent &e, bool premium) {
    (void)e.spaceLeft();  // the page the row goes on is open, under its group's header
    rowStarted();
    Report &rep = e.report;
    const std::string pp = premium ? "PP" : "";
    const std::string ncYear = data_.interim ? text("NC_YEAR")
                                             : core::YearGroupToNcYear(ctx_.lookups.NcYears, text("YEAR_GRP"));
    RowSource &row = *e.data();
    const dbf::Value doa = row.value("DOA"), dol = row.value("DOL");
    const bool unknownArrival = doa.isBlank() || doa.asDate() < dbf::Date::fromYmd(1990, 12, 31);
    const std::string sen = senAbbreviation(ctx_.lookups, core::trimmed(text("SEN_STATUS")));
    rep.control("lblFullname" + pp).text = text("FULLNAME");
    rep.control("lblNcYear" + pp).text = ncYear;
    rep.control(premium ? "dbClassPP" : "lblClass").text = text("CLASS");
    rep.control("lblAdno" + pp).text = text("ADNO");
    rep.control("lblSex" + pp).text = text("SEX");
    rep.control("lblDob" + pp).text = dateText(row.value("DOB"));
    rep.control("lblSen" + pp).text = sen;
    rep.control("lblDoa" + pp).text = unknownArrival ? std::string("Unknown") : dateText(doa);
    rep.control("lblDol" + pp).text = dol.isBlank() ? std::string() : dateText(dol);
    rep.control("lblEthnicity" + pp).text = text("ETHNICITY");
    rep.control("lblFirstLang" + pp).text = text("FIRST_LANG");
    for (int i = 1; i <= 3; ++i) rep.control("lblPlascNeed" + std::to_string(i) + pp).text = text("PLASCNEED" + std::to_string(i));
    // The import's staging table names the degree of learning difficulty LEARNDIFF.
    rep.control("lblLearnDiff" + pp).text = data_.interim && text("LEARN_DIFF").empty() ? text("LEARNDIFF") : text("LEARN_DIFF");
    rep.control("lblOtherNeed1" + pp).text = text("OTHERNEED1");
    rep.control("lblOtherNeed2" + pp).text = text("OTHERNEED2");
    if (!premium) {
        rep.control("lblFsm").text = row.value("FSM").asLogical() ? "Yes" : "";
        rep.control("lblInCare").text = row.value("IN_CARE").asLogical() ? "Yes" : "";
        return;
    }
    rep.control("imgFsm").enabled = row.value("FSM").asLogical();
    rep.control("imgInCare").enabled = row.value("IN_CARE").asLogical();
    for (int i = 1; i <= 4; ++i) {
        const std::string k = std::to_string(i);
        rep.control("imgPupPrem" + k).enabled =
            (i < 4 || premiumTypes_ == 4) && row.value("PUPPREM" + k).asLogical();
    }
}

void TfmBasicRep::SchoolHeadingBeforePrint(BandEvent &e) {
    const std::string school = core::trimmed(text("SCHOOL_NUM"));
    if (school == lastSchoolNumber_) {
        e.printBand = false;
        return;
    }
    e.report.control("lblSchool").text = "DfE " + school;
    lastSchoolNumber_ = school;
}

// ---- the P-level layout

bool TfmBasicRep::pLvlRowPrints() {
    const std::string &n = r_.name;
    const bool t1 = r_.currentTargetsOn, t2 = r_.yearAheadTargetsOn;
    const bool stamp1 = !ctx_.targets.AutoTargets1Stamp.empty(), stamp2 = !ctx_.targets.AutoTargets2Stamp.empty();
    const bool findFlags = isOneOf(n, {"ClassList", "ExportReport", "UnverifiedTargets"}) ||
                           (n == "DataReport" && data_.yearTable == data_.dataSet);
    if (findFlags && data_.dataSet == &ctx_.dmPupilData.taMinus0) {
        if (t1 && stamp1) {
            autoFlags1_ = core::FindAutoTargetFlags(ctx_, 1);
            allTargets1Manual_ = core::AllTargetsManual(autoFlags1_);
        }
        if (t2 && stamp2) {
            autoFlags2_ = core::FindAutoTargetFlags(ctx_, 2);
            allTargets2Manual_ = core::AllTargetsManual(autoFlags2_);
        }
    }
    if (n == "UnverifiedTargets")
        return (t1 && stamp1 && !allTargets1Manual_) || (t2 && stamp2 && !allTargets2Manual_);
    const int kind = isOneOf(n, {"InvalidScores", "IncompleteScores"})    ? 0
                     : isOneOf(n, {"InvalidTargets", "IncompleteTargets"}) ? 1
                                                                           : 2;
    if (!isErrorListName(n)) return true;
    // The checks read the year table's record of the pupil.
    if (!pupilIn(data_.yearTable)) return false;
    if (isOneOf(n, {"InvalidScores", "InvalidTargets", "InvalidTargetsYearPlus2"}))
        return checks_.valid && !checks_.valid(kind);
    return checks_.complete && !checks_.complete(kind);
}

std::string TfmBasicRep::pLvlCell(int a) {
    const core::LevelTable &lv = ctx_.lookups.Levels;
    const std::string &n = r_.name;
    const std::string &rf = ctx_.aspects.AspectResultFields[a];
    const std::string t1f = ctx_.aspects.AspectTargetPrefixes[a] + "_T1";
    const std::string t2f = ctx_.aspects.AspectTargetPrefixes[a] + "_T2";
    const core::TableComponent *self = data_.dataSet;
    auto score = [&](int c) { return core::ScoreOfCode(lv, c); };
    if (isOneOf(n, {"ClassList", "UnverifiedTargets", "ExportReport", "RestoreReport", "BaselineResults",
                    "CurrentRankingReport"}))
        return core::LevelNameOfCode(lv, code(self, rf));
    if (n == "DataReport") return core::LevelNameOfCode(lv, code(pupilIn(data_.yearTable), rf));
    const int r = code(self, rf), t1 = code(self, t1f), t2 = code(self, t2f);
    if (n == "TargetProgressReport") {
        const std::string &k = r_.targetKind;
        if (k == "LastYearResultToThisYearTarget") return core::CodeProgressText(lv, code(pupilIn(data_.lastYear), rf), t1);
        if (k == "CurrentResultToThisYearTarget") return core::CodeProgressText(lv, r, t1);
        if (k == "ThisYearTargetToNextYearTarget") return core::CodeProgressText(lv, t1, t2);
        if (k == "CurrentResultToNextYearTarget") return core::CodeProgressText(lv, r, t2);
        return {};
    }
    if (isOneOf(n, {"NegativeMovement", "PositiveMovement", "NegativeTargetThisYear", "PositiveTargetThisYear"})) {
        const int last = code(pupilIn(data_.lastYear), rf);
        if (n == "NegativeMovement") return r < last ? core::CodeProgressText(lv, last, r) : std::string();
        if (n == "PositiveMovement") return score(r) >= score(last) + 3.0 ? core::CodeProgressText(lv, last, r) : std::string();
        if (n == "NegativeTargetThisYear") return t1 < last ? core::CodeProgressText(lv, last, t1) : std::string();
        return score(t1) >= score(last) + 3.0 ? core::CodeProgressText(lv, last, t1) : std::string();
    }
    if (n == "NegativeTargetYearPlus2") return t2 < t1 ? core::CodeProgressText(lv, t1, t2) : std::string();
    if (n == "PositiveTargetYearPlus2") return score(t2) >= score(t1) + 3.0 ? core::CodeProgressText(lv, t1, t2) : std::string();
    if (isErrorListName(n)) {
        const std::string &f = n.find("YearPlus2") != std::string::npos ? t2f : n.find("Targets") != std::string::npos ? t1f : rf;
        const core::TableComponent *year = pupilIn(data_.yearTable);
        if (!year) return {};
        if (n.rfind("Incomplete", 0) == 0) return code(year, f) == 0 ? "***" : "";
        const std::string stored = core::trimmed(displayText(year->field(f)));
        return checks_.validCode && !checks_.validCode(a, stored) ? stored : std::string();
    }
    if (n == "95thPercentileReport" || n == "5thPercentileReport") {
        const std::string key = core::SetBasisNeed(ctx_.analysis, ctx_.pupilSelection.BasisNeedChoice, *self) +
                                core::padRight(rf, 10) + core::padLeft(std::to_string(code(self, "YEAR_GRP")), 3);
        const auto row = percentiles_->find(key);
        if (!row) return {};
        const double s = score(r);
        if (n == "95thPercentileReport") return s > row->second ? core::LevelNameOfCode(lv, r) : std::string();
        return s < row->first ? core::LevelNameOfCode(lv, r) : std::string();
    }
    return {};
}

void TfmBasicRep::PLvlRowBeforePrint(BandEvent &e) {
    Report &rep = e.report;
    // A pupil that prints no row breaks no page and leaves the group's state alone.
    if (!pLvlRowPrints()) {
        e.printBand = false;
        return;
    }
    // The pupil's rows stay together.
    double need = e.band.height;
    Band &t1b = rep.band("PLvlRepTargetBand");
    Band &t2b = rep.band("PLvlRepTarget2Band");
    const bool t1 = r_.currentTargetsOn, t2 = r_.yearAheadTargetsOn;
    if (t1 && t1b.enabled) need += t1b.height;
    if (t2 && t2b.enabled) need += t2b.height;
    if ((t1 || t2) && need > e.spaceLeft()) e.newPage();
    (void)e.spaceLeft();

    const std::string &n = r_.name;
    const bool targetsPrinted = isOneOf(n, {"ClassList", "DataReport", "UnverifiedTargets"}) ||
                                (r_.exportTargets && isOneOf(n, {"ExportReport", "RestoreReport"}));
    rep.control("shpPLvlTop").enabled =
        (t1 || t2) && targetsPrinted && (newGroupStarted_ || noRowsSinceBreak_) && e.forPrinter();
    rowStarted();

    rep.control("lblFullnameP").text =
        data_.interim ? text("SURNAME") + ", " + text("FORENAME") : text("FULLNAME");
    rep.control("lblClassP").text = text("CLASS");
    rep.control("lblNcYearP").text =
        data_.interim ? text("NC_YEAR") : core::YearGroupToNcYear(ctx_.lookups.NcYears, text("YEAR_GRP"));
    rep.control("lblProvision").text = text("PROVISION").substr(0, 1);
    const char *needs[][2] = {{"lblLearnDiffP", "LEARN_DIFF"}, {"lblOtherNeed1P", "OTHERNEED1"}, {"lblOtherNeed2P", "OTHERNEED2"}};
    for (auto &nf : needs) {
        Control &c = rep.control(nf[0]);
        c.text = text(nf[1]);
        c.frame.bottom = n == "ClassList" && c.text.empty();
    }
    const auto &fields = ctx_.aspects.AspectResultFields;
    for (int a = 0; a < core::kAspectCount && a < static_cast<int>(fields.size()); ++a) {
        Control &c = rep.control("lbl" + fields[a]);
        c.text = pLvlCell(a);
        c.frame.bottom = n == "ClassList" && code(data_.dataSet, fields[a]) == 0;
    }
}

void TfmBasicRep::TargetRowBeforePrint(BandEvent &e, int kind) {
    const std::string &n = r_.name;
    const bool own = kind == 1 ? r_.currentTargetsOn : r_.yearAheadTargetsOn;
    const bool other = kind == 1 ? r_.yearAheadTargetsOn : r_.currentTargetsOn;
    const bool ownStamp = !(kind == 1 ? ctx_.targets.AutoTargets1Stamp : ctx_.targets.AutoTargets2Stamp).empty();
    const bool otherStamp = !(kind == 1 ? ctx_.targets.AutoTargets2Stamp : ctx_.targets.AutoTargets1Stamp).empty();
    const bool ownManual = kind == 1 ? allTargets1Manual_ : allTargets2Manual_;
    const bool otherManual = kind == 1 ? allTargets2Manual_ : allTargets1Manual_;
    const bool prints = (own && isOneOf(n, {"ClassList", "DataReport"})) ||
                        (n == "UnverifiedTargets" && ((own && ownStamp && !ownManual) ||
                                                      (r_.currentTargetsOn && r_.yearAheadTargetsOn && otherStamp && !otherManual))) ||
                        (own && r_.exportTargets && isOneOf(n, {"ExportReport", "RestoreReport"}));
    (void)other;
    e.printBand = prints;
    if (!prints) return;
    Report &rep = e.report;
    const core::TableComponent *from = n == "DataReport" ? pupilIn(data_.yearTable) : data_.dataSet;
    const core::PerAspect<bool> &flags = kind == 1 ? autoFlags1_ : autoFlags2_;
    const bool flagsApply = n != "DataReport" || data_.yearTable == data_.dataSet;
    const auto &prefixes = ctx_.aspects.AspectTargetPrefixes;
    const auto &fields = ctx_.aspects.AspectResultFields;
    const std::string suffix = kind == 1 ? "2" : "3";
    for (int a = 0; a < core::kAspectCount && a < static_cast<int>(fields.size()); ++a) {
        Control &c = rep.control("lbl" + fields[a] + suffix);
        const int t = code(from, prefixes[a] + (kind == 1 ? "_T1" : "_T2"));
        c.text = core::LevelNameOfCode(ctx_.lookups.Levels, t);
        c.color = kind == 1 ? kMaroon : kNavy;
        c.font.bold = c.font.underline = false;
        if (flags[a] && flagsApply) {
            if (n == "ExportReport") {
                c.text.clear();  // unverified targets are not exported
            } else {
                c.color = kRed;
                c.font.bold = c.font.underline = true;
            }
        }
        c.frame.bottom = n == "ClassList" && t == 0;
    }
    const bool printer = e.forPrinter();
    e.band.color = printer ? QColor(Qt::white) : QColor();
    rep.control(kind == 1 ? "shpTarget1Bottom" : "shpTarget2Bottom").enabled =
        printer && (kind == 2 || !r_.yearAheadTargetsOn);
}

// ---- the target analysis layouts

namespace {

// The aspects and headings of a subject group of the target analysis.
struct TargetColumns {
    int first = 0;
    std::vector<const char *> headings;
};
TargetColumns targetColumnsOf(std::string_view code) {
    if (code == "LL") return {0, {"Reading", "Writing", "Speaking", "Listening"}};
    if (code == "MA") return {4, {"Number", "Using", "Shape", "Data"}};
    if (code == "SCI") return {8, {"Sci enqry", "Life procs", "Materials", "Phys procs"}};
    if (code == "FOUND1") return {12, {"Art & design", "Citizenship", "Design & technology", "Geography", "History"}};
    if (code == "FOUND2") return {17, {"Computing", "Modern foreign lang", "Music", "Physical education"}};
    if (code == "OTHER") return {21, {"PSHE", "Religious education"}};
    if (code == "PS") return {23, {"Interacting", "Independent", "Attention"}};
    return {};
}

const char *const kSubjectHeadings[7] = {"Language and Literacy", "Mathematics", "Science", "Core subjects",
                                         "Foundation subjects", "Personal and Social Development", "Overall"};

constexpr double kTgtFixed = 140 + 40 + 28 + 3 * 22;

// count * 100 / total, rounded, "%"; empty when either is 0.
std::string percentText(int count, int total) {
    if (total <= 0 || count <= 0) return {};
    return core::fixedText(count * 100.0 / total, 0) + "%";
}

}  // namespace

void TfmBasicRep::buildTargetLayouts(double w) {
    Report &rep = *report_;
    Band &tch = rep.band("PLvlRepColumnHeader").addChild("TargetColumnHeader", 70);
    Band &sch = tch.addChild("SubjectColumnHeader", 70);
    sch.addChild("ColumnHeaderSpacerBand", 10);
    Band &td = rep.band("PLvlRepTarget2Band").addChild("TargetDetailBand", kRow);
    Band &sd = td.addChild("SubjectDetailBand", kRow);
    Band &tf = rep.groups()[1].footer->addChild("TargetGroupFooter", 62);
    Band &sf = tf.addChild("SubjectGroupFooter", 62);
    static const QImage tick = tickImage();

    auto fixedColumns = [&](Band &head, Band &detail, const std::string &s) {
        const double top = 70 - 16;
        Control &n = head.addText("lblName" + s, {0, top, 138, 14}, "Name");
        Control &c = head.addText("lblClassHdg" + s, {140, top, 38, 14}, "Class");
        Control &y = head.addText("lblNcYearHdg" + s, {180, top - 14, 26, 28}, "NC Year");
        y.wordWrap = true;
        for (Control *h : {&n, &c, &y}) h->font.bold = true;
        const char *needs[] = {"Learn diff", "Other need 1", "Other need 2"};
        for (int i = 0; i < 3; ++i) {
            Control &h = head.addText("lblNeedHdg" + s + std::to_string(i + 1), {208.0 + 22 * i, 2, 20, 66}, needs[i]);
            h.rotated = true;
            h.font.bold = true;
        }
        detail.addText(s == "T" ? "dbFullnameT" : "dbFullNameS", {0, 0, 138, kRow});
        detail.addText("lblClass" + s, {140, 0, 38, kRow});
        detail.addText("lblNcYear" + s, {180, 0, 26, kRow});
        const char *fields[] = {"LearnDiff", "OtherNeed1", "OtherNeed2"};
        for (int i = 0; i < 3; ++i) detail.addText("lbl" + std::string(fields[i]) + s, {208.0 + 22 * i, 0, 20, kRow}).font.pointSize = 6;
    };
    // One column of a layout: heading, three values and "Tgt met?", the tick or outcome, the footer's
    // three percentages.
    auto column = [&](Band &head, Band &detail, Band &foot, const std::string &k, const std::string &s, double x,
                      double cw) {
        const double sub = cw / 4;
        Control &h = head.addText((s == "T" ? "lblTgtSubjectCol" : "lblSubjectCol") + k + (s == "T" ? "" : "S"),
                                  {x, 2, cw - 4, 26});
        h.font.bold = true;
        h.wordWrap = true;
        h.alignment = HAlign::Center;
        head.addShape("shpHeadingLine" + s + k, {x, 30, cw - 4, 0}, ShapeKind::HorizontalLine);
        const std::string sfx = s == "T" ? "" : "S";
        const char *subs[] = {"lblActualYearMinus1Col", "lblTargetThisYearCol", "lblActualThisYearCol", "lblTargetMetCol"};
        for (int i = 0; i < 4; ++i) {
            Control &c = head.addText(subs[i] + k + sfx, {x + i * sub, 32, sub - 1, 36}, i == 3 ? "Tgt met?" : "");
            c.wordWrap = true;
            c.font.pointSize = 7;
            c.alignment = HAlign::Center;
        }
        const char *values[] = {"lblActualMinus1Col", "lblTargetCol", "lblActualCol"};
        for (int i = 0; i < 3; ++i) {
            Control &c = detail.addText(values[i] + k + sfx, {x + i * sub, 0, sub - 1, kRow});
            c.alignment = HAlign::Center;
            c.font.pointSize = 6;
        }
        detail.addImage("imgTickCol" + k + sfx, {x + 3 * sub + 4, 1, 12, 12}, tick);
        Control &o = detail.addText("lblOutcomeCol" + k + sfx, {x + 3 * sub, 0, sub - 1, kRow});
        o.alignment = HAlign::Center;
        o.font.pointSize = 6;
        detail.addShape("shpColumnLine" + s + k, {x + cw - 3, 0, 0, kRow}, ShapeKind::VerticalLine);
        const char *pct[] = {"lblPctAchievingCol", "lblPctExceedingCol", "lblPctNotMeetingCol"};
        const char *cap[] = {"Achieving target:", "Exceeding target:", "Not meeting target:"};
        foot.addShape("shpFooterLine" + s + k, {x, 20, cw - 4, 0}, ShapeKind::HorizontalLine);
        for (int i = 0; i < 3; ++i) {
            const double y = 22 + 13.0 * i;
            Control &c = foot.addText("lblCaption" + std::string(pct[i] + 3) + k + sfx, {x, y, cw * 0.7, 13}, cap[i]);
            c.font.pointSize = 7;
            Control &p = foot.addText(pct[i] + k + sfx, {x + cw * 0.7, y, cw * 0.3 - 4, 13});
            p.alignment = HAlign::Right;
            p.font.pointSize = 7;
        }
    };
    fixedColumns(tch, td, "T");
    fixedColumns(sch, sd, "S");
    Control &tft = tf.addText("lblTargetGroupFooter", {0, 4, w, 15});
    tft.font.bold = true;
    Control &sft = sf.addText("lblSubjectGroupFooter", {0, 4, w, 15});
    sft.font.bold = true;
    const double tcw = (w - kTgtFixed) / 5;
    for (int k = 1; k <= 5; ++k)
        column(tch, td, tf, std::to_string(k), "T", kTgtFixed + (k - 1) * tcw, tcw);
    const double scw = (w - kTgtFixed) / 7;
    for (int k = 1; k <= 7; ++k)
        column(sch, sd, sf, std::to_string(k), "S", kTgtFixed + (k - 1) * scw, scw);
    // The heading labels of columns 5 and 6 carry each other's names.
    rep.control("lblSubjectCol5S").text = kSubjectHeadings[5];
    rep.control("lblSubjectCol6S").text = kSubjectHeadings[4];
    for (int k : {1, 2, 3, 4, 7}) rep.control("lblSubjectCol" + std::to_string(k) + "S").text = kSubjectHeadings[k - 1];
    // Column 5's label prints above column 6 and the other way round.
    std::swap(rep.control("lblSubjectCol5S").rect, rep.control("lblSubjectCol6S").rect);

    td.beforePrint = [this](BandEvent &e) { TargetDetailBeforePrint(e); };
    sd.beforePrint = [this](BandEvent &e) { SubjectDetailBeforePrint(e); };
    tf.beforePrint = [this](BandEvent &e) { SummaryBeforePrint(e, false); };
    sf.beforePrint = [this](BandEvent &e) { SummaryBeforePrint(e, true); };
}

void TfmBasicRep::setUpTargetColumns() {
    Report &rep = *report_;
    const std::string &last = r_.previousYear, &now = r_.effectiveYear;
    if (r_.name == "TargetReport") {
        const TargetColumns cols = targetColumnsOf(r_.parameter);
        for (int k = 1; k <= 5; ++k) {
            const std::string n = std::to_string(k);
            const bool on = k <= static_cast<int>(cols.headings.size());
            rep.control("lblTgtSubjectCol" + n).text = on ? cols.headings[k - 1] : "";
            rep.control("lblActualYearMinus1Col" + n).text = " Actual " + last;
            rep.control("lblTargetThisYearCol" + n).text = " Target " + now;
            rep.control("lblActualThisYearCol" + n).text = " Actual " + now;
            for (Band *b : {&rep.band("TargetColumnHeader"), &rep.band("TargetDetailBand"), &rep.band("TargetGroupFooter")})
                for (const auto &c : b->controls()) {
                    const std::string cn = c->name();
                    const bool ofColumn = cn.size() > n.size() && cn.compare(cn.size() - n.size(), n.size(), n) == 0 &&
                                          cn.find("Col") != std::string::npos;
                    const bool line = cn == "shpHeadingLineT" + n || cn == "shpColumnLineT" + n || cn == "shpFooterLineT" + n;
                    if (ofColumn || line) c->enabled = on;
                }
        }
    } else {
        for (int k = 1; k <= 7; ++k) {
            const std::string n = std::to_string(k);
            rep.control("lblActualYearMinus1Col" + n + "S").text = "Actual " + last;
            rep.control("lblTargetThisYearCol" + n + "S").text = "Target " + now;
            rep.control("lblActualThisYearCol" + n + "S").text = "Actual " + now;
        }
    }
}

void TfmBasicRep::TargetDetailBeforePrint(BandEvent &e) {
    (void)e.spaceLeft();
    rowStarted();
    Report &rep = e.report;
    const core::LevelTable &lv = ctx_.lookups.Levels;
    rep.control("dbFullnameT").text = text("FULLNAME");
    rep.control("lblClassT").text = text("CLASS");
    rep.control("lblNcYearT").text =
        data_.interim ? text("NC_YEAR") : core::YearGroupToNcYear(ctx_.lookups.NcYears, text("YEAR_GRP"));
    rep.control("lblLearnDiffT").text = text("LEARN_DIFF");
    rep.control("lblOtherNeed1T").text = text("OTHERNEED1");
    rep.control("lblOtherNeed2T").text = text("OTHERNEED2");
    const TargetColumns cols = targetColumnsOf(r_.parameter);
    const core::TableComponent *self = data_.dataSet;
    const core::TableComponent *last = pupilIn(data_.lastYear);
    for (std::size_t k = 0; k < cols.headings.size(); ++k) {
        const int a = cols.first + static_cast<int>(k);
        const std::string n = std::to_string(k + 1);
        const int r = code(self, ctx_.aspects.AspectResultFields[a]);
        const int t1 = code(self, ctx_.aspects.AspectTargetPrefixes[a] + "_T1");
        const int r0 = code(last, ctx_.aspects.AspectResultFields[a]);
        rep.control("lblActualMinus1Col" + n).text = core::LevelNameOfCode(lv, r0);
        rep.control("lblTargetCol" + n).text = core::LevelNameOfCode(lv, t1);
        rep.control("lblActualCol" + n).text = core::LevelNameOfCode(lv, r);
        Control &tickImg = rep.control("imgTickCol" + n);
        Control &outcome = rep.control("lblOutcomeCol" + n);
        tickImg.enabled = false;
        outcome.text.clear();
        if (r == 0 || t1 == 0) continue;
        const double rs = core::ScoreOfCode(lv, r), ts = core::ScoreOfCode(lv, t1);
        // A result scoring the same as its target achieves it, whichever code it has.
        if (r == t1 || std::abs(rs - ts) < 0.005) {
            tickImg.enabled = true;
            ++counts_.achieving[k];
        } else if (ts > rs) {
            outcome.text = core::CodeProgressText(lv, t1, r);
            outcome.color = kRed;
            ++counts_.notMeeting[k];
        } else {
            outcome.text = core::CodeProgressText(lv, t1, r);
            outcome.color = kGreen;
            ++counts_.exceeding[k];
        }
    }
}

void TfmBasicRep::SubjectDetailBeforePrint(BandEvent &e) {
    (void)e.spaceLeft();
    rowStarted();
    Report &rep = e.report;
    const core::LevelTable &lv = ctx_.lookups.Levels;
    rep.control("dbFullNameS").text = text("FULLNAME");
    rep.control("lblClassS").text = text("CLASS");
    rep.control("lblNcYearS").text =
        data_.currentYearTable ? core::YearGroupToNcYear(ctx_.lookups.NcYears, text("YEAR_GRP")) : text("NC_YEAR");
    rep.control("lblLearnDiffS").text = text("LEARN_DIFF");
    rep.control("lblOtherNeed1S").text = text("OTHERNEED1");
    rep.control("lblOtherNeed2S").text = text("OTHERNEED2");
    const core::TableComponent *self = data_.dataSet;
    const core::TableComponent *last = pupilIn(data_.lastYear);
    const auto &groups = ctx_.lookups.SubjectGroupCodes;
    for (int k = 0; k < 7; ++k) {
        const std::string n = std::to_string(k + 1);
        const std::string group = k < static_cast<int>(groups.size()) ? groups[k] : std::string();
        const char *scale = k == 5 ? "PS" : "NC";
        using K = core::AspectValueKind;
        auto average = [&](const core::TableComponent *t, K kind) {
            return t ? core::AverageAspectScore(lv, ctx_.lookups.Subjects, *t, kind, group) : core::AspectScoreSum{};
        };
        const core::AspectScoreSum a0 = average(last, K::Result), t = average(self, K::CurrentTarget),
                                   a = average(self, K::Result);
        rep.control("lblActualMinus1Col" + n + "S").text = core::ScoreToLevelText(lv, scale, a0.average);
        rep.control("lblTargetCol" + n + "S").text = core::ScoreToLevelText(lv, scale, t.average);
        rep.control("lblActualCol" + n + "S").text = core::ScoreToLevelText(lv, scale, a.average);
        Control &tickImg = rep.control("imgTickCol" + n + "S");
        Control &outcome = rep.control("lblOutcomeCol" + n + "S");
        tickImg.enabled = false;
        outcome.text.clear();
        if (a.count == 0 || t.average == 0) continue;
        if (std::abs(a.average - t.average) < 0.01) {
            tickImg.enabled = true;
            ++counts_.achieving[k];
        } else {
            outcome.text = core::FormatProgress(t.average, a.average);
            outcome.color = a.average > t.average ? kGreen : kRed;
            ++(a.average > t.average ? counts_.exceeding : counts_.notMeeting)[k];
        }
    }
}

void TfmBasicRep::SummaryBeforePrint(BandEvent &e, bool subjects) {
    if (r_.name != (subjects ? "SubjectTargetReport" : "TargetReport")) {
        e.printBand = false;
        return;
    }
    Report &rep = e.report;
    rep.control(subjects ? "lblSubjectGroupFooter" : "lblTargetGroupFooter").text =
        r_.groupField.empty() ? std::string("Summary:") : "Summary for " + groupHeading() + ":";
    const std::string sfx = subjects ? "S" : "";
    for (int k = 0; k < (subjects ? 7 : 5); ++k) {
        const std::string n = std::to_string(k + 1);
        const int total = counts_.achieving[k] + counts_.exceeding[k] + counts_.notMeeting[k];
        rep.control("lblPctAchievingCol" + n + sfx).text = percentText(counts_.achieving[k], total);
        rep.control("lblPctExceedingCol" + n + sfx).text = percentText(counts_.exceeding[k], total);
        rep.control("lblPctNotMeetingCol" + n + sfx).text = percentText(counts_.notMeeting[k], total);
    }
}

}  // namespace tarlo::reports
