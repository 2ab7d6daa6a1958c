// The progress tables and reports over a started School demo tree: the pupils the browser marked
// printed one page each to a PDF that pdftotext and pdfinfo read back (pages drawn to PNG under
// the build folder), and unverified automatic targets found through the History.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "core/audit/AuditTrail.h"
#include "core/audit/TargetEditSession.h"
#include "core/base/CursorReading.h"
#include "core/base/DayNumber.h"
#include "core/pupildata/AuditMethods.h"
#include "progress/ContextProgress.h"
#include "progress/ProgressContext.h"
#include "progress/ProgressReportForms.h"
#include "progress/TfmPupilRep.h"
#include "reports/dispatch/ContextReportTables.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::progress::test {
namespace {

namespace fs = std::filesystem;

using tarlo::test::runCommand;

std::string outputFolder() { return tarlo::test::testOutputFolder("progress"); }

struct ReportTree {
    ReportTree() {
        t.ctx.targets.CurrentTargetsOn = true;
        t.ctx.targets.YearAheadTargetsOn = true;
        t.ctx.targets.AutoTargets1Stamp = "01/03/" + t.ctx.years.yearText();
        opened = tables.open();
    }
    ~ReportTree() { tables.closeAll(); }
    core::TableComponent &year() { return t.ctx.dmPupilData.taMinus0; }

    pupils::test::PupilTree t;
    reports::ContextReportTables tables{reports::reportTableParts(t.ctx), t.ui};
    bool opened = false;
};

TEST(ProgressContext, ThreeMarkedPupilsPrintThreePages) {
    ReportTree r;
    ASSERT_TRUE(r.opened);
    core::TableComponent &m = r.year();
    dbf::RecordSet chosen;
    std::vector<std::string> names;
    for (bool on = m.first(); on && !m.eof() && names.size() < 3; on = m.next()) {
        chosen.insert(m.recno());
        names.push_back(core::trimmedText(m, "FORENAME") + " " + core::trimmedText(m, "SURNAME"));
    }
    ASSERT_EQ(names.size(), 3u);
    m.setSelection(chosen);

    TfmPupilRep form(contextReportRequest(progressParts(r.t.ctx), ProgressView::Results,
                                          std::make_unique<reports::CursorRows>(m), "Ignore"));
    const std::string pdf = outputFolder() + "/IndividualPupilPLevelReport.pdf";
    fs::remove(pdf);
    reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
    ASSERT_TRUE(layout.start());
    reports::PdfExporter().write(layout, pdf, {form.report().title, {}});

    EXPECT_EQ(tarlo::test::pdfPages(pdf), 3);
    const std::string text = tarlo::test::pdfText(pdf);
    for (const std::string &n : names)
        EXPECT_NE(text.find("TARLO 'end of year' progress report for " + n), std::string::npos) << n << "\n" << text;
    EXPECT_NE(text.find("Expected progress values ignore category of need"), std::string::npos);
    // Every page as a picture to look at.
    const std::string stem = outputFolder() + "/IndividualPupilPLevelReport";
    runCommand("pdftoppm -png -r 60 '" + pdf + "' '" + stem + "'");
    int pictures = 0;
    for (const auto &e : fs::directory_iterator(outputFolder()))
        pictures += e.path().filename().string().rfind("IndividualPupilPLevelReport-", 0) == 0 &&
                    e.path().extension() == ".png";
    EXPECT_EQ(pictures, 3);
}

TEST(ProgressContext, UnverifiedAutomaticTargetsComeFromTheHistory) {
    ReportTree r;
    ASSERT_TRUE(r.opened);
    core::AppContext &ctx = r.t.ctx;
    core::TableComponent &m = r.year();
    ASSERT_TRUE(m.first());
    const double pupil = m.field("PUPIL_ID").asNumber();
    const int code = 9;  // P6
    m.edit();
    m.setField("READ_T1", dbf::Value::number(code));
    m.setField("TGT1_VERFD", dbf::Value::logical(false));
    m.setField("TGT2_VERFD", dbf::Value::logical(false));
    m.post();
    // The generation's History row, newer than any other of the field.
    core::TableComponent &h = ctx.dmAudit.taHistoryMinus(0);
    core::openHistory(h, "PUPSUBDATM");
    h.append();
    h.setField("PUPIL_ID", dbf::Value::number(pupil));
    h.setField("SUBJECT", dbf::Value::text("READ_T1"));
    h.setField("METHOD_ID", dbf::Value::number(core::auditMethodId(ctx.audit, "AUD_AutoTargets")));
    h.setField("TIMESTAMP", dbf::Value::number(core::dayNumber(ctx.years.EffectiveYear + 1, 1, 1)));
    h.setField("USER_ID", dbf::Value::number(1));
    h.setField("COMP_ID", dbf::Value::number(1));
    h.post();

    core::EditCapture capture;
    core::TargetEditSession session(capture);
    ProgressTable t = currentPupilProgress(progressParts(ctx), session, ProgressView::Results, "Ignore");
    EXPECT_TRUE(session.isUnverified(1, 0));
    EXPECT_EQ(t.cell("lblPRepREADING")->text, "P6");
    EXPECT_EQ(t.cell("lblPRepREADING")->colour, CellColour::Red);
    EXPECT_TRUE(t.unverifiedNote);
    // The current-year view marks it too; the target view does not.
    EXPECT_EQ(currentPupilProgress(progressParts(ctx), session, ProgressView::CurrentYear, "Ignore")
                  .cell("lblPrgRepREADINGTarget")
                  ->colour,
              CellColour::Red);
    EXPECT_EQ(currentPupilProgress(progressParts(ctx), session, ProgressView::Targets, "Ignore")
                  .cell("lblTgtRepREADINGTarget")
                  ->colour,
              CellColour::Normal);

    // Verified: nothing red, no note.
    m.edit();
    m.setField("TGT1_VERFD", dbf::Value::logical(true));
    m.setField("TGT2_VERFD", dbf::Value::logical(true));
    m.post();
    t = currentPupilProgress(progressParts(ctx), session, ProgressView::Results, "Ignore");
    EXPECT_EQ(t.cell("lblPRepREADING")->colour, CellColour::Normal);
    EXPECT_FALSE(t.unverifiedNote);
}

// The pupil on screen, printed from the running program's tables: the current-year page names
// the pupil by FULLNAME (a Vorn tree's is the surname alone), the 'end of year' page by forename
// and surname, and both print the stored needs.
TEST(ProgressContext, PrintedPagesNameThePupilAndTheirNeedsFromTheTables) {
    ReportTree r;
    ASSERT_TRUE(r.opened);
    core::TableComponent &m = r.year();
    ASSERT_TRUE(m.first());
    const std::string forename = core::trimmedText(m, "FORENAME"), surname = core::trimmedText(m, "SURNAME");
    const std::string learnDiff = core::trimmedText(m, "LEARN_DIFF");
    const std::string className = core::trimmedText(m, "CLASS");
    const std::string inClass = className.empty() ? std::string() : " in class " + className;
    ASSERT_FALSE(learnDiff.empty());
    struct Case {
        ProgressView view;
        bool vorn;
        std::string heading;
    } cases[] = {{ProgressView::CurrentYear, false, "TARLO current-year progress report for " + surname + ", " + forename},
                 {ProgressView::CurrentYear, true, "TARLO current-year progress report for " + surname},
                 {ProgressView::Results, false, "TARLO 'end of year' progress report for " + forename + " " + surname}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading);
        r.t.ctx.installation.VornModule = c.vorn;
        const auto form = currentPupilReport(progressParts(r.t.ctx), c.view, "Ignore");
        reports::ReportPages pages(form->report(), reports::RenderTarget::Preview);
        reports::Page page;
        ASSERT_TRUE(pages.next(page));
        std::string heading, needs;
        for (const reports::TextRun &t : page.texts) {
            if (t.control == "lblPRepNameClass") heading = t.text;
            // The block's first column: the class, then the learning difficulty under it.
            if (t.control == "lblFieldValue1_2") needs = t.text;
        }
        EXPECT_EQ(heading, c.heading + inClass);
        EXPECT_EQ(needs, learnDiff);
    }
    r.t.ctx.installation.VornModule = false;
}

