// The settings dialogs offscreen: each is shown over a started demo tree, driven through its
// controls and saved as a picture under the build folder (test-output/setup) to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include "core/IniFile.h"
#include "core/base/CursorReading.h"
#include "core/modules/TableComponent.h"
#include "settings/SettingsContext.h"
#include "settings/TfmClassList.h"
#include "settings/TfmGetSchoolNum.h"
#include "settings/TfmNoDataList.h"
#include "settings/TfmOptionsDialog.h"
#include "settings/TfmSetTarloYr.h"
#include "settings/TfmUserQualTypeList.h"
#include "tests/settings/SettingsFixture.h"
#include "TarloTestPaths.h"
#include "tests/support/EditedDialogCases.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::settings::test {
namespace {

using tarlo::test::offscreenApp;

// The window with any popup of it drawn where it lies on the screen.
void saveShot(QWidget &window, const std::string &name, QWidget *popup = nullptr) {
    tarlo::test::saveShot(window, "setup", name, popup);
    // A missing picture makes file_size throw, and one of 1000 bytes or fewer is taken as a failed
    // drawing. Both fail the test.
    EXPECT_GT(std::filesystem::file_size(tarlo::test::testOutputFolder("setup") + "/" + name + ".png"), 1000u);
}

// Puts a whole text into a box as if the user had typed it. In Qt setText does not send
// textEdited, so the signal is sent by hand to reach code that listens for typing only. The events
// are then processed so that the window is up to date when the caller checks it.
void typeInto(QLineEdit *edit, const QString &text) {
    edit->setFocus();
    edit->setText(text);
    emit edit->textEdited(text);
    QApplication::processEvents();
}

// Drives the window and its logic together over one table. The table is opened, put in name order
// and set on its first record before either is built, because both are given the same open table.
TEST(SchoolChoiceWindow, TheControlsFollowTheLogicAndOkClosesWithTheSchool) {
    offscreenApp();
    StartedTree la(mkdemo::InstallType::La);
    core::TableComponent &schools = la.ctx.dmLookup.taSchools;
    schools.open();
    schools.setOrder("NAME");
    schools.first();
    // Local globals take the result of OK, so the installation values of the started tree are not
    // involved.
    core::InstallationFlags globals;
    GetSchoolNum logic(schools, globals, kShowDataSchoolCaption);
    TfmGetSchoolNum dialog(logic, schools);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "Select school for which to show TARLO assessment data");
    EXPECT_FALSE(dialog.bbOK()->isEnabled());
    EXPECT_EQ(dialog.schoolList()->model()->rowCount(), 6);
    EXPECT_EQ(dialog.schoolList()->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(dialog.schoolList()->model()->headerData(1, Qt::Horizontal).toString(), "DfE");

    typeInto(dialog.edSchoolNum(), "9991001");
    EXPECT_EQ(dialog.cbSchool()->currentText(), "Hollins Lane Primary School");
    EXPECT_EQ(dialog.edSchoolType()->text(), "Mainstream school");
    EXPECT_TRUE(dialog.bbOK()->isEnabled());

    // A full number that no school has. The logic clears its own values, and the window must then
    // empty the box the user has just typed in, as well as the school shown by the number before.
    typeInto(dialog.edSchoolNum(), "9990009");
    EXPECT_EQ(dialog.edSchoolNum()->text(), "");
    EXPECT_EQ(dialog.cbSchool()->currentText(), "");
    EXPECT_FALSE(dialog.bbOK()->isEnabled());

    // The list opens by name; choosing its fourth school fills the number and the type.
    dialog.cbSchool()->showPopup();
    QApplication::processEvents();
    // The open list is a window of its own, so it is passed separately to be drawn into the
    // picture of the dialog.
    saveShot(dialog, "school-choice-list-open", dialog.schoolList()->window());
    dialog.cbSchool()->hidePopup();
    // Rows count from 0, so row 3 in name order is Oakmere School with the number 9997004.
    dialog.chooseRow(3);
    EXPECT_EQ(dialog.edSchoolNum()->text(), "9997004");
    EXPECT_EQ(dialog.cbSchool()->currentText(), "Oakmere School");
    EXPECT_EQ(dialog.edSchoolType()->text(), "Special school");
    EXPECT_TRUE(dialog.bbOK()->isEnabled());
    saveShot(dialog, "school-choice");

    // A real click on the button, so the test covers the path from the button through the logic to
    // the result of the dialog, and not the logic alone.
    dialog.bbOK()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(globals.SchoolNumber, "9997004");
    EXPECT_EQ(globals.SchoolName, "Oakmere School");
    schools.close();
}

// Entering the DfE number box, by a click or by Tab, selects the whole number, so that a number
// typed after it replaces the old one (a full box would refuse the digits and leave OK enabled on
// the old school).
TEST(SchoolChoiceWindow, ANumberTypedAfterEnteringTheBoxReplacesTheOldOne) {
    offscreenApp();
    StartedTree la(mkdemo::InstallType::La);
    core::TableComponent &schools = la.ctx.dmLookup.taSchools;
    schools.open();
    schools.setOrder("NAME");
    schools.first();
    struct Case {
        const char *how;
        bool byClick;
    };
    // Each way of entering the box gets its own globals, logic and window, so the number typed in
    // the first pass cannot help the second. Only the open table is shared.
    for (const Case &c : {Case{"a click", true}, Case{"Tab", false}}) {
        SCOPED_TRACE(c.how);
        core::InstallationFlags globals;
        GetSchoolNum logic(schools, globals, kShowDataSchoolCaption);
        TfmGetSchoolNum dialog(logic, schools);
        dialog.show();
        // QApplication::focusWidget reports a widget of the active window only, so without this
        // the focus check further down would fail.
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
        QLineEdit *number = dialog.edSchoolNum();
        // Real key presses are used here and not typeInto, because setText would replace the old
        // number whether or not it was selected.
        QTest::keyClicks(number, "9991001");
        ASSERT_EQ(dialog.cbSchool()->currentText(), "Hollins Lane Primary School");
        // The focus has to leave the box first, or the click or Tab below would not count as
        // entering it. The button can take the focus because the number just typed has enabled it.
        dialog.bbOK()->setFocus();
        QApplication::processEvents();
        if (c.byClick) {
            // A click in the middle would normally just place the text cursor and select nothing,
            // so the selection has to survive the mouse press and release.
            QTest::mouseClick(number, Qt::LeftButton, {}, QPoint(number->width() / 2, number->height() / 2));
        } else {
            // From Cancel, the last in the Tab order, on round to the number.
            auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("bbCancel"));
            // Stops before the pointer is used if no button has this object name.
            ASSERT_TRUE(cancel);
            cancel->setFocus();
            QTest::keyClick(cancel, Qt::Key_Tab);
        }
        QApplication::processEvents();
        // If the focus went elsewhere, the keys below would still be sent to the box and would
        // prove nothing about entering it.
        ASSERT_EQ(QApplication::focusWidget(), number);
        // One digit is enough to tell the cases apart: with the old number selected the box reads
        // 9, otherwise it would still hold digits of 9991001.
        QTest::keyClicks(number, "9");
        EXPECT_EQ(number->text(), "9") << "the digit replaced the old number";
        EXPECT_FALSE(dialog.bbOK()->isEnabled()) << "no school is chosen by half a number";
        // These six digits complete the 9 already in the box to 9997004.
        QTest::keyClicks(number, "997004");
        EXPECT_EQ(dialog.cbSchool()->currentText(), "Oakmere School");
        EXPECT_TRUE(dialog.bbOK()->isEnabled());
        dialog.reject();
    }
    schools.close();
}

