#include "export/formats/TfmCtfExportReport.h"

#include <cmath>

#include "core/AppContext.h"
#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"
#include "reports/common/ReportHeading.h"
#include "reports/document/RowSource.h"

namespace tarlo::exports {

namespace {

using reports::Band;
using reports::BandEvent;
using reports::Control;
using reports::HAlign;
using reports::Report;
using reports::ShapeKind;

// The columns, left to right: caption, the aspect field of the detail label, the component
// names (ASPECT) whose results print under it.
struct Column {
    const char *caption;
    const char *field;
    const char *components[2];
};
constexpr Column kColumns[] = {
    {"Name", nullptr, {}},
    {"NC Year", nullptr, {}},
    {"English (subject)", nullptr, {"EnglishSEN"}},
    {"Reading", "READING", {"Reading"}},
    {"Writing", "WRITING", {"Writing"}},
    {"Speaking", "SPEAKING", {"Speaking"}},
    {"Listening", "LISTENING", {"Listening"}},
    {"Speak and Listen", nullptr, {"SpeakListen"}},
    {"Maths (subject)", nullptr, {"MathsSEN", "MathsKS1"}},
    {"Number", "NUMBER", {"Number"}},
    {"Using", "USING", {"Using"}},
    {"Shape", "SHAPE", {"Shape"}},
    {"Data", "DATA", {"Data"}},
    {"Science (subject)", nullptr, {"ScienceSEN"}},
    {"Sci enquiry", "SCIENQRY", {"SciEnquiry"}},
    {"Life procs", "LIFEPROC", {"LifeProc"}},
    {"Materials", "MATERIALS", {"Materials"}},
    {"Phys proc", "PHYSPROC", {"PhysProc"}},
    {"Art", "ART", {"Art"}},
    {"Design", "DESIGN", {"Design"}},
    {"Geography", "GEOGRAPHY", {"Geography"}},
    {"History", "HISTORY", {"History"}},
    {"Computing", "ICT", {"ICT"}},
    {"MFL", "MFL", {"MFL"}},
    {"Music", "MUSIC", {"Music"}},
    {"PE", "PE", {"PE"}},
    {"RE", "RE", {"RE"}},
};
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];

constexpr double kRow = 15;
constexpr double kHeadHeight = 100;
// The P scale row: pale yellow; the teacher assessment row: pale green (BGR 15332329).
const QColor kSenColour(255, 255, 204);
const QColor kKsColour(233, 243, 233);

int yearGroupOf(reports::RowSource &row) {
    const dbf::Value v = row.value("YEAR_GRP");
    return v.isBlank() ? 0 : static_cast<int>(std::lround(v.asNumber()));
}

}  // namespace

CtfExportReportRequest ctfExportReportRequest(const core::AppContext &ctx) {
    CtfExportReportRequest q;
    q.appTitle = ctx.years.FullSystemTitle;
    q.helpLine = ctx.settings.SupportHelpLine;
    q.helpTech = ctx.settings.SupportHelpTech;
    q.helpOper = ctx.settings.SupportHelpOper;
    q.ncYears = &ctx.lookups.NcYears;
    q.levels = &ctx.lookups.Levels;
    q.footer = reports::footerContextFrom(ctx.user, ctx.installation, ctx.years);
    return q;
}

TfmCtfExportReport::TfmCtfExportReport(CtfExportReportRequest request, std::shared_ptr<const EoksTables> tables,
                                       dbf::Cursor &year)
    : request_(std::move(request)), tables_(std::move(tables)), year_(year) {
    build();
}

std::string TfmCtfExportReport::introduction(int yearGroup) const {
    const CtfExportReportRequest &q = request_;
    const std::string support = !core::trimmed(q.helpLine).empty() ? q.helpLine : q.helpTech + "\r" + q.helpOper;
    return "This report lists the assessment results recorded in TARLO for pupils in NC Year " +
           std::to_string(yearGroup) +
           " and the End of Key Stage Teacher Assessments that these equate to.\r"
           "The End of Key Stage Teacher Assessments derived from your TARLO assessment results are calculated in "
           "accordance with the data collection requirements for Key Stages 1, 2 and 3, and take account of the "
           "cross-validation requirements for assessments at P Scales and National Curriculum levels.\r"
           "Please check these assessment results carefully to verify they are complete and correct.\r"
           "For further information, please refer to the guidance notes available via the menu option 'Help | "
           "Guidance notes'\r" +
           support;
}

