#include "reports/defs/TfmCategoryChangeReport.h"

#include "core/AppContext.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/Text.h"
#include "core/conversions/NcYears.h"
#include "core/modules/TableAccess.h"
#include "reports/defs/BasicRepTexts.h"
#include "reports/defs/CategoryChange.h"
#include "reports/defs/YearTableRows.h"

namespace tarlo::reports {

namespace {

constexpr double kRow = 14;

struct Column {
    const char *name, *heading;
    double width;
};
const Column kColumns[] = {{"Fullname", "Name", 150},
                           {"Sen", "SEN Status", 40},
                           {"PlascNeed1", "PLASC Need 1", 45},
                           {"PlascNeed2", "PLASC Need 2", 45},
                           {"PlascNeed3", "PLASC Need 3", 45},
                           {"LearnDiff", "TARLO Degree of Learning Difficulty", 80},
                           {"OtherNeed1", "TARLO Need 1", 50},
                           {"OtherNeed2", "TARLO Need 2", 50},
                           {"NcYear", "NC Year", 40},
                           {"Class", "Class", 60}};

const char *kIntro =
    "This report lists pupils whose categories of need in TARLO, used for analysis and bench-marking purposes, "
    "differ from the categories of need imported from your school MIS at the time of the most recent refresh of "
    "data in TARLO.\n\nPlease review this report carefully to ensure that the category of need you have selected "
    "in TARLO reflects the group that each pupil most naturally compares to, thus ensuring a meaningful basis for "
    "analysis and bench-marking.\n";

std::string senAbbreviation(const core::LookupLists &l, const std::string &code) {
    for (const std::string &e : l.SenStatusAbbreviations)
        if (e.size() > code.size() && e.compare(0, code.size(), code) == 0 && e[code.size()] == '=')
            return e.substr(code.size() + 1);
    return {};
}

}  // namespace

TfmCategoryChangeReport::TfmCategoryChangeReport(core::AppContext &ctx, FooterClock clock) : ctx_(ctx) {
    core::TableComponent &year = ctx_.dmPupilData.taMinus0;
    if (!year.isOpen()) opened_ = std::make_shared<core::OpenedTable>(year);
    report_ = std::make_unique<Report>();
    Report &rep = *report_;
    rep.title = kReportTitle;
    rep.page.landscape = false;
    rep.page.pageHeaderOnFirstPage = true;
    rep.page.pageFooterOnLastPage = true;
    rep.page.printIfEmpty = true;
    rep.setRowSource(std::make_unique<YearTableRows>(year));
    const double w = rep.page.bodyWidthUnits();
    const core::ReportParameters &p = ctx_.reportParams;

    // Headers: continuation pages and the first page of each group.
    Band &ph = rep.pageHeader("PageHeaderBand1", 0);
    ph.beforePrint = [](BandEvent &e) { e.printBand = false; };
    Band &cont = ph.addChild("ContinuationPageHeader", 58);
    cont.beforePrint = [this](BandEvent &e) { e.printBand = !newGroupStarted_; };
    cont.addText("lblContinuationSysName", {0, 0, w, 14}).font.pointSize = 8;
    Control &ct = cont.addText("lblContinuationReportTitle", {0, 14, w, 18});
    ct.font.pointSize = 11;
    ct.font.bold = true;
    ct.wordWrap = true;
    Control &cg = cont.addText("lblContinuationGroupName", {0, 36, w, 18});
    cg.font.bold = true;
    Band &ng = cont.addChild("NewGroupPageHeader", 110);
    ng.beforePrint = [this](BandEvent &e) { NewGroupPageHeaderBeforePrint(e); };
    ng.addText("lblNewGroupSysName", {0, 0, w, 14}).font.pointSize = 8;
    Control &t = ng.addText("lblNewGroupReportTitle", {0, 14, w, 22});
    t.font.pointSize = 12;
    t.font.bold = true;
    t.wordWrap = true;
    t.autoStretch = true;
    Control &g = ng.addText("lblNewGroupGroupName", {0, 40, w, 18});
    g.font.pointSize = 10;
    g.font.bold = true;
    ng.height = 62;
    // The introduction under the title, which may take two lines.
    Band &intro = ng.addChild("NewGroupIntroBand", 48);
    intro.beforePrint = [this](BandEvent &e) { e.printBand = newGroupStarted_; };
    Control &memo = intro.addText("qrmeIntro", {0, 2, w, 40}, kIntro);
    memo.wordWrap = true;
    memo.autoStretch = true;
    if (!p.ReportGroupBySex && !p.ReportPageBreakPerGroup) {
        cg.enabled = false;
        cont.height -= 24;
        g.enabled = false;
        ng.height -= 24;
    }

    Band &ch = rep.columnHeader("ColumnHeaderBand1", 54);
    Band &detail = rep.detail("DetailBand1", 0).addChild("BasicRepDetailBand", kRow);
    double x = 0;
    for (const Column &c : kColumns) {
        Control &h = ch.addText(std::string("lblHdg") + c.name, {x, 2, c.width - 3, 50}, c.heading);
        h.font.bold = true;
        h.wordWrap = true;
        // A value never runs into the next column: a name wraps between words (its row grows), a
        // code is set smaller and only then cut.
        Control &cell = detail.addText(std::string("lbl") + c.name, {x, 0, c.width - 3, kRow});
        cell.fit = TextFit::Fit;
        cell.wordWrap = cell.autoStretch = std::string_view(c.name) == "Fullname";
        x += c.width;
    }
    ch.addShape("shpHeadRule", {0, 53, x, 0}, ShapeKind::HorizontalLine);
    ch.addChild("ColumnHeaderSpacerBand", 8);
    detail.beforePrint = [this](BandEvent &e) { DetailBeforePrint(e); };

    // Groups: sex, the grouping field, selection.
    ReportGroup &sex = rep.addGroup("SexGroupHeader", p.ReportGroupBySex ? "SEX" : "", 0, "SexGroupFooter", 0);
    sex.header->enabled = sex.footer->enabled = p.ReportGroupBySex;
    sex.header->beforePrint = [this, bySex = p.ReportGroupBySex](BandEvent &e) {
        newGroupStarted_ = true;
        if (bySex && !noRowsSinceBreak_) {
            noRowsSinceBreak_ = true;
            e.newPage();
        }
    };
    const bool grouped = !p.ReportGroupField.empty();
    ReportGroup &grouping = rep.addGroup("GroupingGroupHeader", grouped ? p.ReportGroupField : "",
                                         grouped && !p.ReportPageBreakPerGroup ? 22 : 0, "GroupingGroupFooter", 0);
    grouping.header->enabled = grouping.footer->enabled = grouped;
    Control &gl = grouping.header->addText("lblGroupingGroupHeader", {0, 4, w, 16});
    gl.font.bold = true;
    grouping.header->beforePrint = [this, pageBreak = p.ReportPageBreakPerGroup](BandEvent &e) {
        if (pageBreak) {
            newGroupStarted_ = true;
            if (!noRowsSinceBreak_) {
                noRowsSinceBreak_ = true;
                e.newPage();
            }
        }
        e.report.control("lblGroupingGroupHeader").text = pageBreak ? std::string() : groupHeading();
    };
    ReportGroup &selected = rep.addGroup("SelectedGroupHeader", p.ReportIncludesUnselected ? "SELECTED" : "", 20,
                                         "SelectedGroupFooter", 0);
    selected.header->enabled = selected.footer->enabled = p.ReportIncludesUnselected;
    selected.header->addText("lblSelectedGroupHeader", {0, 3, w, 15}).font.bold = true;
    selected.header->beforePrint = [](BandEvent &e) {
        RowSource *row = e.data();
        e.report.control("lblSelectedGroupHeader").text = row && row->value("SELECTED").asLogical()
                                                              ? "Pupils selected for TARLO assessment"
                                                              : "Pupils not selected for TARLO assessment";
    };

    Band &pf = rep.pageFooter("PageFooterBand1", 48);
    pf.addText("lblPage", {0, 2, w, 14}).alignment = HAlign::Right;
    addFooterLabels(pf, w, 18);
    pf.beforePrint = [this](BandEvent &e) { e.report.control("lblPage").text = "Page " + std::to_string(groupPageNumber_); };
    pf.afterPrint = [this](BandEvent &) { groupPageNumber_ = newGroupStarted_ ? 1 : groupPageNumber_ + 1; };
    SetReportFooter(rep, footerContextFrom(ctx_.user, ctx_.installation, ctx_.years), clock);

    const std::string system = ctx_.years.FullSystemTitle;
    rep.control("lblContinuationSysName").text = system;
    rep.control("lblNewGroupSysName").text = system;
    rep.beforePrint = [this](ReportEvent &) {
        newGroupStarted_ = true;
        noRowsSinceBreak_ = true;
        groupPageNumber_ = 1;
        return true;
    };
}

TfmCategoryChangeReport::~TfmCategoryChangeReport() = default;

std::string TfmCategoryChangeReport::text(std::string_view field) const {
    const core::TableComponent &t = ctx_.dmPupilData.taMinus0;
    if (!t.isOpen() || t.isEmpty()) return {};
    return core::trimmedRight(displayText(report_->rowSource()->value(field)));
}

std::string TfmCategoryChangeReport::groupHeading() const {
    const std::string &f = ctx_.reportParams.ReportGroupField;
    return f.empty() ? std::string() : core::GroupHeadingText(ctx_, ctx_.dmPupilData.taMinus0, f, false);
}

bool TfmCategoryChangeReport::IsCategoryChanged() const {
    return needsDifferFromCensus({text("PLASCNEED1"), text("PLASCNEED2"), text("PLASCNEED3")},
                                 {text("LEARN_DIFF"), text("OTHERNEED1"), text("OTHERNEED2")},
                                 ctx_.lookups.LearningDifficultyCodes, ctx_.aspects.OtherNeedCodes);
}

void TfmCategoryChangeReport::NewGroupPageHeaderBeforePrint(BandEvent &e) {
    e.printBand = newGroupStarted_;
    if (!newGroupStarted_) return;
    const core::ReportParameters &p = ctx_.reportParams;
    const std::string sex = core::trimmed(text("SEX"));
    const std::string phrase =
        pupilsPhrase(!p.ReportIncludesUnselected, p.ReportGroupBySex && p.ReportPageBreakPerGroup, sex);
    std::string group;
    if (p.ReportPageBreakPerGroup)
        group = groupHeading();
    else if (p.ReportGroupBySex)
        group = sexGroupName(sex);
    Report &rep = e.report;
    const std::string title = std::string(kTitle) + phrase + p.ReportFilterText;
    rep.control("lblNewGroupReportTitle").text = title;
    rep.control("lblNewGroupGroupName").text = group;
    rep.control("lblContinuationGroupName").text = group.empty() ? std::string() : group + " (continued)";
    rep.control("lblContinuationReportTitle").text = title + " (continued)";
}

void TfmCategoryChangeReport::DetailBeforePrint(BandEvent &e) {
    // A pupil whose needs agree prints nothing and leaves the group's state alone.
    if (!IsCategoryChanged()) {
        e.printBand = false;
        return;
    }
    (void)e.spaceLeft();
    newGroupStarted_ = false;
    noRowsSinceBreak_ = false;
    Report &rep = e.report;
    rep.control("lblFullname").text = text("FULLNAME");
    rep.control("lblSen").text = senAbbreviation(ctx_.lookups, core::trimmed(text("SEN_STATUS")));
    for (int i = 1; i <= 3; ++i) rep.control("lblPlascNeed" + std::to_string(i)).text = text("PLASCNEED" + std::to_string(i));
    rep.control("lblLearnDiff").text = text("LEARN_DIFF");
    rep.control("lblOtherNeed1").text = text("OTHERNEED1");
    rep.control("lblOtherNeed2").text = text("OTHERNEED2");
    rep.control("lblNcYear").text = core::YearGroupToNcYear(ctx_.lookups.NcYears, text("YEAR_GRP"));
    rep.control("lblClass").text = text("CLASS");
}

}  // namespace tarlo::reports