// The positions are compared with each other and not with fixed numbers, as the height of the
// wrapped texts depends on the font.
TEST(EffectiveYearWindow, ShowsTheTextsAndTheYearsAndLaysThemOutByTheirHeight) {
    offscreenApp();
    StartedTree school(mkdemo::InstallType::School, 0);
    // Set before the parts are taken from the context, because the length of the year list checked
    // below depends on it.
    school.ctx.settings.YearOfFirstUse = 2009;
    ScriptedUserInterface ui;
    SetTarloYr logic(setTarloYrParts(school.ctx), ui, {});
    TfmSetTarloYr dialog(logic);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Select TARLO year");
    ASSERT_EQ(dialog.cbYearSelector()->count(), 3);
    EXPECT_EQ(dialog.cbYearSelector()->currentText(), "TARLO 2011");
    EXPECT_EQ(dialog.lblIntro1()->text().toStdString(), logic.intro1());
    // The second text starts 7 pixels below the first; the list sits under both.
    EXPECT_EQ(dialog.lblIntro2()->y(), dialog.lblIntro1()->geometry().bottom() + 1 + 7);
    EXPECT_GT(dialog.cbYearSelector()->y(), dialog.lblIntro2()->geometry().bottom());
    // Leaves at least 40 pixels of the window under the list.
    EXPECT_GE(dialog.height(), dialog.cbYearSelector()->geometry().bottom() + 40);
    saveShot(dialog, "year-choice");
    // OK at once: the same year, the dialog stays.
    dialog.accept();
    // The callers of accept() normally see the window close. Here the logic refuses, so the window
    // must stay and exactly one message must have been shown.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui.messages().size(), 1u);
}