void TfmCtfExportReport::build() {
    report_ = std::make_unique<Report>();
    Report &r = *report_;
    r.title = kTitle;
    r.page.landscape = true;
    r.page.marginLeftMm = r.page.marginTopMm = r.page.marginRightMm = r.page.marginBottomMm = 10.0;
    r.page.pageHeaderOnFirstPage = true;
    r.page.pageFooterOnLastPage = true;
    const double w = r.page.bodyWidthUnits();

    // Column positions: name and NC year, then the level columns in equal widths.
    const double nameWidth = 0.16 * w, yearWidth = 0.04 * w;
    const double levelWidth = (w - nameWidth - yearWidth) / (kColumnCount - 2);
    const auto left = [&](int c) {
        if (c == 0) return 0.0;
        if (c == 1) return nameWidth;
        return nameWidth + yearWidth + (c - 2) * levelWidth;
    };
    const auto width = [&](int c) { return c == 0 ? nameWidth : c == 1 ? yearWidth : levelWidth; };

    // Page header: never printed itself; its children are the two headers.
    Band &ph = r.pageHeader("PageHeaderBand1", 0);
    ph.beforePrint = [](BandEvent &e) { e.printBand = false; };
    Band &cont = ph.addChild("ContinuationPageHeader", 36);
    cont.addText("lblContinuationSysName", {0, 0, w, 16}, request_.appTitle).font.bold = true;
    Control &ct = cont.addText("qrlblContinuationTitle", {0, 17, w, 18}, std::string(kTitle) + " (continued)");
    ct.font.bold = true;
    ct.font.pointSize = 10;
    cont.beforePrint = [this](BandEvent &e) { e.printBand = !newGroup_; };
    Band &ng = cont.addChild("NewGroupPageHeader", 100);
    Control &sys = ng.addText("lblTitleSysName", {0, 0, w, 26}, request_.appTitle);
    sys.font.bold = true;
    sys.font.pointSize = 16;
    Control &title = ng.addText("qrlblTitleTitle", {0, 28, w, 20}, kTitle);
    title.font.bold = true;
    title.font.pointSize = 11;
    Control &memo = ng.addText("qrmeIntro", {0, 52, w, 44});
    memo.wordWrap = true;
    memo.autoStretch = true;
    ng.beforePrint = [this](BandEvent &e) { NewGroupPageHeaderBeforePrint(e); };

    Band &ch = r.columnHeader("ColumnHeaderBand1", kHeadHeight);
    for (int c = 0; c < kColumnCount; ++c) {
        Control &h = ch.addText(std::string("lblHead") + std::to_string(c), {left(c) + 1, 2, width(c) - 2, kHeadHeight - 6},
                                kColumns[c].caption);
        h.rotated = true;
        h.rotation = 60;
        h.font.bold = true;
    }
    ch.addShape("shpHeadRule", {0, kHeadHeight - 2, w, 0}, ShapeKind::HorizontalLine);
    ch.addChild("SpacerBand", 4);

    // A key stage per year group: 2, 6 and 9 are the only ones the export selects.
    reports::ReportGroup &g = r.addGroup("QRGroup1", "YEAR_GRP", 0);
    g.header->forceNewPage = true;
    g.header->beforePrint = [this](BandEvent &) { newGroup_ = true; };

    Band &d = r.detail("DetailBand1", kRow);
    d.addText("lblName", {left(0), 0, width(0), kRow});
    d.addText("lblNcYear", {left(1), 0, width(1), kRow}).alignment = HAlign::Center;
    for (int c = 2; c < kColumnCount; ++c)
        if (kColumns[c].field)
            d.addText(std::string("lbl") + kColumns[c].field + "3", {left(c), 0, width(c), kRow}).alignment =
                HAlign::Center;
    d.addShape("shpDetailRule", {0, 0, w, 0}, ShapeKind::HorizontalLine).enabled = false;
    d.beforePrint = [this](BandEvent &e) { DetailBand1BeforePrint(e); };

    Band &sen = d.addChild("ChildBandSEN", kRow);
    sen.color = kSenColour;
    Band &ks = sen.addChild("ChildBandKS", kRow + 2);
    ks.color = kKsColour;
    sen.addText("lblSENTitle", {left(0) + 8, 0, width(0) + width(1) - 8, kRow}).font.italic = true;
    ks.addText("lblKSTitle", {left(0) + 8, 0, width(0) + width(1) - 8, kRow}).font.italic = true;
    for (int c = 2; c < kColumnCount; ++c)
        for (const char *comp : kColumns[c].components) {
            if (!comp) continue;
            sen.addText(std::string("lblSEN") + comp, {left(c), 0, width(c), kRow}).alignment = HAlign::Center;
            ks.addText(std::string("lblNC") + comp, {left(c), 0, width(c), kRow}).alignment = HAlign::Center;
        }
    ks.addShape("shpKsRule", {0, kRow + 1, w, 0}, ShapeKind::HorizontalLine).enabled = false;
    sen.beforePrint = [this](BandEvent &e) { ChildBandSENBeforePrint(e); };
    ks.beforePrint = [this](BandEvent &e) { ChildBandKSBeforePrint(e); };

    reports::addPageFooter(r, request_.footer, request_.clock, reports::PageNumberKind::GroupPage);

    // QuickRep1BeforePrint: the flags start set; on paper the child rows are white and ruled.
    r.beforePrint = [this](reports::ReportEvent &e) {
        newGroup_ = true;
        reportStart_ = true;
        Report &rep = *report_;
        rep.band("ChildBandSEN").color = e.forPrinter() ? QColor() : kSenColour;
        rep.band("ChildBandKS").color = e.forPrinter() ? QColor() : kKsColour;
        rep.control("shpKsRule").enabled = e.forPrinter();
        return true;
    };
    r.setRowSource(std::make_unique<reports::CursorRows>(year_));
}

