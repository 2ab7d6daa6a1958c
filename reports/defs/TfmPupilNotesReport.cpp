#include "reports/defs/TfmPupilNotesReport.h"

#include "reports/document/Report.h"

namespace tarlo::reports {

TfmPupilListReport::TfmPupilListReport(dbf::Cursor &table, const PupilListReportInput &in, std::string title,
                                       std::string intro, const std::vector<Column> &columns)
    : report_(std::make_unique<Report>()), title_(std::move(title)), intro_(std::move(intro)) {
    FormCreate(table, in, columns);
}

void TfmPupilListReport::FormCreate(dbf::Cursor &table, const PupilListReportInput &in,
                                    const std::vector<Column> &columns) {
    Report &r = *report_;
    r.title = title_;
    r.page.landscape = false;
    r.page.pageHeaderOnFirstPage = false;
    r.page.pageFooterOnLastPage = true;
    r.page.printIfEmpty = true;
    const double w = r.page.bodyWidthUnits();

    Band &title = r.titleBand("TitleBand1", 84);
    title.addText("lblTitleSysName", {0, 0, w, 16}, in.fullSystemTitle).font.pointSize = 8;
    Control &tt = title.addText("qrlblTitleTitle", {0, 18, w, 24}, title_);
    tt.font.pointSize = 14;
    tt.font.bold = true;
    tt.wordWrap = true;
    tt.autoStretch = true;
    Control &intro = title.addText("qrmeIntro", {0, 48, w, 30}, intro_);
    intro.wordWrap = true;
    intro.autoStretch = true;
    intro.font.pointSize = 9;

    Band &ph = r.pageHeader("PageHeaderBand1", 44);
    ph.addText("lblContinuationSysName", {0, 0, w, 16}, in.fullSystemTitle).font.pointSize = 8;
    Control &ct = ph.addText("qrlblContinuationTitle", {0, 18, w, 22}, title_);
    ct.font.pointSize = 12;
    ct.font.bold = true;

    Band &head = r.columnHeader("ColumnHeaderBand1", 22);
    Band &detail = r.detail("DetailBand1", 18);
    for (const Column &c : columns) {
        Control &h = head.addText(std::string("lbl") + c.field, {w * c.left, 4, w * c.width - 4, 15}, c.heading);
        h.font.pointSize = 9;
        h.font.bold = true;
        h.frame.bottom = true;
        Control &d = detail.addData(std::string("qrdb") + c.field, {w * c.left, 2, w * c.width - 4, 14}, c.field);
        d.font.pointSize = 9;
        d.wordWrap = c.stretches;
        d.autoStretch = c.stretches;
    }
    detail.beforePrint = [](BandEvent &e) { e.printBand = true; };

    Band &pf = r.pageFooter("PageFooterBand1", 48);
    pf.addPageNumber("qrsysPageNo", {0, 2, w, 14}, PageNumberKind::Page, "Page ").alignment = HAlign::Right;
    addFooterLabels(pf, w, 18);
    SetReportFooter(r, in.footer, in.clock);

    r.setDataSource(std::make_unique<CursorDataSource>(table));
}

TfmPupilNotesReport::TfmPupilNotesReport(dbf::Cursor &taNotes, const PupilListReportInput &in)
    : TfmPupilListReport(taNotes, in, "Notes report for " + in.forename + " " + in.surname,
                         "This report lists the notes recorded in TARLO for " + in.forename + " " + in.surname,
                         {{"Creation Date", "CREATED", 0.0, 0.14, false},
                          {"Updated", "UPDATED", 0.14, 0.14, false},
                          {"Note", "NOTE", 0.28, 0.72, true}}) {}

TfmPupilQualificationsReport::TfmPupilQualificationsReport(dbf::Cursor &taAddQuals, const PupilListReportInput &in)
    : TfmPupilListReport(taAddQuals, in, "Additional qualifications report for " + in.forename + " " + in.surname,
                         "This report lists the additional qualifications recorded in TARLO for " + in.forename + " " +
                             in.surname,
                         {{"Year achieved", "ACAD_YEAR", 0.0, 0.13, false},
                          {"NC Year", "QUAL_NCYR", 0.13, 0.09, false},
                          {"Qualification type", "QUAL_TYPE", 0.22, 0.27, false},
                          {"NQF level", "NQF_LEVEL", 0.49, 0.12, false},
                          {"Notes", "QUAL_NOTE", 0.61, 0.39, true}}) {}

}  // namespace tarlo::reports
