// The basic-data and Key Stage 4 frames in the per-pupil window offscreen on the School demo
// tree, and the class dialog: what they show, the read-only look, "New class..." and the
// pictures (test-output/pupils/BasicDataFrame.png, KeyStage4Frame.png, ClassDialog*.png).

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "core/base/CursorReading.h"
#include "core/modules/PupilKey.h"
#include "pupils/QtPupilHeaderPanel.h"
#include "pupils/QtPupilListPanel.h"
#include "pupils/TfmClassDlg.h"
#include "pupils/TfmData2.h"
#include "pupils/TfrmBasicData.h"
#include "pupils/TfrmKeyStage4Data.h"
#include "settings/ClassList.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "TarloTestPaths.h"
#include "tests/support/EditedDialogCases.h"
#include "tests/support/QtTestKit.h"
#include "pupils/PupilContext.h"

namespace tarlo::pupils::test {
namespace {

using tarlo::test::offscreenApp;

// Drives the per-pupil window and the class dialog offscreen, as a user would, and checks both the
// widgets and the tables beneath them. Each test builds its own demo tree; the frame tests then
// open a window over it, whose factories hand back pointers to the two frames. Clicks, typed keys
// and triggered actions are followed by a run of the event loop before results are read. Tables
// must be opened before a window or class dialog is built on them, and the tree must outlive both.
// Pictures are saved along the way.
void saveShot(QWidget &window, const std::string &name) { tarlo::test::saveShot(window, "pupils", name); }

// The window with the two frames; "New class..." adds `newClass` through the class dialog's
// logic (the dialog itself is pictured on its own).
struct FramesWindow {
    // Sets the year and audit values, opens the tables, and only then builds and shows the window.
    // The frame factories capture this object's address, so it must stay where it was built; its
    // declared destructor and unique_ptr member rule out copying and moving.
    explicit FramesWindow(PupilTree &t, const std::string &access, std::string newClass = "9Z") {
        t.ctx.years.HistoryYearCount = 1;
        t.ctx.audit.CurrentAuditMethod = 1;
        openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
        PupilWindowParts parts;
        parts.listPanel = [&t] { return std::make_unique<QtPupilListPanel>(pupilPanelsData(t.ctx), t.ui); };
        parts.headerPanel = [&t] { return std::make_unique<QtPupilHeaderPanel>(pupilPanelsData(t.ctx)); };
        // The frame belongs to the window once returned; the raw pointer kept here is only for the
        // tests to reach it.
        parts.frames.add(FrameSlot::BasicData, [this, &t, newClass] {
            // Stands in for the modal class dialog: it runs the dialog's logic with the given code
            // and returns the saved code, or an empty string when OK is refused.
            auto f = std::make_unique<TfrmBasicData>(pupilRecordParts(t.ctx), t.ui, t.handlers(), [&t, newClass] {
                // The code list is rebuilt from the table before the dialog logic is made, so it
                // starts from the classes now stored.
                settings::rebuildClassCodeList(t.ctx.dmPupilData.taClassList, t.ctx.lookups.ClassCodeList);
                ClassDlg dialog(pupilRecordParts(t.ctx), t.ui, ClassDialogMode::Add);
                dialog.edClassChange(newClass);
                return dialog.bbOKClick() ? dialog.savedCode() : std::string();
            });
            basic = f.get();
            return f;
        });
        parts.frames.add(FrameSlot::KeyStage4, [this, &t] {
            auto f = std::make_unique<TfrmKeyStage4Data>(t.ctx.dmPupilData, t.ctx.lookups, t.ui);
            ks4 = f.get();
            return f;
        });
        window = std::make_unique<TfmData2>(pupilWindowData(t.ctx), t.ui, std::move(parts), t.handlers());
        PupilWindowModes modes;
        modes.PupilDataAccess = access;
        window->showWithModes(modes);
        QApplication::processEvents();
    }
    // Drops any pending edit before closing, so a test that stops halfway at a failed ASSERT does
    // not close the window over an unsaved record.
    ~FramesWindow() {
        if (window && window->isVisible()) {
            window->logic().acPupilsCancel();
            window->reject();
        }
    }
    // The first pupil whose year group is above 9 becomes current.
    bool toKeyStage4Pupil(PupilTree &t) {
        // Moves the real cursor of the current-pupil table, so the window follows to the pupil
        // found. If there is none the cursor is left at the end and the result is false, which
        // callers must treat as fatal.
        core::TableComponent &current = t.ctx.dmPupilData.taMinus0;
        for (current.first(); !current.eof(); current.next())
            if (current.field("YEAR_GRP").asNumber() > 9) return true;
        return false;
    }

