/*
 * Turns a request for one of the basic group reports into a finished TableReport. A dispatcher
 * call becomes a request in basicRepRequestFrom, and basicRepDataFor picks the tables it reads.
 * The constructor then chooses one of three builders by the request's name. Each builder describes
 * a layout, reads the pupils, makes the table, takes the common options from tableOptions and
 * hands both to layOutTable. The order matters because tableOptions sets title_, which layOutTable
 * reads.
 */
#include "reports/defs/TfmBasicRep.h"

#include <algorithm>
#include <map>

#include "core/base/Year.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/Subjects.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "reports/common/TableReport.h"
#include "reports/defs/BasicRepTables.h"

namespace tarlo::reports {

namespace {

bool isOneOf(std::string_view v, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (v == n) return true;
    return false;
}

// The rotated headings of the P-level layout's aspect columns.
const char *const kAspectHeadings[core::kAspectCount] = {
    "Reading",  "Writing",     "Speaking",    "Listening",     "Number",    "Using",   "Shape",
    "Handling data", "Sci enquiry", "Life procs", "Materials", "Phys proc", "Art & design", "Citizenship",
    "Design & tech", "Geography", "History", "Computing", "MFL", "Music", "PE",
    "PSHE", "RE", "Interacting", "Independent", "Attention"};

}  // namespace

// The name and parameter have to be final before this runs, since the ranking subject is worked
// out from them at the end. The group's progressKind is not taken over here; basicRepRequestFrom
// puts it into targetKind itself, so a caller that fills a request directly sets targetKind on its
// own.
void fillBasicRepRequest(const BasicRepParts &parts, const GroupReportRequest &group, BasicRepRequest &r) {
    r.reportFilterText = group.filterText;
    r.includesUnselected = group.includesUnselected;
    r.groupBySex = group.groupBySex;
    r.groupField = group.groupField;
    r.pageBreakPerGroup = group.pageBreakPerGroup;
    r.basisNeed = group.basisNeed;
    const auto &y = parts.years;
    r.effectiveYear = core::Year(y.EffectiveYear);
    r.systemYear = core::Year(y.SystemYear);
    r.currentTargetsOn = parts.targets.CurrentTargetsOn;
    r.yearAheadTargetsOn = parts.targets.YearAheadTargetsOn;
    r.exportTargets = parts.settings.ExportTargetsSetting;
    r.misSims = parts.settings.MisSims;
    r.misCtf = parts.settings.MisCtf;
    r.laModule = parts.installation.LaModule;
    r.anonymisedReturnExported = parts.settings.AnonExportDone;
    r.helpLine = parts.settings.SupportHelpLine;
    r.helpTech = parts.settings.SupportHelpTech;
    r.helpOper = parts.settings.SupportHelpOper;
    // Only this exact name gets a subject name, looked up from the subject code that the parameter
    // carries.
    if (r.name == "CurrentRankingReport")
        r.rankingSubjectName = core::SubjectCodeToName(parts.lookups.Subjects, r.parameter);
}

BasicRepRequest basicRepRequestFrom(const BasicRepParts &parts, const BasicReportRequest &call) {
    BasicRepRequest r;
    // The prefix names ("DataReportForYear") print as their family's report.
    r.name = call.row == 5 ? "DataReport" : call.row == 15 ? "TargetProgressReport" : call.name;
    // This has to come before fillBasicRepRequest, which tests for the new name. Left as
    // "RankingReport", the request would get no subject name.
    if (r.name == "RankingReport") r.name = "CurrentRankingReport";
    r.parameter = call.parameter;
    // An empty context becomes "Report", which matches none of the special contexts tested later
    // ("LeaImport", "ExportHq", "ExportAnon"), so the report takes the ordinary path.
    r.context = call.context.empty() ? "Report" : call.context;
    r.dataYear = core::Year(call.dataYear);
    r.targetKind = call.group.progressKind;
    fillBasicRepRequest(parts, call.group, r);
    return r;
}

// The result points into the modules held by `parts` and owns nothing, so those modules must
// outlive the report made from it. The context is tested before the name: an "LeaImport" request
// reads the returns' table even when its parameter is one of the import previews.
BasicRepData basicRepDataFor(const BasicRepParts &parts, const BasicRepRequest &r,
                             const std::string &yearTableComponent) {
    BasicRepData d;
    core::TdmPupilData &pd = parts.pupilData;
    if (r.context == "LeaImport") {
        d.dataSet = &parts.returns.taMinus0;
        // With this off, buildBasicDataTable sets no pupil premium types, as it does for the
        // interim table below.
        d.currentYearTable = false;
    } else if (r.name == "BasicRep" && isOneOf(r.parameter, {"SimsData", "XmlData", "CSVData"})) {
        d.dataSet = &parts.import.taInterim;
        d.interim = true;
        d.currentYearTable = false;
    } else {
        d.dataSet = &pd.taMinus0;
    }
    // The year table is the data set itself unless another component is named. "taMinus0" counts
    // as no name, so an interim or returns data set is not replaced by the pupil data's table of
    // that name.
    d.yearTable = d.dataSet;
    if (!yearTableComponent.empty() && yearTableComponent != "taMinus0") {
        core::TableComponent &t =
            r.context == "LeaImport" ? parts.returns.component(yearTableComponent) : pd.component(yearTableComponent);
        d.yearTable = &t;
    }
    // Last year's table is set only when a history year exists, and not for interim data. It comes
    // from the pupil data even when the data set belongs to the returns.
    if (parts.years.HistoryYearCount > 0 && !d.interim) d.lastYear = &pd.taMinus(1);
    return d;
}

TfmBasicRep::TfmBasicRep(const BasicRepParts &parts, BasicRepRequest request, BasicRepData data, BasicRepChecks checks,
                         FooterClock clock)
    : parts_(parts), r_(std::move(request)), data_(data), checks_(std::move(checks)), clock_(std::move(clock)) {
    // A caller that did not open the year table (a follow-up of an import) gets it opened for the
    // report's life.
    if (data_.dataSet && !data_.dataSet->isOpen()) opened_ = std::make_shared<core::OpenedTable>(*data_.dataSet);
    // The table must be open by now because the builders read the pupils at once. The names are
    // compared exactly, and a name not listed here, "ClassList" for instance, gets the P-level
    // layout.
    if (r_.name == "BasicRep")
        buildBasicDataTable();
    else if (r_.name == "TargetReport" || r_.name == "SubjectTargetReport")
        buildTargetTable();
    else
        buildPLevelTable();
}

// Defined here because the header only declares TableReport, and form_ needs the whole type to
// delete it. Members go in reverse order, so the form is destroyed before opened_ lets go of the
// data set.
TfmBasicRep::~TfmBasicRep() = default;

// form_ is set once construction is done, since each of the three builders ends in layOutTable.
Report &TfmBasicRep::report() { return form_->report(); }

const table::ReportTable &TfmBasicRep::table() const { return form_->table(); }

// Collects the options the three layouts share; the builders then adjust the metrics and add the
// column looks. It also sets title_, so it has to run before layOutTable.
TableReportOptions TfmBasicRep::tableOptions(const std::vector<BasicRepPupil> &pupils) {
    title_ = basicRepTitle(r_);
    // Each group's heading: its title and introduction name the pupils of the group's sex.
    auto headingOf = [r = r_, title = title_, system = parts_.years.fullSystemTitle()](const std::string &sex,
                                                                                       const std::string &groupName) {
        // The lambda works on its own copies of the request, title and system title, because it is
        // stored in the options and called after this function has returned.
        const BasicRepHeading h = basicRepHeading(r, title, basicRepGroupPhrase(r, sex));
        ReportHeading out;
        out.systemTitle = system;
        // A heading with a title of its own replaces the report's title; otherwise the common one
        // stands.
        out.title = h.title.value_or(title.title);
        out.continuationTitle = out.title + " (continued)";
        out.scope = groupName;
        // Without a group name the continuation stays empty too, so that no page shows a bare
        // "(continued)".
        out.continuationScope = groupName.empty() ? std::string() : groupName + " (continued)";
        out.intro = basicRepIntroMemo(h.lines);
        return out;
    };
    // The heading outside the groups is worded for the first pupil's sex. With no pupils the sex
    // is empty.
    const std::string firstSex = pupils.empty() ? std::string() : pupils.front().sex;
    TableReportOptions o;
    // The error lists name what they found under the title.
    o.heading = headingOf(firstSex, basicRepGroupName(r_, firstSex, {}));
    o.footer = footerContextFrom(parts_.user, parts_.installation, parts_.years);
    o.clock = clock_;
    o.landscape = true;
    o.printIfEmpty = true;
    o.fitToWidth = false;
    o.metrics.pointSize = 8;
    o.metrics.rowHeight = 15;
    o.metrics.headingRule = true;
    if (basicRepPagesPerGroup(r_)) {
        // One entry per page group. emplace keeps the first pupil met for a key and ignores later
        // ones, so pupils sharing a key must agree on sex and group name.
        std::map<std::string, std::pair<std::string, std::string>> groups;  // key: sex, group name
        for (const BasicRepPupil &p : pupils)
            groups.emplace(basicRepPageKey(r_, p),
                           std::make_pair(p.sex, basicRepGroupName(r_, p.sex, r_.pageBreakPerGroup ? p.groupHeading : "")));
        o.groupHeadings = true;
        o.groupHeading = [headingOf, groups](const table::TableRow &header) {
            // The table's first group key must be the one basicRepPageKey gives, or the lookup
            // misses. A missing or unknown key falls back to the row's own caption, with no sex in
            // the wording.
            const auto it = header.groupKeys.empty() ? groups.end() : groups.find(header.groupKeys.front());
            return it == groups.end() ? headingOf({}, header.caption) : headingOf(it->second.first, it->second.second);
        };
    }
    return o;
}

void TfmBasicRep::layOutTable(std::shared_ptr<table::ReportTable> table, TableReportOptions options) {
    // The title is set while the table is still held here; the next line moves it into the form.
    table->title = title_.title;
    form_ = std::make_unique<TableReport>(std::move(table), std::move(options));
    Report &rep = form_->report();
    rep.title = title_.title;
    // An LA's export to its head office or an anonymised one names no school.
    if ((r_.laModule && r_.context == "ExportHq") || r_.context == "ExportAnon")
        if (Control *school = rep.findControl("qrlblFooterSchoolInfo")) school->text.clear();
}

void TfmBasicRep::buildBasicDataTable() {
    // "CSVData" is not counted as a preview here, although basicRepDataFor reads it from the same
    // interim table. It therefore keeps the needs columns and may have italics.
    const bool importPreview = isOneOf(r_.parameter, {"SimsData", "XmlData"});
    BasicDataLayout layout;
    // At most four premium types get columns: six in the lookup list give 4, two give 2.
    if (data_.currentYearTable && !data_.interim)
        layout.premiumTypes = std::min(4, static_cast<int>(parts_.lookups.PupilPremiumTypes.size()));
    layout.needs = !importPreview || layout.premiumTypes > 0;
    // Data from the school's information system in italics.
    layout.italics = (r_.misSims || r_.misCtf) && !importPreview;
    // When only misCtf is set the other columns are italic but the class stays upright.
    layout.classInItalics = layout.italics && r_.misSims;
    const std::vector<BasicRepPupil> pupils = readBasicRepPupils(parts_, r_, data_);
    std::vector<BasicDataColumn> columns;
    // basicDataTable also reports which columns it made, in order. The looks below are built from
    // that list, so each one lands on its own column.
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
    const core::LevelTable &lv = parts_.lookups.Levels;
    PLevelLayout layout;
    layout.levelName = [&lv](int code) { return core::LevelNameOfCode(lv, code); };
    layout.score = [&lv](int code) { return core::ScoreOfCode(lv, code); };
    // The smaller count keeps the copy inside the heading array and gives no heading without a
    // result field: with 20 fields the first 20 headings are used.
    const std::size_t aspects = std::min<std::size_t>(core::kAspectCount, parts_.aspects.AspectResultFields.size());
    layout.aspectHeadings.assign(kAspectHeadings, kAspectHeadings + aspects);
    layout.autoTargets1 = !parts_.targets.AutoTargets1Stamp.empty();
    layout.autoTargets2 = !parts_.targets.AutoTargets2Stamp.empty();
    // Data from the school's information system in italics.
    layout.italics = r_.misSims || r_.misCtf;
    layout.classInItalics = r_.misSims;
    const std::vector<BasicRepPupil> pupils = readBasicRepPupils(parts_, r_, data_, checks_);
    // Shared with the options' lambda, which is called after this function has returned.
    // pLevelTable fills it with the number of rows to keep together from each row, and a row
    // beyond its end counts as 1.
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
    // The column constants are positions in the table, so one look is pushed for each column in
    // table order. Inserting a column without moving the constants would shift the looks.
    for (std::size_t c = 0; c < table->columns.size(); ++c)
        o.columnLooks.push_back({.rotatedHeading = c >= plProvision,
                                 .italicHeading = layout.italics && (c == plName || c == plNcYear || c == plProvision ||
                                                                     (c == plClass && layout.classInItalics)),
                                 .lineUnderEmptyCells = lines && c >= plLearnDiff});
    layOutTable(std::move(table), std::move(o));
}

void TfmBasicRep::buildTargetTable() {
    const core::LevelTable &lv = parts_.lookups.Levels;
    TargetLayout layout;
    layout.levelName = [&lv](int code) { return core::LevelNameOfCode(lv, code); };
    layout.score = [&lv](int code) { return core::ScoreOfCode(lv, code); };
    layout.levelOfScore = [&lv](const std::string &scale, double score) { return core::ScoreToLevelText(lv, scale, score); };
    // The subject columns are sized for a landscape body, which has to agree with the landscape
    // option set in tableOptions.
    PageSetup page;
    page.landscape = true;
    layout.width = page.bodyWidthUnits();
    // Data from the school's information system in italics.
    layout.italics = r_.misSims || r_.misCtf;
    layout.classInItalics = r_.misSims;
    const std::vector<BasicRepPupil> pupils = readBasicRepPupils(parts_, r_, data_);
    std::vector<std::string> subjects;
    auto table = std::make_shared<table::ReportTable>(targetTable(r_, pupils, layout, &subjects));
    TableReportOptions o = tableOptions(pupils);
    o.metrics.headingHeight = 70;
    o.metrics.pointSize = 7;
    o.metrics.rowHeight = 14;
    o.metrics.cellGap = 2;
    o.metrics.totalRule = false;
    for (std::size_t c = 0; c < table->columns.size(); ++c) {
        ColumnLook look;
        look.rotatedHeading = c >= tgLearnDiff && c < tgFirstSubject;
        look.italicHeading = layout.italics && (c == tgName || c == tgNcYear || (c == tgClass && layout.classInItalics));
        // Each subject takes kTargetSubColumns columns side by side, and the first of them carries
        // the name over the whole block. Offset 0 from tgFirstSubject gets subjects[0] and offset
        // kTargetSubColumns gets subjects[1], so targetTable must give one name for each block.
        if (c >= tgFirstSubject && (c - tgFirstSubject) % kTargetSubColumns == 0) {
            look.over = subjects[(c - tgFirstSubject) / kTargetSubColumns];
            look.overColumns = kTargetSubColumns;
        }
        o.columnLooks.push_back(look);
    }
    layOutTable(std::move(table), std::move(o));
}

}  // namespace tarlo::reports
