// The assessment import's dialogs with real widgets, offscreen, each saved as a PNG under
// test-output/assessment-import to look at: the year choice, the overwrite confirmation (Continue
// disabled once nothing is chosen), the source offer, the subjects summary (Next refused with
// nothing linked) and the PIVATS aspects (twins exclusive); the imports' preview through the
// program's report dispatcher.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/AppContext.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/AssessmentActions.h"
#include "import/assessment/TfmBSquaredDialog.h"
#include "import/assessment/TfmExternalDataFieldsDialog.h"
#include "import/assessment/TfmExternalDataSourceDialog.h"
#include "import/assessment/TfmModifySelectYears.h"
#include "import/assessment/TfmPivatsDialog.h"
#include "import/assessment/TfmSelectYears.h"
#include "reports/defs/TfmMemoReport.h"
#include "reports/dispatch/ProgramReports.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tests/support/AccessKeyCheck.h"
#include "tests/support/EditedDialogCases.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::imports::assessment::test {
namespace {

using tarlo::test::ScriptedUserInterface;
const std::string kArea = "assessment-import";

// Lowest year 2008 to effective year 2012 makes five academic years, each named after the year it
// ends in. The lists run from the newest back, so index i stands for EffectiveYear - i: index 0 is
// 2011/2012, index 1 is 2010/2011 and index 2 is 2009/2010. The year flags in ImportRun use the
// same index.
core::YearGlobals years2012() {
    core::YearGlobals y;
    y.EffectiveYear = 2012;
    y.LowestYear = 2008;
    return y;
}

// Goes through the two year dialogs in the order an import shows them. The first fills the flags
// of the run from its ticks; the second starts from flags set by hand, so the two halves do not
// depend on each other.
TEST(AssessmentDialogs, YearChoiceAndOverwriteConfirmation) {
    tarlo::test::offscreenApp();
    const core::YearGlobals y = years2012();
    core::ImportRun run;
    ScriptedUserInterface ui;
    {
        SelectYears logic(y, run, "PIVATS");
        TfmSelectYears dialog(logic, ui);
        ASSERT_EQ(dialog.lbYears->count(), 5);
        EXPECT_EQ(dialog.lbYears->item(0)->text().toStdString(), "2011/2012");
        // Everything is ticked and then one year unticked, so the flags checked after Next must
        // come from the ticks as they stand at that moment. Index 1 must be false while the
        // overall flag is still true because of the other four years.
        dialog.btSelectAll->click();
        dialog.lbYears->item(1)->setCheckState(Qt::Unchecked);
        dialog.show();
        tarlo::test::saveShot(dialog, kArea, "select-years");
        dialog.btNext->click();
        EXPECT_TRUE(run.AnyYearSelectedForImport);
        EXPECT_FALSE(run.YearsSelectedForImport[1]);
    }
    // 2010 imported before from the same file; 2011 chosen as well.
    run = {};
    // With 2012 as the effective year, index 2 is 2010 and index 1 is 2011. Both are chosen, but
    // only index 2 gets the flags of an earlier import below, which is why the confirmation lists
    // a single year.
    run.YearsSelectedForImport[2] = run.YearsSelectedForImport[1] = true;
    // Same file and same stamp together give the wording "Exactly the same import file" that the
    // list entry is checked for.
    run.YearsImportedSameFile[2] = run.YearsImportedSameStamp[2] = true;
    core::TLogImportRecord record;
    record.DataType = "RES";
    record.FileName = "/home/school/exports/pivats.csv";
    record.FileStamp = "2011-03-01T10:00:00";
    OverwriteLookups lookups;
    // Answers with the same earlier import whatever record it is asked about, so the dialog can be
    // tested without an import log on disk.
    lookups.findPrevious = [](const core::TLogImportRecord &) {
        core::PreviousImport p;
        p.found = true;
        p.previous.FileName = "pivats.csv";
        p.previous.FileStamp = "2011-03-01T10:00:00";
        p.previous.TimeStamp = 40603.5;
        return p;
    };
    lookups.userName = [](int) { return std::string("Ann Teacher"); };
    // The logic works on this run itself, not on a copy: the test later changes a flag of run
    // directly and expects the open dialog to take it into account.
    ModifySelectYears logic(y, run, record, lookups);
    std::vector<reports::MemoReportRequest> printed;
    // The print callback only collects the requests, so a click on Print can be checked by the
    // number of requests and their title without producing a report.
    TfmModifySelectYears dialog(logic, ui, [&](const reports::MemoReportRequest &r) { printed.push_back(r); });
    ASSERT_EQ(dialog.lbYears->count(), 1);
    EXPECT_EQ(dialog.lbYears->item(0)->text().toStdString(),
              "2009/2010: Exactly the same import file has already been imported");
    EXPECT_EQ(dialog.btPrint->text().toStdString(), "Print details of assessment results already imported");
    dialog.show();
    tarlo::test::saveShot(dialog, kArea, "modify-select-years");
    dialog.btPrint->click();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].title, "Report showing data already imported for assessment results against academic year");
    // Unticking the listed year leaves 2011 chosen; Continue stays enabled.
    dialog.lbYears->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(dialog.btContinue->isEnabled());
    // Takes away the last other chosen year behind the dialog's back. The listed item is already
    // unticked, so it has to be ticked and unticked again to give the dialog a real change, on
    // which it works out anew whether Continue is allowed.
    run.YearsSelectedForImport[1] = false;
    dialog.lbYears->item(0)->setCheckState(Qt::Checked);
    dialog.lbYears->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(dialog.btContinue->isEnabled());
    EXPECT_EQ(ui.messages().back().text, ModifySelectYears::kNoneChosen);
}

