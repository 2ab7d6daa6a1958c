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
#include "reports/common/TableReport.h"
#include "reports/defs/BasicRepTables.h"
#include "reports/defs/YearTableRows.h"

namespace tarlo::reports {

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

constexpr double kRow = 14;

bool isOneOf(std::string_view v, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (v == n) return true;
    return false;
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

// The rotated headings of the P-level layout's aspect columns.
const char *const kAspectHeadings[core::kAspectCount] = {
    "Reading",  "Writing",     "Speaking",    "Listening",     "Number",    "Using",   "Shape",
    "Handling data", "Sci enquiry", "Life procs", "Materials", "Phys proc", "Art & design", "Citizenship",
    "Design & tech", "Geography", "History", "Computing", "MFL", "Music", "PE",
    "PSHE", "RE", "Interacting", "Independent", "Attention"};

}  // namespace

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
    if (r_.name == "BasicRep") {
        buildBasicDataTable();
        return;
    }
    if (isPLevelName(r_.name)) {
        buildPLevelTable();
        return;
    }
    report_ = std::make_unique<Report>();
    Report &rep = *report_;
    rep.title = "Basic pupil data report";
    rep.page.landscape = true;
    rep.page.pageHeaderOnFirstPage = true;
    rep.page.pageFooterOnLastPage = true;
    rep.page.printIfEmpty = true;
    if (data_.dataSet) rep.setRowSource(std::make_unique<YearTableRows>(*data_.dataSet));
    const double w = rep.page.bodyWidthUnits();
    buildHeaders(w);
    buildGroups(w);
    buildTargetLayouts(w);
    buildFooter(w);
    keepCellsInColumns();
    rep.beforePrint = [this](ReportEvent &) {
        newGroupStarted_ = true;
        noRowsSinceBreak_ = true;
        groupPageNumber_ = 1;
        counts_ = {};
        return true;
    };
    FormCreate();
}

TfmBasicRep::~TfmBasicRep() = default;

Report &TfmBasicRep::report() { return tableForm_ ? tableForm_->report() : *report_; }

const table::ReportTable *TfmBasicRep::table() const { return tableForm_ ? &tableForm_->table() : nullptr; }

TableReportOptions TfmBasicRep::tableOptions(const std::vector<BasicRepPupil> &pupils) {
    title_ = basicRepTitle(r_);
    // Each group's heading: its title and introduction name the pupils of the group's sex.
    auto headingOf = [r = r_, title = title_, system = ctx_.years.FullSystemTitle](const std::string &sex,
                                                                                  const std::string &groupName) {
        const BasicRepHeading h = basicRepHeading(r, title, basicRepGroupPhrase(r, sex));
        ReportHeading out;
        out.systemTitle = system;
        out.title = h.title.value_or(title.title);
        out.continuationTitle = out.title + " (continued)";
        out.scope = groupName;
        out.continuationScope = groupName.empty() ? std::string() : groupName + " (continued)";
        out.intro = basicRepIntroMemo(h.lines);
        return out;
    };
    const std::string firstSex = pupils.empty() ? std::string() : pupils.front().sex;
    TableReportOptions o;
    // The error lists name what they found under the title.
    o.heading = headingOf(firstSex, basicRepGroupName(r_, firstSex, {}));
    o.footer = footerContextFrom(ctx_.user, ctx_.installation, ctx_.years);
    o.clock = clock_;
    o.landscape = true;
    o.printIfEmpty = true;
    o.fitToWidth = false;
    o.metrics.pointSize = 8;
    o.metrics.rowHeight = 15;
    o.metrics.headingRule = true;
    if (basicRepPagesPerGroup(r_)) {
        std::map<std::string, std::pair<std::string, std::string>> groups;  // key: sex, group name
        for (const BasicRepPupil &p : pupils)
            groups.emplace(basicRepPageKey(r_, p),
                           std::make_pair(p.sex, basicRepGroupName(r_, p.sex, r_.pageBreakPerGroup ? p.groupHeading : "")));
        o.groupHeadings = true;
        o.groupHeading = [headingOf, groups](const table::TableRow &header) {
            const auto it = header.groupKeys.empty() ? groups.end() : groups.find(header.groupKeys.front());
            return it == groups.end() ? headingOf({}, header.caption) : headingOf(it->second.first, it->second.second);
        };
    }
    return o;
}

void TfmBasicRep::layOutTable(std::shared_ptr<table::ReportTable> table, TableReportOptions options) {
    table->title = title_.title;
    tableForm_ = std::make_unique<TableReport>(std::move(table), std::move(options));
    Report &rep = tableForm_->report();
    rep.title = title_.title;
    // An LA's export to its head office or an anonymised one names no school.
    if ((r_.laModule && r_.context == "ExportHq") || r_.context == "ExportAnon")
        if (Control *school = rep.findControl("qrlblFooterSchoolInfo")) school->text.clear();
}