// The report tables' parts are made once, as the program makes them when it registers its report
// actions; what the tables open follows the program's target flags when they open: last year's
// History (read for the automatic targets' verification) only while targets that an automatic
// generation stamped are switched on.
TEST(ProgressContext, TheReportTablesOpenTheHistoryByTheTargetsInForceWhenTheyOpen) {
    pupils::test::PupilTree t;
    reports::ContextReportTables tables(reports::reportTableParts(t.ctx), t.ui);
    const std::string stamp = "01/03/" + t.ctx.years.yearText();
    struct Case {
        const char *what;
        bool currentOn;
        std::string currentStamp;
        bool yearAheadOn;
        std::string yearAheadStamp;
        bool history;
    };
    const Case cases[] = {
        {"no targets", false, "", false, "", false},
        {"current targets on, never generated", true, "", false, "", false},
        {"current targets on and generated", true, stamp, false, "", true},
        {"current targets generated, then switched off", false, stamp, false, "", false},
        {"year-ahead targets on and generated", false, "", true, stamp, true},
        {"year-ahead targets generated, then switched off", false, "", false, stamp, false},
        {"no targets again", false, "", false, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        t.ctx.targets.CurrentTargetsOn = c.currentOn;
        t.ctx.targets.AutoTargets1Stamp = c.currentStamp;
        t.ctx.targets.YearAheadTargetsOn = c.yearAheadOn;
        t.ctx.targets.AutoTargets2Stamp = c.yearAheadStamp;
        ASSERT_TRUE(tables.open());
        EXPECT_TRUE(t.ctx.dmPupilData.taMinus0.isOpen());
        EXPECT_EQ(t.ctx.dmAudit.taHistoryMinus(0).isOpen(), c.history);
        tables.closeAll();
        EXPECT_FALSE(t.ctx.dmAudit.taHistoryMinus(0).isOpen());
    }
}

}  // namespace
}  // namespace tarlo::progress::test