void TfmCtfExportReport::NewGroupPageHeaderBeforePrint(BandEvent &e) {
    e.printBand = newGroup_;
    reports::RowSource *row = e.data();
    if (!newGroup_ || !row) return;
    const int yearGroup = yearGroupOf(*row);
    const std::string title =
        "End of Key Stage Teacher Assessment results for " + keyStageText(keyStageOfYearGroup(yearGroup));
    e.report.control("qrlblTitleTitle").text = title;
    e.report.control("qrlblContinuationTitle").text = title + " (continued)";
    e.report.control("qrmeIntro").text = introduction(yearGroup);
}

void TfmCtfExportReport::DetailBand1BeforePrint(BandEvent &e) {
    Report &rep = e.report;
    for (const auto &c : e.band.controls())
        if (c->kind() == reports::ControlKind::Text) c->text.clear();
    // A pupil's three rows stay together.
    double chain = 0;
    for (const Band *b = &e.band; b; b = b->child()) chain += b->height;
    if (chain > e.spaceLeft()) e.newPage();
    rep.control("shpDetailRule").enabled = e.forPrinter() && (newGroup_ || reportStart_);
    newGroup_ = false;
    reportStart_ = false;

    reports::RowSource *row = e.data();
    if (!row) return;
    const auto text = [&](const char *field) { return core::trimmedRight(row->value(field).asText()); };
    rep.control("lblName").text = text("SURNAME") + ", " + text("FORENAME");
    const int yearGroup = yearGroupOf(*row);
    rep.control("lblNcYear").text =
        request_.ncYears ? core::YearGroupToNcYear(*request_.ncYears, std::to_string(yearGroup)) : std::string();
    const auto code = [row](const std::string &field) {
        const dbf::Value v = row->value(field);
        return v.isBlank() ? 0 : static_cast<int>(std::lround(v.asNumber()));
    };
    results_ = tables_->ComputeEoksResults(yearGroup, code);
    if (results_.stage == KeyStage::None || !request_.levels) return;
    const std::vector<std::string> &aspects = tables_->aspectList(results_.stage);
    const std::size_t shown = results_.stage == KeyStage::KS3 ? aspects.size() : std::min<std::size_t>(12, aspects.size());
    for (std::size_t i = 0; i < shown; ++i)
        if (Control *label = rep.findControl("lbl" + aspects[i] + "3"))
            label->text = core::LevelNameOfCode(*request_.levels, code(aspects[i]));
    // KS1 does not assess the eighth aspect (data handling).
    if (results_.stage == KeyStage::KS1 && aspects.size() > 7)
        if (Control *label = rep.findControl("lbl" + aspects[7] + "3")) label->text.clear();
}

void TfmCtfExportReport::ChildBandSENBeforePrint(BandEvent &e) {
    for (const auto &c : e.band.controls())
        if (c->kind() == reports::ControlKind::Text) c->text.clear();
    e.report.control("lblSENTitle").text = keyStageText(results_.stage) + " TA results (P Scales)";
    for (int c : tables_->pScaleComponents(results_.stage))
        if (Control *label = e.report.findControl("lblSEN" + tables_->components()[static_cast<std::size_t>(c)].aspect))
            label->text = results_.P[static_cast<std::size_t>(c)];
}

void TfmCtfExportReport::ChildBandKSBeforePrint(BandEvent &e) {
    for (const auto &c : e.band.controls())
        if (c->kind() == reports::ControlKind::Text) c->text.clear();
    e.report.control("lblKSTitle").text = keyStageText(results_.stage) + " TA results (NC Levels)";
    const int m = tables_->componentIndex("MathsKS1");
    for (int c : tables_->teacherAssessmentComponents(results_.stage)) {
        if (c > m) continue;
        if (Control *label = e.report.findControl("lblNC" + tables_->components()[static_cast<std::size_t>(c)].aspect))
            label->text = results_.TA[static_cast<std::size_t>(c)];
    }
}

}  // namespace tarlo::exports