// Each test gets a fixture object of its own and with it a new import tree. The application object
// is set up in the constructor, before a test body creates its first widget.
class SourceDialogsTest : public ::testing::Test {
protected:
    SourceDialogsTest() { tarlo::test::offscreenApp(); }
    pupils::test::PupilImportTree t;
};

TEST_F(SourceDialogsTest, SourceOfferSubjectsAndPivatsAspects) {
    // The offer: one-off stores nothing; definitive sets PIVATS and clears the others.
    for (const bool definitive : {false, true}) {
        // chooseSource supplies the dialog logic and the open site settings table, and the
        // function given here only shows the window and reports whether it was accepted. That
        // answer comes back as the result of chooseSource.
        const bool chosen = chooseSource(
            externalSourceParts(t.ctx), t.ui, "PIVATS", [&](ExternalDataSourceDialog &d, core::TableComponent &site) {
                TfmExternalDataSourceDialog dialog(d, [&] { d.btNextClick(externalSourceParts(t.ctx), site); });
                dialog.show();
                if (!definitive) tarlo::test::saveShot(dialog, kArea, "external-data-source");
                // Set after the picture is taken, so the PNG shows the dialog as it opens.
                dialog.rbDefinitive->setChecked(definitive);
                dialog.btNext->click();
                return dialog.result() == QDialog::Accepted;
            });
        EXPECT_TRUE(chosen);
        // Read from the file again after chooseSource has returned, so the check covers what was
        // stored and not what the dialog holds in memory.
        const auto site = t.rows("Data/SET/SiteSettings.dbf");
        ASSERT_EQ(site.size(), 1u);
        EXPECT_EQ(site[0].at("PIVATS"), definitive ? "T" : "F") << definitive;
        if (definitive) {
            for (const char *f : {"MANUAL", "BSQUARED", "BAREONLINE"}) EXPECT_EQ(site[0].at(f), "F") << f;
            EXPECT_EQ(t.ctx.settings.DefinitiveSourceName, "PIVATS");
        }
    }

    // Subjects of PIVATS 4; Change subjects opens the PIVATS aspects.
    const bool next = chooseSubjects(
        externalSourceParts(t.ctx), t.ui, "PIVATS 4", [&](ExternalDataFieldsDialog &d, core::TableComponent &external) {
            // The callback is what Change subjects runs. It opens the aspects window on the same
            // external table that the summary is built from, and its true result tells the outer
            // dialog that the choice was saved.
            TfmExternalDataFieldsDialog dialog(d, t.ui, [&] {
                PivatsAspectsDialog aspects(externalSourceParts(t.ctx), external);
                TfmPivatsDialog window(aspects, t.ui);
                window.show();
                // Reading under PIVATS 5 unticks it under PIVATS 4.
                window.pivats5[0]->click();
                // The two arrays run in parallel: the same index in pivats4 and pivats5 is the
                // same aspect under the two sources. One click on the second must therefore change
                // both boxes.
                EXPECT_FALSE(window.pivats4[0]->isChecked());
                EXPECT_TRUE(window.pivats5[0]->isChecked());
                tarlo::test::saveShot(window, kArea, "pivats-aspects");
                window.btSave->click();
                return window.result() == QDialog::Accepted;
            });
            dialog.show();
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));  // its access keys act
            tarlo::test::saveShot(dialog, kArea, "external-data-fields");
            EXPECT_EQ(tarlo::test::sharedAccessKeys(dialog), "");
            EXPECT_NE(dialog.meSummary->toPlainText().toStdString().find(
                          "Results will be imported from PIVATS 4 for the following subjects:\n\tReading"),
                      std::string::npos);
            // Alt+C: Change subjects.
            EXPECT_TRUE(tarlo::test::pressAccessKey(dialog, dialog.meSummary, Qt::Key_C));
            // Saved: the summary follows, Reading no longer imported from PIVATS 4.
            EXPECT_NE(dialog.meSummary->toPlainText().toStdString().find(
                          "Results will NOT be imported from PIVATS 4 for the following subjects:\n\tReading"),
                      std::string::npos);
            // Reading has moved to PIVATS 5 by now, yet Next must still be accepted, as other
            // subjects stay linked to PIVATS 4.
            dialog.btNext->click();
            return dialog.result() == QDialog::Accepted;
        });
    EXPECT_TRUE(next);
    // The field lists in memory must follow the saved ticks too. Counting, rather than just
    // finding, also catches a list that was added to without being rebuilt: Reading must be there
    // exactly once under PIVATS 5 and not at all under PIVATS 4.
    EXPECT_EQ(std::count(t.ctx.lookups.Pivats5SourceFields.begin(), t.ctx.lookups.Pivats5SourceFields.end(), "READING"), 1);
    EXPECT_EQ(std::count(t.ctx.lookups.Pivats4SourceFields.begin(), t.ctx.lookups.Pivats4SourceFields.end(), "READING"), 0);
}