// Opens the options twice over one tree: first with the target switches on, then with them off and
// the LA module on. Both callbacks return false, so neither run is taken as accepted.
TEST(OptionsWindow, BothPagesWithTheBoxesTheLogicShows) {
    offscreenApp();
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = school.ctx;
    ctx.settings.SystemTargets1 = ctx.settings.SystemTargets2 = ctx.settings.SystemAutoTargets = true;
    ScriptedUserInterface ui;
    // The installation's TARLO.INI as the installer writes it, with the customer's address.
    std::string error;
    // Written before the options are opened, so that the logic can find the address. A failed
    // write ends the test here with the error text, since the address checks below would have no
    // meaning.
    ASSERT_TRUE(core::writeIniSection(ctx.folders.IniDirectory + "/TARLO.INI", "TARLO",
                                      {{"Data Directory", ctx.folders.DataDirectory},
                                       {"Data Returns Address", "tarlo.returns@example.org"}},
                                      error))
        << error;
    // runOptions makes the logic and lends it to the callback, which has to build, use and leave
    // the window before it returns.
    runOptions(optionsParts(ctx), ui, {}, [&](OptionsDialog &logic) {
        TfmOptionsDialog dialog(logic);
        dialog.show();
        EXPECT_EQ(dialog.height(), logic.clientHeight());
        EXPECT_EQ(dialog.pages()->count(), 2);
        EXPECT_EQ(dialog.targetBox(OptionsDialog::Targets2)->text(), "Maintain and display targets for 2012");
        // A click on the targets box reaches the logic and disables its levels box.
        dialog.targetBox(OptionsDialog::Targets1)->setChecked(true);
        // The box is ticked first so that the click has a known effect: it takes the tick away. A
        // click also sends the clicked signal, which setChecked alone does not.
        dialog.targetBox(OptionsDialog::Targets1)->click();
        EXPECT_FALSE(dialog.targetBox(OptionsDialog::AutoTargets1)->isEnabled());
        // The data-returns address the installation was given, shown beside the transfer folders.
        const auto *address = dialog.findChild<QLineEdit *>(QStringLiteral("edDataReturnsAddress"));
        // A check followed by an if, because the ASSERT macros return without a value and so
        // cannot stand in a callback that returns bool.
        EXPECT_TRUE(address);
        if (address) {
            EXPECT_EQ(address->text().toStdString(), "tarlo.returns@example.org");
            EXPECT_TRUE(address->isReadOnly());
        }
        EXPECT_EQ(logic.dataReturnsAddress(), "tarlo.returns@example.org");
        saveShot(dialog, "options-basic");
        dialog.pages()->setCurrentIndex(1);
        // Choosing a source on the second page has to rename the aspects button after that source
        // and enable it.
        dialog.sourceButton(OptionsDialog::Source::Pivats)->click();
        EXPECT_EQ(dialog.btSelectAspects()->text(),
                  "Select assessment aspects for which to import results from PIVATS");
        EXPECT_TRUE(dialog.btSelectAspects()->isEnabled());
        saveShot(dialog, "options-external");
        ui.answer(ui::Button::No);  // "Save changes before closing?": the clicks above are not kept
        dialog.reject();
        return false;
    });
    // Without target switches the window is shorter and the directories move up.
    ctx.settings.SystemTargets1 = ctx.settings.SystemTargets2 = false;
    ctx.installation.LaModule = true;
    runOptions(optionsParts(ctx), ui, {}, [&](OptionsDialog &logic) {
        TfmOptionsDialog dialog(logic);
        dialog.show();
        EXPECT_EQ(dialog.height(), 469);
        EXPECT_EQ(dialog.pages()->count(), 1);
        // The numbers 0 to 3 are turned into the four target boxes. isVisibleTo tells whether a
        // box is itself hidden inside the dialog, even if its page or the window is not on screen.
        for (int b = 0; b < 4; ++b)
            EXPECT_FALSE(dialog.targetBox(static_cast<OptionsDialog::TargetBox>(b))->isVisibleTo(&dialog));
        // In Qt bottom() is the last row inside the widget, so 1 is added to get the first row
        // under it, and then the gap of 8. A group at y 10 with height 100 has bottom 109, so the
        // next one starts at 118.
        EXPECT_EQ(dialog.directoriesGroup()->y(), dialog.targetGroup()->geometry().bottom() + 1 + 8);
        saveShot(dialog, "options-no-targets-la");
        // Nothing was changed in this run, so no answer is prepared for a question.
        dialog.reject();
        return false;
    });
}

