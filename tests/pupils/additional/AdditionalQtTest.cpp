// The additional-data frame, the notes browser and the three editors offscreen on a demo pupil
// with notes and qualifications: what they show, the byte limits of their text boxes, where the
// editors open and which control takes the focus after a refusal; pictures in
// test-output/pupils.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QToolBar>

#include <QToolButton>

#include "core/base/CursorReading.h"
#include "core/dbf/cursor/Cursor.h"
#include "pupils/additional/SecondCursor.h"
#include "pupils/QtPupilHeaderPanel.h"
#include "pupils/additional/AdditionalReports.h"
#include "pupils/additional/TfmAddQualsEditor.h"
#include "pupils/additional/TfmNoteEditor.h"
#include "pupils/additional/TfmNotesBrowser.h"
#include "pupils/additional/TfmUserQualTypeDlg.h"
#include "pupils/additional/TfrmAdditionalData.h"
#include "reports/common/PupilReportOutput.h"
#include "reports/defs/ReportsContext.h"
#include "reports/document/Report.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"
#include "tests/support/EditedDialogCases.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/StubPupilWindowHost.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

using tarlo::test::offscreenApp;

void saveShot(QWidget &window, const std::string &name) { tarlo::test::saveShot(window, "pupils", name); }

using Host = tarlo::test::StubPupilWindowHost;

// The demo tree with the window's tables open on the first pupil who has notes and
// qualifications.
struct DemoPupil {
    // Leaves the pupil table on the pupil found, so that the notes and qualifications read by the
    // tests are that pupil's. When nobody fits, the failure is recorded but the constructor still
    // returns, and the test body goes on.
    DemoPupil() {
        // Qt needs its application object before the first widget is made, so this comes before
        // anything a test builds on the pupil.
        offscreenApp();
        t.ctx.audit.CurrentAuditMethod = 1;
        openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
        core::TdmPupilData &pd = t.ctx.dmPupilData;
        for (pd.taMinus0.first(); !pd.taMinus0.eof(); pd.taMinus0.next())
            if (!pd.taNotes.isEmpty() && !pd.taAddQuals.isEmpty()) return;
        ADD_FAILURE() << "no demo pupil has notes and qualifications";
    }
    // Members are built before the constructor's body runs, so the tree is ready there although it
    // is declared below it.
    PupilTree t{mkdemo::InstallType::School, 40};
};

TEST(AdditionalDataQt, TheFrameShowsBothGridsAndItsActionsByMode) {
    DemoPupil d;
    for (const char *access : {"Edit", "View"}) {
        Host host;
        host.m.PupilDataAccess = access;
        // Declared after the host, so the frame is destroyed first and the host it was initialised
        // with outlives it. Both passes share one demo pupil; only the frame and the host are new.
        TfrmAdditionalData frame(pupilRecordParts(d.t.ctx), d.t.ui);
        frame.resize(1000, 520);
        frame.initialise(host);
        frame.prepare(host.m);
        frame.showTab(1, YearPage::Keep);
        frame.show();
        // Lets the pending show and layout events run, so the grids and actions are read, and the
        // picture taken, in the state a user would see.
        QApplication::processEvents();
        EXPECT_GT(frame.grid(AdditionalList::Notes)->model()->rowCount(), 0);
        EXPECT_GT(frame.grid(AdditionalList::Qualifications)->model()->rowCount(), 0);
        EXPECT_EQ(frame.grid(AdditionalList::Qualifications)->model()->headerData(0, Qt::Horizontal).toString(),
                  QStringLiteral("Year\nachieved"));
        const bool view = std::string(access) == "View";
        for (AdditionalList list : {AdditionalList::Notes, AdditionalList::Qualifications}) {
            EXPECT_EQ(frame.action(list, ListAction::Add)->isVisible(), !view);
            EXPECT_EQ(frame.action(list, ListAction::Delete)->isVisible(), !view);
            EXPECT_TRUE(frame.action(list, ListAction::Print)->isVisible());
            // A hidden action reads as disabled.
            EXPECT_EQ(frame.action(list, ListAction::Edit)->isEnabled(), !view);
            // Saving changes nothing in the pupil's data, so it stays enabled in View too; this
            // pupil has rows in both lists.
            EXPECT_TRUE(frame.action(list, ListAction::Save)->isEnabled());
        }
        EXPECT_EQ(frame.action(AdditionalList::Notes, ListAction::Print)->toolTip().toStdString(),
                  "Print a report listing all notes for this pupil to your default printer");
        saveShot(frame, std::string("additional-data-frame-") + access);
        frame.release();
    }
}