TEST_F(SourceDialogsTest, BSquaredAspectsCancelStoresNothingSaveStoresTheBoxes) {
    using Row = std::map<std::string, std::string>;
    // Reads the table from disk on each call. A source without a row gives an empty map, and the
    // at() calls further down then throw, so a missing row fails the test instead of passing
    // unseen.
    const auto row = [this](const std::string &source) {
        for (const Row &r : t.rows("Data/SET/ExternalData.dbf"))
            if (r.at("SOURCE") == source) return r;
        return Row{};
    };
    const Row before = row("BSQUARED");
    // Cancel runs first and Save second, and both passes expect the box to show the value read
    // before the loop. The second pass thereby proves that the cancelled one stored nothing.
    for (const bool save : {false, true})
        chooseSubjects(externalSourceParts(t.ctx), t.ui, "B Squared",
                       [&](ExternalDataFieldsDialog &, core::TableComponent &external) {
                           TfmBSquaredDialog dialog(externalSourceParts(t.ctx), external, "B Squared", t.ui);
                           dialog.show();
                           EXPECT_EQ(dialog.windowTitle().toStdString(), "Select aspects to import from B Squared");
                           if (!save) tarlo::test::saveShot(dialog, kArea, "bsquared-aspects");
                           EXPECT_EQ(dialog.boxes[0]->isChecked(), before.at("READING") == "T");
                           // A click turns the box over whichever way it stood, so the test does
                           // not depend on what the demo data holds for Reading.
                           dialog.boxes[0]->click();  // Reading
                           // Cancel asks before the tick is thrown away: No.
                           if (!save) t.ui.answer(ui::Button::No);
                           (save ? dialog.btSave : dialog.btCancel)->click();
                           // On the cancel pass this proves that the question was really asked,
                           // since the queued No has been used up. On the save pass nothing was
                           // queued.
                           EXPECT_EQ(t.ui.answersLeft(), 0u);
                           return true;
                       });
    const Row after = row("BSQUARED");
    EXPECT_NE(after.at("READING"), before.at("READING"));
    EXPECT_EQ(after.at("MFL"), before.at("MFL"));  // no box for MFL: kept
    // The list of linked fields must agree with the stored tick in either direction: Reading is in
    // it when the row now says T and absent when it says F.
    const auto &linked = t.ctx.lookups.BSquaredSourceFields;
    EXPECT_EQ(std::find(linked.begin(), linked.end(), "READING") != linked.end(), after.at("READING") == "T");
}