    // Owns the frames; the two pointers below are valid only while it lives and stay null until
    // the factories have run.
    std::unique_ptr<TfmData2> window;
    TfrmBasicData *basic = nullptr;
    TfrmKeyStage4Data *ks4 = nullptr;
};

TEST(PupilFramesQt, BasicDataFrameOnTheSchoolDemo) {
    offscreenApp();
    PupilTree t;
    ASSERT_TRUE(t.started);
    t.ctx.settings.MisSims = false;  // classes are kept here, not in the school's information system
    // Declared after the tree, so it is destroyed first, while the tables its destructor cancels
    // on still exist.
    FramesWindow x(t, "Edit");
    ASSERT_NE(x.basic, nullptr);
    x.window->dataTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    TfrmBasicData &f = *x.basic;
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(f.findChild<QGroupBox *>("gbYearAtTest")->title().toStdString(),
              "Information specific to academic year " + t.ctx.years.academicYearText());
    EXPECT_EQ(f.findChild<QLineEdit *>("edSurname")->text().toStdString(),
              core::trimmedText(t.ctx.dmPupilData.taMinus0, "SURNAME"));
    EXPECT_TRUE(f.findChild<QLineEdit *>("edSurname")->isReadOnly());
    // Blue text is the read-only look, checked again on the locked grade boxes.
    EXPECT_EQ(f.findChild<QLineEdit *>("edSurname")->palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_FALSE(f.findChild<QLineEdit *>("edPupilId")->isVisible()) << "a school shows no Vorn identifier";
    // The installed year: meals and care read-only even for an administrator.
    EXPECT_FALSE(f.check(BasicCheck::Fsm)->isEnabled());
    EXPECT_EQ(f.check(BasicCheck::Fsm)->toolTip().toStdString(), "Read only");
    const std::size_t premium = t.ctx.lookups.PupilPremiumTypes.size();
    // The group shows only when there are premium types to list, so the check holds for demo data
    // with or without them.
    EXPECT_EQ(f.findChild<QGroupBox *>("gbPupilPremium")->isVisible(), premium > 0);
    EXPECT_TRUE(f.cbClass()->isEnabled());
    EXPECT_TRUE(f.sbCreateClass()->isVisible());
    saveShot(*x.window, "BasicDataFrame");

    // "New class...": the class is the record's at once, the record stays in edit, and the
    // drop-down shows every class.
    QTest::mouseClick(f.sbCreateClass(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(f.cbClass()->currentText().toStdString(), "9Z");
    EXPECT_EQ(f.cbClass()->maxVisibleItems(), f.cbClass()->count());
    EXPECT_EQ(f.cbClass()->count(), static_cast<int>(t.ctx.lookups.ClassCodeList.size()));
    // Adding the class changes the pupil's record but does not post it; Save must still be
    // pressed.
    EXPECT_EQ(t.ctx.dmPupilData.taMinus0.state(), dbf::CursorState::Edit);
    EXPECT_TRUE(x.window->saveAction()->isEnabled());
    // Leaves the pupil's record without the new class.
    x.window->logic().acPupilsCancel();
}

TEST(PupilFramesQt, KeyStage4FrameForATeacherAndAnAdministrator) {
    offscreenApp();
    PupilTree t;
    ASSERT_TRUE(t.started);
    {
        // The inner scope closes the teacher's window before a second one is opened on the same
        // tables.
        FramesWindow x(t, "Teacher");
        ASSERT_TRUE(x.toKeyStage4Pupil(t));
        x.window->dataTabs()->setCurrentIndex(2);
        QApplication::processEvents();
        ASSERT_TRUE(x.ks4->isVisible());
        // Reaches each box by casting its number, which relies on the enum running from 0 without
        // gaps.
        for (int b = 0; b < kGcseBoxCount; ++b) {
            QComboBox *c = x.ks4->combo(static_cast<GcseBox>(b));
            EXPECT_FALSE(c->isEnabled()) << "a teacher cannot open the list";
            // The colour is read from the Disabled group because that is the one Qt paints a
            // disabled combo with.
            EXPECT_EQ(c->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::blue));
        }
        saveShot(*x.window, "KeyStage4Frame-teacher");
    }
    FramesWindow x(t, "Edit");
    ASSERT_TRUE(x.toKeyStage4Pupil(t));
    x.window->dataTabs()->setCurrentIndex(2);
    QApplication::processEvents();
    QComboBox *english = x.ks4->combo(GcseBox::EnglishResult);
    ASSERT_TRUE(english->isEnabled());
    // An empty entry followed by the eight grades from G up to A*, so C is at 5 and B at 6.
    EXPECT_EQ(english->count(), 9);
    EXPECT_EQ(english->itemText(0).toStdString(), "");
    // Choosing a grade other than the stored one matters: picking the same one would change
    // nothing and Save would stay disabled.
    EXPECT_EQ(english->itemText(8).toStdString(), "A*");
    // "C", or "B" when the demo pupil has a C already.
    const int chosen = english->currentText() == QStringLiteral("C") ? 6 : 5;
    const std::string grade = english->itemText(chosen).toStdString();
    english->setCurrentIndex(chosen);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand.
    emit english->activated(chosen);
    QApplication::processEvents();
    EXPECT_EQ(english->currentText().toStdString(), grade);
    EXPECT_TRUE(x.window->saveAction()->isEnabled());
    saveShot(*x.window, "KeyStage4Frame");
    x.window->saveAction()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(x.window->saveAction()->isEnabled());
    // Read from the table rather than the box, to show that the grade was written.
    EXPECT_EQ(core::trimmedText(t.ctx.dmPupilData.taGcse, "ENG_RES"), grade);
}

// Grades typed into the boxes; a stored value that is no grade is shown as stored, in red, and
// Save refuses until it is mended, losing nothing.
TEST(PupilFramesQt, KeyStage4GradesAreTypedAndAStrangeGradeIsShownAndKept) {
    offscreenApp();
    PupilTree t;
    ASSERT_TRUE(t.started);
    FramesWindow x(t, "Edit");
    ASSERT_TRUE(x.toKeyStage4Pupil(t));
    core::TableComponent &gcse = t.ctx.dmPupilData.taGcse;
    const double pupil = t.ctx.dmPupilData.taMinus0.field("PUPIL_ID").asNumber();
    // The pupil may have no GCSE record yet. A new one needs the pupil's identifier to belong to
    // them; an existing one is put into edit instead.
    if (gcse.isEmpty() || gcse.recno() == 0) {
        gcse.append();
        gcse.setField("PUPIL_ID", dbf::Value::number(pupil));
    } else {
        gcse.edit();
    }
    // Clears all four grades first, so that the strange one set next is the only value Save can
    // object to.
    for (const char *f : {"ENG_PRED", "ENG_RES", "MATHS_PRED", "MATHS_RES"}) gcse.setField(f, dbf::Value::text(""));
    gcse.setField("ENG_PRED", dbf::Value::text("Z*"));
    // Posted before the tab is shown, so the value counts as stored and not as a pending change.
    gcse.post();
    x.window->dataTabs()->setCurrentIndex(2);
    // Keyboard focus takes effect only in the active window, and the typed grades below depend on
    // boxes gaining and losing it.
    QApplication::setActiveWindow(x.window.get());
    QApplication::processEvents();
    ASSERT_TRUE(x.ks4->isVisible());

    QComboBox *predicted = x.ks4->combo(GcseBox::EnglishPredicted);
    EXPECT_EQ(predicted->currentText().toStdString(), "Z*");
    EXPECT_EQ(predicted->lineEdit()->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(predicted->toolTip().toStdString(), KeyStage4Data::flagHint());
    EXPECT_FALSE(x.window->saveAction()->isEnabled()) << "showing it changes nothing";

    // "c" typed into the Mathematics result and the box left.
    QComboBox *maths = x.ks4->combo(GcseBox::MathsResult);
    maths->lineEdit()->setFocus();
    // Selecting the text first makes the typed letter replace the content instead of adding to it.
    maths->lineEdit()->selectAll();
    QTest::keyClicks(maths->lineEdit(), "c");
    // Moving the focus to another box is what ends the entry and turns "c" into "C".
    x.ks4->combo(GcseBox::EnglishResult)->lineEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(maths->currentText().toStdString(), "C");
    ASSERT_TRUE(x.window->saveAction()->isEnabled());
    saveShot(*x.window, "KeyStage4Frame-typed-and-flagged");

    // Save refuses while "Z*" stands; the file keeps it and the typed grade stays pending.
    x.window->saveAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(t.ui.lastMessage().text, "A GCSE grade must be one of G, F, E, D, C, B, A or A*");
    EXPECT_TRUE(x.window->saveAction()->isEnabled());
    // The refusal leaves the record in edit, so nothing typed is lost and Save can be tried again.
    EXPECT_EQ(gcse.state(), dbf::CursorState::Edit);
    EXPECT_EQ(predicted->currentText().toStdString(), "Z*");
    EXPECT_EQ(maths->currentText().toStdString(), "C");

    // A grade typed over it: Save writes both.
    predicted->lineEdit()->setFocus();
    predicted->lineEdit()->selectAll();
    QTest::keyClicks(predicted->lineEdit(), "d");
    // Return ends the entry here, the other way besides leaving the box.
    QTest::keyClick(predicted->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(predicted->currentText().toStdString(), "D");
    x.window->saveAction()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(x.window->saveAction()->isEnabled()) << t.ui.lastMessage().text;
    EXPECT_EQ(core::trimmedText(gcse, "ENG_PRED"), "D");
    EXPECT_EQ(core::trimmedText(gcse, "MATHS_RES"), "C");
}

TEST(PupilFramesQt, ClassDialogPictures) {
    offscreenApp();
    PupilTree t;
    ASSERT_TRUE(t.started);
    t.ctx.years.HistoryYearCount = 1;
    t.ctx.audit.CurrentAuditMethod = 1;
    openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
    settings::rebuildClassCodeList(t.ctx.dmPupilData.taClassList, t.ctx.lookups.ClassCodeList);
    {
        // The logic is declared before the dialog that is built on it, so it is destroyed after
        // it.
        ClassDlg logic(pupilRecordParts(t.ctx), t.ui, ClassDialogMode::Add);
        TfmClassDlg dialog(logic);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle().toStdString(), logic.caption());
        EXPECT_FALSE(dialog.bbOK()->isEnabled());
        // Thirteen characters are typed and the last three, "IJK", are not taken.
        QTest::keyClicks(dialog.edClass(), "12ABCDEFGHIJK");
        EXPECT_EQ(dialog.edClass()->text().toStdString(), "12ABCDEFGH") << "ten bytes";
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        // Emptying the box must disable OK again, not just leave it as the first entry set it.
        dialog.edClass()->selectAll();
        QTest::keyClick(dialog.edClass(), Qt::Key_Backspace);
        EXPECT_FALSE(dialog.bbOK()->isEnabled());
        QTest::keyClicks(dialog.edClass(), "5C");
        saveShot(dialog, "ClassDialog-add");
        // The answer has to be queued before the dialog is closed, because the question is asked
        // during the reject call.
        t.ui.answer(ui::Button::No);  // "Save changes before closing?": the typed code is not kept
        dialog.reject();
    }
    // Edit mode works on the current row of the class list, so there must be one.
    ASSERT_FALSE(t.ctx.dmPupilData.taClassList.eof());
    ClassDlg logic(pupilRecordParts(t.ctx), t.ui, ClassDialogMode::Edit);
    TfmClassDlg dialog(logic);
    dialog.show();
    EXPECT_EQ(dialog.edClass()->text().toStdString(), logic.originalClassCode());
    saveShot(dialog, "ClassDialog-edit");
    // Nothing was typed in this dialog, so no answer is queued for a question.
    dialog.reject();
}

// A class code typed into the class dialog is not thrown away by Escape, Cancel or the close box
// without the question; Yes adds the class to the year's list.
TEST(PupilFramesQt, TheClassDialogAsksBeforeATypedCodeIsThrownAway) {
    offscreenApp();
    PupilTree t;
    ASSERT_TRUE(t.started);
    t.ctx.years.HistoryYearCount = 1;
    t.ctx.audit.CurrentAuditMethod = 1;
    openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
    core::TableComponent &classes = t.ctx.dmPupilData.taClassList;
    int entry = 0;
    tarlo::test::expectAsksBeforeThrowingAway("class dialog", [&] {
        settings::rebuildClassCodeList(classes, t.ctx.lookups.ClassCodeList);
        // Member order matters: the logic is initialised before the dialog that takes it, and
        // destroyed after it.
        struct Open {
            explicit Open(PupilTree &t) : logic(pupilRecordParts(t.ctx), t.ui, ClassDialogMode::Add), dialog(logic) {}
            ClassDlg logic;
            TfmClassDlg dialog;
        };
        auto o = std::make_shared<Open>(t);
        // A new code each time, Q1, then Q2 and so on, so a class stored in an earlier round
        // cannot pass for the one typed now.
        const std::string code = "Q" + std::to_string(++entry);
        tarlo::test::EditedDialog e{&o->dialog, &t.ui};
        e.enter = [o, code] { QTest::keyClicks(o->dialog.edClass(), QString::fromStdString(code)); };
        e.shown = [o, code] { return o->dialog.edClass()->text().toStdString() == code; };
        // Searches the table from its first row and leaves the cursor on the match, or at the end
        // when the code was not stored.
        e.stored = [&classes, code] {
            for (classes.first(); !classes.eof(); classes.next())
                if (core::trimmedText(classes, "CLASS") == code) return true;
            return false;
        };
        // The dialog is handed over as a plain pointer, so this shared owner keeps it and its
        // logic alive after the factory returns.
        e.keep = o;
        return e;
    });
}

}  // namespace
}  // namespace tarlo::pupils::test