// A changed option is not thrown away by Escape, Cancel or the close box without the question;
// Yes stores it in the local settings. Each case chooses the tab order the dialog does not show.
TEST(OptionsWindow, AsksBeforeAChangedOptionIsThrownAway) {
    offscreenApp();
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = school.ctx;
    ScriptedUserInterface ui;
    core::TableComponent &local = ctx.dmSettings.taLocalSettings;
    // All cases work on the same tree, so a case that stores its change alters the starting point
    // of the next one. That is why the other tab order is worked out anew inside each run.
    for (const tarlo::test::EditedDialogCase &c : tarlo::test::kEditedDialogCases) {
        SCOPED_TRACE(c.what);
        const bool ran = runOptions(optionsParts(ctx), ui, {}, [&](OptionsDialog &logic) {
            TfmOptionsDialog dialog(logic);
            // The tab order is 0 or 1, so 1 minus it is the one not shown. From 0 it gives 1, and
            // the text expected in the table is Horizontal; from 1 it gives 0 and Vertical.
            const int other = 1 - logic.tabOrder();
            const std::string otherText = other == 1 ? "Horizontal" : "Vertical";
            // The shared case runner knows nothing of this dialog. It is handed three functions:
            // one that makes the change, one that tells whether the window shows it, and one that
            // tells whether the table holds it. They refer to local variables, so they must be
            // used before this callback ends.
            tarlo::test::EditedDialog e{&dialog, &ui};
            e.enter = [&] {
                QAbstractButton *button = dialog.gbDataTabPref()->button(other);
                // Clicks near the left edge, on the round mark of the button. The middle of a wide
                // radio button can lie beyond its text, where a click does nothing.
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
            };
            e.shown = [&] { return dialog.gbDataTabPref()->checkedId() == other; };
            e.stored = [&] {
                // Reads the table itself and not the logic, so a change that stayed in memory does
                // not pass as stored.
                local.first();
                return core::trimmedText(local, "DE_TABPREF") == otherText;
            };
            tarlo::test::runEditedDialogCase(c, e);
            return dialog.result() == QDialog::Accepted;
        });
        // The run must count as accepted exactly in the cases that store the change.
        EXPECT_EQ(ran, c.stored);
    }
}