// The aspect dialogs of B Squared, BAREonline and PIVATS: a box ticked or unticked with the
// keyboard is not thrown away by Escape, Cancel or the close box without the question, and Yes
// stores it in the source's row of ExternalData.dbf (read back by a cursor of its own).
TEST_F(SourceDialogsTest, EveryAspectDialogAsksBeforeAChangedTickIsThrownAway) {
    // The dialogs are built here directly, without chooseSubjects to hand them an open table, so
    // the test opens the shared table and sets its order itself.
    core::TableComponent &external = t.ctx.dmSettings.taExternalData;
    if (!external.isOpen()) external.open();
    external.setOrder("SOURCE");
    // A missing row gives a text that is neither T nor F, so it shows up in the first comparison
    // with the box.
    const auto storedTick = [this](const std::string &row, const std::string &field) {
        for (const auto &r : t.rows("Data/SET/ExternalData.dbf"))
            if (r.at("SOURCE") == row) return r.at(field);
        return std::string("(no row)");
    };
    // The first box of a dialog, ticked or unticked by Space as a person does.
    const auto caseOver = [&](QDialog *dialog, QCheckBox *box, const std::string &row, std::shared_ptr<void> keep) {
        // The field name is the box's object name without its prefix: three characters for a
        // PIVATS 4 box, two for the others. Both cb4READING and cbREADING give READING.
        const std::string field = box->objectName().toStdString().substr(box->objectName().startsWith("cb4") ? 3 : 2);
        const std::string before = storedTick(row, field);
        EXPECT_EQ(box->isChecked(), before == "T") << row << " " << field << " shown as stored";
        // Describes one dialog to the shared check: how to make the edit, how to see it in the
        // window and how to see it in the table. The value stored beforehand is captured by copy,
        // so both tests mean "differs from the start" whether the box began ticked or not.
        tarlo::test::EditedDialog e{dialog, &t.ui};
        e.enter = [box] {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        };
        e.shown = [box, before] { return box->isChecked() != (before == "T"); };
        e.stored = [storedTick, row, field, before] { return storedTick(row, field) != before; };
        // The case holds only plain pointers to the dialog and the box. This owner keeps them
        // alive for as long as the case is in use.
        e.keep = std::move(keep);
        e.cancelButton = "btCancel";
        return e;
    };
    // One dialog class serves both sources; the name passed in decides which row of the table is
    // edited. The factory builds a new dialog on each call, so every case starts from the tick as
    // it is stored then.
    for (const char *source : {"B Squared", "BAREonline"})
        tarlo::test::expectAsksBeforeThrowingAway(source, [&, source] {
            auto dialog = std::make_shared<TfmBSquaredDialog>(externalSourceParts(t.ctx), external, source, t.ui);
            return caseOver(dialog.get(), dialog->boxes.at(0), externalDataRow(source), dialog);
        });
    tarlo::test::expectAsksBeforeThrowingAway("PIVATS", [&] {
        // Keeps the logic and its window together under one owner. The dialog refers to logic, so
        // logic must stay declared first: members are built in this order and destroyed in the
        // reverse one.
        struct Open {
            Open(pupils::test::PupilImportTree &t, core::TableComponent &external)
                : logic(externalSourceParts(t.ctx), external), dialog(logic, t.ui) {}
            PivatsAspectsDialog logic;
            TfmPivatsDialog dialog;
        };
        auto o = std::make_shared<Open>(t, external);
        return caseOver(&o->dialog, o->dialog.pivats4.at(0), "PIVATS4", o);
    });
}

// Every import previews its staged data with the kind of data it names handed to the preview
// form ("This report lists the assessment results for 2010/2011 selected ..."), and nothing of
// the group report window's choices.
TEST(ImportPreview, HandsTheKindOfDataToTheForm) {
    core::AppContext ctx;
    ScriptedUserInterface ui;
    reports::ProgramReports program(ctx, ui);
    std::map<std::string, reports::GroupReportRequest> seen;
    // A form that puts nothing out, because only the request that reaches the dispatcher is of
    // interest.
    struct NoOutput : reports::ReportForm {
        void preview() override {}
        void print() override {}
    };
    // Each import has a form of its own, but requests are noted under the report name they carry.
    // That shows which report was asked for, not merely that some form was opened.
    for (const char *form :
         {"TfmPivatsReport", "TfmBSquaredReport", "TfmCTFReport", "TfmExcelReport", "TfmAM7Report", "TfmBareOnlineReport"})
        program.dispatcher().registerForm<reports::ImportPreviewRequest>(
            form, [&](const reports::ImportPreviewRequest &r) -> std::unique_ptr<reports::ReportForm> {
                seen[r.name] = r.group;
                return std::make_unique<NoOutput>();
            });
    const auto preview = importPreview(&program.dispatcher());
    ASSERT_TRUE(preview);
    for (const char *report : {"PivatsDataReport", "BSquaredDataReport", "CTFDataReport", "ExcelDataReport",
                               "AM7DataReport", "BareOnlineDataReport"}) {
        for (const char *kind : {"assessment results for 2010/2011", ""}) {
            // Emptied before every preview, so a request left from the previous round cannot
            // satisfy the count below.
            seen.clear();
            preview(report, kind);
            ASSERT_EQ(seen.count(report), 1u) << report;
            EXPECT_EQ(seen[report].filterText, kind) << report;
            EXPECT_EQ(seen[report].groupField, "") << report;
            EXPECT_FALSE(seen[report].groupBySex) << report;
        }
    }
    // Without a dispatcher there is nothing to preview with, and the result is an empty function
    // that callers can test for.
    EXPECT_FALSE(importPreview(nullptr));
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