TEST(AdditionalDataQt, TheNotesBrowserListsThePupilsNotes) {
    DemoPupil d;
    TfmNotesBrowser browser(d.t.ctx.dmPupilData, d.t.ctx.years);
    browser.show();
    QApplication::processEvents();
    EXPECT_EQ(browser.windowTitle(), QStringLiteral("Browse notes"));
    // The expected number comes from the table itself, so the test does not depend on how many
    // notes the demo data gives this pupil.
    EXPECT_EQ(browser.gdNotes()->model()->rowCount(), static_cast<int>(d.t.ctx.dmPupilData.taNotes.count()));
    EXPECT_TRUE(browser.gdNotes()
                    ->model()
                    ->data(browser.gdNotes()->model()->index(0, 0))
                    .toString()
                    .startsWith(QStringLiteral("Created:\n")));
    EXPECT_TRUE(browser.lblPupil()->text().contains(QStringLiteral("\nNC Year ")));
    EXPECT_TRUE(browser.lblPupil()->text().endsWith(QStringLiteral(" (Summer ") +
                                                    QString::fromStdString(d.t.ctx.years.yearText()) + ")"));
    saveShot(browser, "notes-browser");
}

TEST(AdditionalDataQt, TheNoteEditorOpensCentredOnTheGridAndTakesAtMost200Bytes) {
    DemoPupil d;
    core::TdmPupilData &pd = d.t.ctx.dmPupilData;
    pd.taNotes.first();
    // The four numbers are the grid's left, top, width and height on the screen. A dialog of 400
    // by 200 would open at 100 + (800 - 400) / 2 = 300 across and 120 + (300 - 200) / 2 = 170
    // down.
    NoteEditor logic(pd.taMinus0, pd.taNotes, d.t.ui, EditorMode::Edit, {100, 120, 800, 300});
    TfmNoteEditor dialog(logic);
    dialog.show();
    QApplication::processEvents();
    // The place depends on the dialog's outer size, which is known only once it has been shown, so
    // the expected point is worked out here from the frame geometry and not from fixed numbers.
    const ScreenPoint at = logic.position(dialog.frameGeometry().width(), dialog.frameGeometry().height());
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(at.left, at.top));
    EXPECT_EQ(dialog.edNote()->toPlainText().toStdString(), logic.initialText());
    saveShot(dialog, "note-editor");
    // The limit counts UTF-8 bytes and not characters: 150 letters make 300 bytes, and the box
    // keeps the first 200 of them, which is 100 whole letters.
    dialog.edNote()->setPlainText(QString(150, QChar(0x00E9)));  // é: two bytes each
    EXPECT_EQ(dialog.edNote()->toPlainText().toUtf8().size(), 200);
    EXPECT_EQ(dialog.edNote()->toPlainText().size(), 100);
}