// Takes three list windows in turn, each in a block of its own so that its window is gone before
// the next one is built.
TEST(ListWindows, TheGridsFollowTheirTablesAndEnableEditOnlyWithARecord) {
    offscreenApp();
    StartedTree la(mkdemo::InstallType::La, 0);
    core::AppContext &ctx = la.ctx;
    // Set before the class list is opened, because the list is limited to the classes of this
    // school.
    ctx.installation.SchoolNumber = "9990009";
    ctx.installation.SchoolName = "Willow Bank School";
    for (const char *code : {"7B", "8C", "ABCDEFGHIJ"})
        appendRow(la.data("Data/PPD/Classes.dbf"), {{"SCHOOL_NUM", shell::test::text("9990009")},
                                                    {"CLASS", shell::test::text(code)},
                                                    {"YEAR", shell::test::text("2011")}});
    // A class of another school. If the limit did not work, the grid would have four rows and not
    // three.
    appendRow(la.data("Data/PPD/Classes.dbf"), {{"SCHOOL_NUM", shell::test::text("9991234")},
                                                {"CLASS", shell::test::text("OTHER")},
                                                {"YEAR", shell::test::text("2011")}});
    {
        // Opens the table and limits it before the logic and the window are built over it.
        openClassList(ctx.dmPupilData, ctx.installation, ctx.years);
        ScriptedUserInterface ui;
        ClassList logic(classListParts(ctx), ui, ctx.dmPupilData.taClassList, {});
        TfmClassList window(logic, ctx.dmPupilData.taClassList);
        window.show();
        // Ends the test on a wrong count, because the lines below use rows 1 and 2.
        ASSERT_EQ(window.grid()->model()->rowCount(), 3);
        EXPECT_EQ(window.grid()->model()->headerData(0, Qt::Horizontal).toString(), "Class (registration group)");
        EXPECT_EQ(window.grid()->model()->index(2, 0).data().toString(), "ABCDEFGHIJ");
        EXPECT_TRUE(window.sbEdit()->isEnabled());
        EXPECT_TRUE(window.menuDelete()->isEnabled());
        saveShot(window, "class-list");
        // The second class deleted through the button: the grid shows the two left.
        window.grid()->setCurrentIndex(window.grid()->model()->index(1, 0));
        // The answer has to be waiting before the click, because the question is asked while the
        // click is still being handled.
        ui.answer(ui::Button::Yes);
        window.sbDelete()->click();
        EXPECT_EQ(ui.lastMessage().text,
                  "Are you sure you wish to delete class code 8C for the academic year 2010/2011?");
        EXPECT_EQ(window.grid()->model()->rowCount(), 2);
        ctx.dmPupilData.taClassList.close();
    }
    {
        core::TableComponent &types = ctx.dmPupilData.taUserQualTypes;
        // The index is named before the table is opened, so it is in use from the first read.
        types.setIndexName("TYPE");
        types.open();
        ScriptedUserInterface ui;
        UserQualTypeList logic(ctx.dmPupilData, ctx.installation, ui, types, {});
        TfmUserQualTypeList window(logic, types);
        window.show();
        // With no record there is nothing to edit or delete, so the buttons and the menu entry
        // have to start disabled.
        EXPECT_EQ(window.grid()->model()->rowCount(), 0);
        EXPECT_FALSE(window.sbEdit()->isEnabled());
        EXPECT_FALSE(window.sbDelete()->isEnabled());
        EXPECT_FALSE(window.menuEdit()->isEnabled());
        saveShot(window, "qualification-type-list-empty");
        // Closed while appendRow adds a row through a cursor of its own, then opened again so that
        // the row is read.
        types.close();
        appendRow(la.data("Data/PPD/USERQUALTYPES.DBF"), {{"TYPE", shell::test::text("Duke of Edinburgh Award")}});
        types.open();
        // A second window over the same logic shows that the buttons follow the table as it is
        // when the window is built.
        TfmUserQualTypeList filled(logic, types);
        filled.show();
        EXPECT_EQ(filled.grid()->model()->rowCount(), 1);
        EXPECT_TRUE(filled.sbEdit()->isEnabled());
        EXPECT_EQ(filled.grid()->model()->headerData(0, Qt::Horizontal).toString(),
                  "User-maintained qualfication type");
        saveShot(filled, "qualification-type-list");
        types.close();
    }
    {
        // This window has no logic class behind it. It shows a plain structure, filled by hand
        // here, with one line for each school and a tab between number and name.
        NoDataList list;
        list.caption = "Schools for whom there are no pupil records for 2011";
        list.lblIntroText = "There are no pupil records for 2011 for the following schools:";
        list.lines = {"9990001\tZeta School", "9990002\tAlpha School"};
        TfmNoDataList window(list);
        window.show();
        EXPECT_EQ(window.listBox()->count(), 2);
        EXPECT_EQ(window.windowTitle(), "Schools for whom there are no pupil records for 2011");
        saveShot(window, "no-data-list");
    }
}

}  // namespace
}  // namespace tarlo::settings::test