void TfmBasicRep::buildBasicDataTable() {
    const bool importPreview = isOneOf(r_.parameter, {"SimsData", "XmlData"});
    BasicDataLayout layout;
    if (data_.currentYearTable && !data_.interim)
        layout.premiumTypes = std::min(4, static_cast<int>(ctx_.lookups.PupilPremiumTypes.size()));
    layout.needs = !importPreview || layout.premiumTypes > 0;
    // Data from the school's information system in italics.
    layout.italics = (r_.misSims || r_.misCtf) && !importPreview;
    layout.classInItalics = layout.italics && r_.misSims;
    const std::vector<BasicRepPupil> pupils = readBasicRepPupils(ctx_, r_, data_);
    std::vector<BasicDataColumn> columns;
    auto table = std::make_shared<table::ReportTable>(basicDataTable(r_, pupils, layout, &columns));
    TableReportOptions o = tableOptions(pupils);
    const auto upright = [](BasicDataColumn c) {
        return c == bdName || c == bdNcYear || c == bdClass || c == bdAdno || c == bdSex || c == bdDob || c == bdDoa ||
               c == bdDol;
    };
    // The premium layout's narrow columns of codes and ticks have their headings on their side.
    const bool premium = layout.premiumTypes > 0;
    o.metrics.headingHeight = premium ? 110 : 40;
    for (BasicDataColumn c : columns)
        o.columnLooks.push_back({.rotatedHeading = premium && !upright(c),
                                 .italicHeading = layout.italics && (c != bdClass || layout.classInItalics)});
    layOutTable(std::move(table), std::move(o));
}

void TfmBasicRep::buildPLevelTable() {
    const core::LevelTable &lv = ctx_.lookups.Levels;
    PLevelLayout layout;
    layout.levelName = [&lv](int code) { return core::LevelNameOfCode(lv, code); };
    layout.score = [&lv](int code) { return core::ScoreOfCode(lv, code); };
    const std::size_t aspects = std::min<std::size_t>(core::kAspectCount, ctx_.aspects.AspectResultFields.size());
    layout.aspectHeadings.assign(kAspectHeadings, kAspectHeadings + aspects);
    layout.autoTargets1 = !ctx_.targets.AutoTargets1Stamp.empty();
    layout.autoTargets2 = !ctx_.targets.AutoTargets2Stamp.empty();
    // Data from the school's information system in italics.
    layout.italics = r_.misSims || r_.misCtf;
    layout.classInItalics = r_.misSims;
    const std::vector<BasicRepPupil> pupils = readBasicRepPupils(ctx_, r_, data_, checks_);
    auto kept = std::make_shared<std::vector<std::size_t>>();
    auto table = std::make_shared<table::ReportTable>(pLevelTable(r_, pupils, layout, kept.get()));
    TableReportOptions o = tableOptions(pupils);
    o.metrics.headingHeight = 80;
    o.metrics.pointSize = 7.5;
    o.metrics.rowHeight = 14;
    o.metrics.cellGap = 2;
    o.rowsKeptTogether = [kept](std::size_t row) { return row < kept->size() ? (*kept)[row] : std::size_t(1); };
    // Under the recording sheets' empty cells a line to write on.
    const bool lines = r_.name == "ClassList";
    for (std::size_t c = 0; c < table->columns.size(); ++c)
        o.columnLooks.push_back({.rotatedHeading = c >= plProvision,
                                 .italicHeading = layout.italics && (c == plName || c == plNcYear || c == plProvision ||
                                                                     (c == plClass && layout.classInItalics)),
                                 .lineUnderEmptyCells = lines && c >= plLearnDiff});
    layOutTable(std::move(table), std::move(o));
}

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

    // Data from the school's information system in italics.
    if (r_.misSims || r_.misCtf) {
        for (const char *c : {"lblNameT", "lblNcYearHdgT", "dbFullnameT", "lblNcYearT", "lblNameS", "lblNcYearHdgS",
                              "dbFullNameS", "lblNcYearS"})
            rep.control(c).font.italic = true;
        if (r_.misSims)
            for (const char *c : {"lblClassHdgT", "lblClassT", "lblClassHdgS", "lblClassS"}) rep.control(c).font.italic = true;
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
    // The two layouts' headings and rows, the one of the report's name enabled.
    Band &tch = rep.columnHeader("ColumnHeaderBand1", 0).addChild("TargetColumnHeader", 70);
    Band &sch = tch.addChild("SubjectColumnHeader", 70);
    sch.addChild("ColumnHeaderSpacerBand", 10);
    Band &td = rep.detail("DetailBand1", 0).addChild("TargetDetailBand", kRow);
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