TEST(AdditionalDataQt, TheQualificationEditorFocusesWhatIsMissing) {
    DemoPupil d;
    AddQualsEditor logic(pupilRecordParts(d.t.ctx), d.t.ui, EditorMode::Add, {});
    TfmAddQualsEditor dialog(logic);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.cbAcadYear()->currentIndex(), -1);
    // With nothing filled in, the year is the first thing reported missing. The dialog must stay
    // open and put the focus on the year box.
    dialog.bbOK()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), dialog.cbAcadYear());
    dialog.cbAcadYear()->setCurrentIndex(0);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand to make the dialog take the year and fill the NC year label.
    emit dialog.cbAcadYear()->activated(0);
    EXPECT_FALSE(dialog.lblNcYear()->text().isEmpty());
    dialog.bbOK()->click();
    EXPECT_EQ(dialog.focusWidget(), dialog.cbQualType());
    // One message for each refused OK: the first for the year, the second for the type.
    EXPECT_EQ(d.t.ui.messages().size(), 2u);
    saveShot(dialog, "qualification-editor-add");

    // The editor in Edit mode works on the table's current record, so the table is put on a
    // qualification before the editor is made.
    d.t.ctx.dmPupilData.taAddQuals.first();
    AddQualsEditor edit(pupilRecordParts(d.t.ctx), d.t.ui, EditorMode::Edit, {});
    TfmAddQualsEditor shown(edit);
    shown.show();
    QApplication::processEvents();
    EXPECT_EQ(shown.cbQualType()->currentText().toStdString(), edit.qualType());
    EXPECT_EQ(shown.lblNcYear()->text().toStdString(), edit.ncYear());
    saveShot(shown, "qualification-editor-edit");
}

TEST(AdditionalDataQt, TheTypeDialogTakesAtMost25Bytes) {
    DemoPupil d;
    UserQualTypeDlg logic(pupilRecordParts(d.t.ctx), d.t.ui, EditorMode::Add);
    TfmUserQualTypeDlg dialog(logic);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add a school-maintained additional qualification type"));
    dialog.edQualType()->setFocus();
    dialog.edQualType()->insert(QStringLiteral("Łucja's swimming award"));  // 23 bytes
    // The text holds 23 bytes and the limit is 25. One more letter of two bytes would just fit,
    // but the insertion is refused as a whole, so neither letter appears. The note box differs: it
    // cuts a text that is too long.
    dialog.edQualType()->insert(QStringLiteral("ąą"));                      // 4 more: refused
    EXPECT_EQ(dialog.edQualType()->text(), QStringLiteral("Łucja's swimming award"));
    saveShot(dialog, "qualification-type-dialog");
}

// Whether a record of `table`'s file holds `text` in `field`, read by a cursor of its own.
bool fileHolds(const core::TableComponent &table, const char *field, const std::string &text) {
    // A separate cursor leaves the position of the window's own table alone and reads what is in
    // the file. The field is trimmed and the text is not, so a text ending in blanks would not be
    // found.
    dbf::Cursor all;
    openBeside(all, table, true);
    for (all.first(); !all.eof(); all.next())
        if (core::trimmedText(all, field) == text) return true;
    return false;
}

// The three editors of the additional data frame: what the user typed or chose is not thrown
// away by Escape, Cancel or the close box without the question. Each case enters a text new to
// its table, so the cases share one tree.
TEST(AdditionalDataQt, EveryEditorAsksBeforeWhatWasEnteredIsThrownAway) {
    DemoPupil d;
    core::TdmPupilData &pd = d.t.ctx.dmPupilData;
    // Shared by the three makers below. Each run of a maker takes the next number for its text, so
    // a text stored by an earlier run cannot make a later stored() true by mistake.
    int entry = 0;
    using tarlo::test::EditedDialog;

    tarlo::test::expectAsksBeforeThrowingAway("note editor", [&] {
        // The logic is declared before the dialog because the dialog is built on it. Members are
        // destroyed in reverse order, so the dialog also goes first.
        struct Open {
            explicit Open(DemoPupil &d)
                : logic(d.t.ctx.dmPupilData.taMinus0, d.t.ctx.dmPupilData.taNotes, d.t.ui, EditorMode::Add, {}),
                  dialog(logic) {}
            NoteEditor logic;
            TfmNoteEditor dialog;
        };
        // Shared ownership keeps the logic and the dialog alive after the maker returns: the enter
        // and shown functions hold them, and so does keep.
        auto o = std::make_shared<Open>(d);
        const std::string text = "Swam a width unaided " + std::to_string(++entry);
        EditedDialog e{&o->dialog, &d.t.ui};
        e.enter = [o, text] { QTest::keyClicks(o->dialog.edNote(), QString::fromStdString(text)); };
        e.shown = [o, text] { return o->dialog.edNote()->toPlainText().toStdString() == text; };
        e.stored = [&pd, text] { return fileHolds(pd.taNotes, "NOTE", text); };
        e.keep = o;
        return e;
    });

    tarlo::test::expectAsksBeforeThrowingAway("qualification editor", [&] {
        struct Open {
            explicit Open(DemoPupil &d) : logic(pupilRecordParts(d.t.ctx), d.t.ui, EditorMode::Add, {}), dialog(logic) {}
            AddQualsEditor logic;
            TfmAddQualsEditor dialog;
        };
        auto o = std::make_shared<Open>(d);
        const std::string text = "Bronze award " + std::to_string(++entry);
        EditedDialog e{&o->dialog, &d.t.ui};
        e.enter = [o, text] {
            // The year, the type and the level chosen with the arrow key, as a person picks
            // from a closed list; then the details typed.
            for (QComboBox *box : {o->dialog.cbAcadYear(), o->dialog.cbQualType(), o->dialog.cbNQFLevel()}) {
                box->setFocus();
                // One press of the down key takes a box from no choice to its first entry, index
                // 0, which shown checks for the year. A key press also runs the box's handling of
                // user input, which setCurrentIndex would pass by.
                QTest::keyClick(box, Qt::Key_Down);
            }
            o->dialog.edNote()->setFocus();
            QTest::keyClicks(o->dialog.edNote(), QString::fromStdString(text));
        };
        e.shown = [o, text] {
            return o->dialog.edNote()->toPlainText().toStdString() == text && o->dialog.cbAcadYear()->currentIndex() == 0;
        };
        // The details text is the one numbered value in the record, so it alone tells this
        // qualification from those already in the file.
        e.stored = [&pd, text] { return fileHolds(pd.taAddQuals, "QUAL_NOTE", text); };
        e.keep = o;
        return e;
    });

    tarlo::test::expectAsksBeforeThrowingAway("qualification type dialog", [&] {
        struct Open {
            explicit Open(DemoPupil &d) : logic(pupilRecordParts(d.t.ctx), d.t.ui, EditorMode::Add), dialog(logic) {}
            UserQualTypeDlg logic;
            TfmUserQualTypeDlg dialog;
        };
        auto o = std::make_shared<Open>(d);
        // The text must stay within the type box's 25 bytes, or the last keys would be refused and
        // shown would fail. "Lifesaving 12" takes 13.
        const std::string text = "Lifesaving " + std::to_string(++entry);
        EditedDialog e{&o->dialog, &d.t.ui};
        e.enter = [o, text] { QTest::keyClicks(o->dialog.edQualType(), QString::fromStdString(text)); };
        e.shown = [o, text] { return o->dialog.edQualType()->text().toStdString() == text; };
        e.stored = [&pd, text] { return fileHolds(pd.taUserQualTypes, "TYPE", text); };
        e.keep = o;
        return e;
    });
}

class RecordingPrinting : public reports::ReportPrinting {
public:
    // Takes the place of the printer: it keeps the report's title and answers true, so a test can
    // count the prints without any paper or print dialog.
    bool printWithSetup(reports::Report &report) override {
        printed.push_back(report.title);
        return true;
    }
    std::vector<std::string> printed;
};

TEST(AdditionalDataQt, TheListsPrintAndSaveThePupilsNotesAndQualifications) {
    DemoPupil d;
    core::TdmPupilData &pd = d.t.ctx.dmPupilData;
    pd.taNotes.first();
    const std::string note = core::trimmedText(pd.taNotes, "NOTE");
    pd.taAddQuals.first();
    const std::string type = core::trimmedText(pd.taAddQuals, "QUAL_TYPE");
    // Remembered so that the last check can show that printing and saving the lists leave the
    // table on the same qualification.
    const std::uint32_t onQual = pd.taAddQuals.recno();
    const std::string folder = d.t.tree.data("saved");
    std::filesystem::create_directories(folder);
    struct Case {
        AdditionalList list;
        const char *file;
        std::string expected;
    };
    for (const Case &c :
         {Case{AdditionalList::Notes, "notes.pdf", note}, Case{AdditionalList::Qualifications, "quals.pdf", type}}) {
        // The file answer is given before the save, which asks for the name while it runs.
        d.t.ui.answerFile(ui::FileAnswer{folder + "/" + c.file, 1});
        RecordingPrinting printing;
        outputPupilList(reports::pupilReportParts(d.t.ctx), d.t.ui, printing, c.list, ReportOutput::Save);
        ASSERT_TRUE(std::filesystem::exists(folder + "/" + c.file)) << c.file;
        // pdftotext breaks long lines: compare the words alone.
        const std::string text = tarlo::test::pdfWords(folder + "/" + c.file);
        // The first 12 characters are enough to know the text by; a shorter text is searched for
        // whole, since substr stops at its end.
        EXPECT_NE(text.find(c.expected.substr(0, 12)), std::string::npos) << text;
        EXPECT_NE(text.find(core::trimmedText(pd.taMinus0, "SURNAME")), std::string::npos) << text;
        outputPupilList(reports::pupilReportParts(d.t.ctx), d.t.ui, printing, c.list, ReportOutput::Print);
        // Printing is new in each pass, so a count of one proves two things: Print reached it
        // once, and the Save before it did not reach it at all.
        EXPECT_EQ(printing.printed.size(), 1u);
    }
    // The first question asked came from the notes pass, so the suggested file name is the one for
    // notes, with the pupil's forename and surname.
    const ui::FileChoice &asked = d.t.ui.asked().at(0).file;
    EXPECT_EQ(asked.fileName, "TARLO notes for " + core::trimmedText(pd.taMinus0, "FORENAME") + " " +
                                  core::trimmedText(pd.taMinus0, "SURNAME"));
    EXPECT_EQ(pd.taAddQuals.recno(), onQual);
}

class HeaderHost : public PupilHeaderHost {
public:
    const PupilWindowModes &modes() const override { return m; }
    void UpdateSaveState() override {}
    void basisNeedChanged() override {}
    PupilWindowModes m;
};

TEST(AdditionalDataQt, TheNotesButtonOpensTheBrowserWhileThePupilHasNotes) {
    DemoPupil d;
    HeaderHost host;
    QtPupilHeaderPanel panel(pupilPanelsData(d.t.ctx));
    panel.initialise(host);
    panel.prepare(host.m);
    panel.refresh(false);
    // The panel itself is never shown, so isVisible() would be false in any case. isVisibleTo()
    // asks whether the button would appear if the panel did. Until a browser is handed in, it
    // would not.
    EXPECT_FALSE(panel.notesButton()->isVisibleTo(&panel));
    int opened = 0;
    panel.setNotesBrowser([&](QWidget *) { ++opened; });
    EXPECT_TRUE(panel.notesButton()->isVisibleTo(&panel));
    EXPECT_EQ(panel.notesButton()->toolTip(), QStringLiteral("Browse notes for this pupil"));
    EXPECT_TRUE(panel.notesButton()->isEnabled());
    panel.notesButton()->click();
    EXPECT_EQ(opened, 1);

    core::TableComponent &notes = d.t.ctx.dmPupilData.taNotes;
    // Goes back to the first row after each delete, so no position has to be kept across the
    // removal; the loop ends when the pupil has no note left.
    for (notes.first(); !notes.isEmpty(); notes.first()) notes.deleteRecord();
    // The panel is refreshed after the deletes, and only then is the button expected to be
    // disabled.
    panel.refresh(false);
    EXPECT_FALSE(panel.notesButton()->isEnabled());
    panel.release();
}

}  // namespace
}  // namespace tarlo::pupils::test
