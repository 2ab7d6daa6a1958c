// The browser and the basic data dialog offscreen: what each mode shows, a click or two through
// the real widgets, and pictures under the build folder (test-output/pupils).

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QToolButton>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "core/base/Text.h"
#include "core/components/DateBox.h"
#include "pupils/browser/BasicData.h"
#include "pupils/browser/BrowserContext.h"
#include "pupils/browser/BrowserActions.h"
#include "core/actions/ActionRegistry.h"
#include "core/actions/StandardActions.h"
#include "pupils/browser/TfmBasicData.h"
#include "pupils/browser/TfmBrowse.h"
#include "tests/pupils/browser/BrowseWorld.h"
#include "TarloTestPaths.h"

namespace tarlo::pupils::test {
namespace {

using core::test::day;

void picture(QWidget &w, const std::string &name) {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/pupils";
    std::filesystem::create_directories(dir);
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromStdString(dir + "/" + name + ".png"));
}

class BrowserWindowsTest : public ::testing::Test {
protected:
    BrowserWindowsTest() {
        w.ctx.installation.SchoolName = "Hill School";
        w.ctx.lookups.NeedCodes = {"SPLD", "MLD", "SLD", "PMLD"};
        w.ctx.lookups.ClassCodeList = {"5A", "7B", "7\"B", "7BX", "8C"};
        w.ctx.lookups.SenStatusNames = {"N=No SEN", "K=SEN Support", "E=EHCP"};
        for (const auto &y : w.ctx.lookups.NcYears)
            w.ctx.lookups.NcYearComboItems.push_back(y.ncYear + "\t" + std::to_string(y.yearGroup));
    }
    BrowseWorld w;
};

TEST_F(BrowserWindowsTest, EachModeShowsItsCaptionButtonsAndRows) {
    struct Case {
        BrowseMode mode;
        const char *picture;
        int rows;
        bool selectAll, add;
    };
    for (const Case &c : std::vector<Case>{{BrowseMode::Browse, "browser-browse", 5, false, true},
                                           {BrowseMode::SelectForAssessment, "browser-select", 6, true, false},
                                           {BrowseMode::ToPrint, "browser-toprint", 5, true, false},
                                           {BrowseMode::Delete, "browser-delete", 6, false, false}}) {
        SCOPED_TRACE(c.picture);
        w.openFor(c.mode);
        Browse logic(browserParts(w.ctx), w.ui, c.mode);
        TfmBrowse dialog(logic, w.ui);
        picture(dialog, c.picture);
        EXPECT_EQ(dialog.windowTitle().toStdString(), logic.look().caption);
        EXPECT_EQ(dialog.grid()->model()->rowCount(), c.rows);
        EXPECT_EQ(dialog.findChild<QPushButton *>("sbSelectAll")->isVisible(), c.selectAll);
        EXPECT_EQ(dialog.findChild<QPushButton *>("sbAdd")->isVisible(), c.add);
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        dialog.reject();
        core::CloseAllDataModules(core::dataModuleSet(w.ctx));
    }
}

// Long surname and forename together are wider than the Name column, even with the room the other
// columns leave it: the name is shown without the field's padding and cut in its middle, so the
// forename still tells pupils of one family apart.
TEST_F(BrowserWindowsTest, ALongNameKeepsItsForenameInTheGrid) {
    const std::string surname = "ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ";
    const std::string forename = "Αικατερίνη-Παναγιώτα-Ζωή";
    w.add({8, surname, forename, "7B", 7});
    w.openFor(BrowseMode::ToPrint);
    Browse logic(browserParts(w.ctx), w.ui, BrowseMode::ToPrint);
    TfmBrowse dialog(logic, w.ui);
    picture(dialog, "browser-toprint-long-name");
    QAbstractItemModel *model = dialog.grid()->model();
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->data(model->index(r, 0)).toString().startsWith(QString::fromStdString(surname))) row = r;
    ASSERT_GE(row, 0);
    const QString shown = model->data(model->index(row, 0)).toString();
    EXPECT_EQ(shown, QString::fromStdString(surname + ", " + forename));
    // A wrapping cell would show the first line of the name and cut it at its end.
    EXPECT_FALSE(dialog.grid()->wordWrap());
    const QFontMetrics metrics = dialog.grid()->fontMetrics();
    // The room the other columns leave goes to the name, not to the last column.
    EXPECT_GT(dialog.grid()->columnWidth(0), 30 * metrics.horizontalAdvance(QLatin1Char('0')) + 12);
    const QString painted = metrics.elidedText(shown, dialog.grid()->textElideMode(), dialog.grid()->columnWidth(0) - 8);
    EXPECT_NE(painted, shown);
    EXPECT_TRUE(painted.endsWith(QStringLiteral("-Ζωή"))) << painted.toStdString();
    dialog.reject();
    core::CloseAllDataModules(core::dataModuleSet(w.ctx));
}

TEST_F(BrowserWindowsTest, DoubleClickTicksThroughTheGrid) {
    w.openFor(BrowseMode::SelectForAssessment);
    Browse logic(browserParts(w.ctx), w.ui, BrowseMode::SelectForAssessment);
    TfmBrowse dialog(logic, w.ui);
    dialog.show();
    QApplication::processEvents();
    // EVANS (row 5, not selected) is ticked by a double click.
    dialog.selectRow(4);
    ASSERT_FALSE(logic.tick());
    const QModelIndex cell = dialog.grid()->model()->index(4, 4);
    emit dialog.grid()->doubleClicked(cell);
    EXPECT_TRUE(logic.tick());
    EXPECT_EQ(dialog.grid()->model()->data(cell).toString(), "True");
}

TEST_F(BrowserWindowsTest, AnLaBrowserWaitsForItsSchool) {
    w.ctx.installation.LaModule = true;
    w.ctx.dmLookup.taSchools.createTable();
    w.append(w.ctx.dmLookup.taSchools, {{"SCHOOL_NUM", txt("9991234")}, {"NAME", txt("Hill School")}});
    w.openFor(BrowseMode::SelectForAssessment);
    Browse logic(browserParts(w.ctx), w.ui, BrowseMode::SelectForAssessment);
    TfmBrowse dialog(logic, w.ui);
    picture(dialog, "browser-la-no-school");
    EXPECT_EQ(dialog.grid()->model()->rowCount(), 0);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.schoolNumberEdit()->maxLength(), 7);
    dialog.schoolNumberEdit()->setText("9991234");
    emit dialog.schoolNumberEdit()->textEdited("9991234");
    EXPECT_EQ(dialog.grid()->model()->rowCount(), 6);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

TEST_F(BrowserWindowsTest, TheBasicDataDialogInEachMode) {
    w.add({8, "HOLT", "Hal", "7B", 7});
    w.append(w.ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(8)},
                                          {"SCHOOL_NUM", txt("9991234")},
                                          {"SURNAME", txt("HOLT")},
                                          {"FORENAME", txt("Hal")},
                                          {"UPN", txt("H123456789012")},
                                          {"SEX", txt("M")},
                                          {"DOB", day(2003, 5, 1)},
                                          {"DOA", day(2009, 9, 1)}});
    struct Case {
        BasicDataMode mode;
        const char *picture;
        bool save, close, yearGroup;
    };
    for (const Case &c : std::vector<Case>{{BasicDataMode::Add, "basicdata-add", true, false, true},
                                           {BasicDataMode::Edit, "basicdata-edit", true, true, true},
                                           {BasicDataMode::EditUpn, "basicdata-editupn", true, true, false},
                                           {BasicDataMode::Display, "basicdata-display", false, true, true}}) {
        SCOPED_TRACE(c.picture);
        core::TdmPupilData &pd = w.ctx.dmPupilData;
        pd.taPupils.open();
        pd.taMinus0Edit.open();
        pd.taMinus0Edit.setOrder("PUPIL_ID");
        ASSERT_TRUE(pd.taMinus0Edit.seek(core::pupilKey(8)));
        if (c.mode == BasicDataMode::EditUpn) {
            pd.taPupils.setOrder("PUPIL_ID");
            ASSERT_TRUE(pd.taPupils.seek(core::pupilKey(8)));
        }
        BasicData logic(browserParts(w.ctx), w.ui, w.handlers.get(), c.mode, {.text = "for all pupils"});
        logic.start();
        TfmBasicData dialog(logic, w.ui);
        picture(dialog, c.picture);
        EXPECT_EQ(dialog.control("btSave")->isVisible(), c.save);
        EXPECT_EQ(dialog.control("bbClose")->isVisible(), c.close);
        EXPECT_EQ(dialog.control("cbNcYear")->isVisible(), c.yearGroup);
        if (c.mode != BasicDataMode::Add) {
            EXPECT_EQ(static_cast<QLineEdit *>(dialog.control("edSurname"))->text().toStdString(), "HOLT");
        }
        if (c.mode == BasicDataMode::Display) {
            EXPECT_TRUE(static_cast<QLineEdit *>(dialog.control("edSurname"))->isReadOnly());
        }
        logic.abandon();
        core::CloseAllDataModules(core::dataModuleSet(w.ctx));
    }
}

// What a user types: a date typed into the box is kept and Tab moves on, what is no date is
// refused and nothing of it kept, an empty date's calendar opens at today's month, a name stops at its field's width in bytes without splitting a letter (and
// without an engine message), and Return saves.
TEST_F(BrowserWindowsTest, TheBasicDataDialogTakesWhatIsTyped) {
    w.add({8, "HOLT", "Hal", "7B", 7});
    w.append(w.ctx.dmPupilData.taPupils, {{"PUPIL_ID", num(8)},
                                          {"SCHOOL_NUM", txt("9991234")},
                                          {"SURNAME", txt("HOLT")},
                                          {"FORENAME", txt("Hal")},
                                          {"UPN", txt("H123456789012")},
                                          {"SEX", txt("M")},
                                          {"DOB", day(2003, 5, 1)},
                                          {"DOA", day(2009, 9, 1)}});
    core::TdmPupilData &pd = w.ctx.dmPupilData;
    pd.taPupils.open();
    pd.taMinus0Edit.open();
    pd.taMinus0Edit.setOrder("PUPIL_ID");
    ASSERT_TRUE(pd.taMinus0Edit.seek(core::pupilKey(8)));
    BasicData logic(browserParts(w.ctx), w.ui, w.handlers.get(), BasicDataMode::Edit, {.text = "for all pupils"});
    logic.start();
    TfmBasicData dialog(logic, w.ui);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();

    // Dates typed as a data manager types them, each box left with Tab: the date is taken and the
    // focus moves on to the next box. A day or month without its 0 is the same date.
    struct DateCase {
        const char *box, *field, *typed, *shown;
        int y, m, d;
    };
    for (const DateCase &c : {DateCase{"dtpDob", "DOB", "15/03/2004", "15/03/2004", 2004, 3, 15},
                              DateCase{"dtpDoa", "DOA", "1/9/2010", "01/09/2010", 2010, 9, 1}}) {
        auto *box = static_cast<components::DateBox *>(dialog.control(c.box));
        box->setFocus();
        box->selectAll();
        QApplication::processEvents();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_NE(QApplication::focusWidget(), box) << c.box << ": Tab leaves the box";
        EXPECT_EQ(logic.pupilField(c.field).asDate(), dbf::Date::fromYmd(c.y, c.m, c.d)) << c.box;
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << c.box;
    }
    picture(dialog, "basicdata-typed-dates");

    // What is no date is refused out loud, and nothing of it is taken: the box turns red, says
    // why, keeps the focus, and Save saves nothing while it holds the text. Escape takes the
    // typing back.
    auto *dob = static_cast<components::DateBox *>(dialog.control("dtpDob"));
    QStringList refused;
    QObject::connect(dob, &components::DateBox::refused, [&](const QString &m) { refused << m; });
    struct Refusal {
        const char *typed, *kept, *message;
    };
    for (const Refusal &r : {Refusal{"31/02/2005", "31/02/2005", "'31/02/2005' is not a date."},
                             Refusal{"15 Mar 2004", "152004", "'152004' is not a date."},
                             Refusal{"15/03", "15/03", "'15/03' is not a date."},
                             Refusal{"15/03/04", "15/03/04", "'15/03/04' is not a date."}}) {
        refused.clear();
        dob->setFocus();
        dob->selectAll();
        QTest::keyClicks(dob, QString::fromLatin1(r.typed));
        EXPECT_EQ(dob->text(), QString::fromLatin1(r.kept)) << r.typed << ": letters and blanks are refused as typed";
        QTest::keyClick(dob, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_FALSE(refused.isEmpty()) << r.typed;
        EXPECT_TRUE(refused.back().startsWith(QString::fromLatin1(r.message))) << refused.back().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), dob) << r.typed << ": the box keeps the focus";
        EXPECT_TRUE(dob->holdsRefusedText()) << r.typed;
        EXPECT_EQ(dob->toolTip(), refused.back());
        EXPECT_EQ(logic.pupilField("DOB").asDate(), dbf::Date::fromYmd(2004, 3, 15)) << r.typed;
    }
    picture(dialog, "basicdata-refused-date");
    EXPECT_EQ(dob->palette().color(QPalette::Base), QColor(255, 200, 200));
    const std::size_t before = w.ui.messages().size();
    static_cast<QPushButton *>(dialog.control("btSave"))->click();
    EXPECT_TRUE(logic.pending()) << "nothing saved with a refused date in view";
    // Save says why in a message (a tip would vanish as the focus goes back to the box).
    ASSERT_EQ(w.ui.messages().size(), before + 1) << "Save said nothing";
    EXPECT_TRUE(w.ui.lastMessage().text.starts_with("'15/03/04' is not a date.")) << w.ui.lastMessage().text;
    EXPECT_EQ(w.ui.lastMessage().text, dob->refusal().toStdString());
    EXPECT_EQ(QApplication::focusWidget(), dob);
    EXPECT_EQ(w.stored(pd.taPupils, 8, "DOB").asDate(), dbf::Date::fromYmd(2003, 5, 1));
    QTest::keyClick(dob, Qt::Key_Return);
    EXPECT_TRUE(logic.pending()) << "nor by Return";
    QTest::keyClick(dob, Qt::Key_Escape);
    EXPECT_EQ(dob->text(), QStringLiteral("15/03/2004"));
    // What Save and Return said about the refused date is all the dialog may say until Save below.
    const std::size_t toldAboutTheDate = w.ui.messages().size();
    EXPECT_FALSE(dob->holdsRefusedText());
    EXPECT_NE(dob->palette().color(QPalette::Base), QColor(255, 200, 200));

    // The empty Date of leaving opens its calendar at today's month.
    auto *dol = static_cast<components::DateBox *>(dialog.control("dtpDol"));
    auto *arrow = dol->findChild<QToolButton *>();
    ASSERT_TRUE(arrow);
    QTest::mouseClick(arrow, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(dol->calendarWidget());
    EXPECT_TRUE(dol->calendarWidget()->isVisible());
    EXPECT_EQ(dol->calendarWidget()->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(dol->calendarWidget()->monthShown(), QDate::currentDate().month());
    picture(*dol->calendarWidget()->window(), "basicdata-empty-date-calendar");
    dol->calendarWidget()->window()->hide();
    EXPECT_TRUE(logic.pupilField("DOL").asDate().isBlank()) << "opening the calendar chooses nothing";

    // A surname longer than its 35 bytes: the box stops before the letter that would not fit.
    auto *surname = static_cast<QLineEdit *>(dialog.control("edSurname"));
    surname->setFocus();
    surname->selectAll();
    const QString typed = QString::fromUtf8("Łukasiewicz-Śliwińska-Wojciechowska-Żółć");
    for (const QChar c : typed) {  // (QTest types Latin-1 only)
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(surname, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(surname, &release);
    }
    const std::string kept = core::trimmedRight(logic.pupilField("SURNAME").asText());
    EXPECT_LE(dbf::characterCount(kept), 35u) << "35 characters, in any script";
    EXPECT_TRUE(QString::fromUtf8(kept.data(), static_cast<int>(kept.size())).toUpper().startsWith(
        QString::fromUtf8("ŁUKASIEWICZ-ŚLIWIŃSKA")));
    EXPECT_EQ(QString::fromUtf8(kept.data(), static_cast<int>(kept.size())).toUtf8().size(),
              static_cast<int>(kept.size()))
        << "no letter cut in two";
    EXPECT_EQ(dbf::characterCount(kept), 35u) << "the box takes what fits";
    for (std::size_t i = toldAboutTheDate; i < w.ui.messages().size(); ++i)
        ADD_FAILURE() << "told: " << w.ui.messages()[i].text;

    // Return saves: Save is the default button, and the dialog stays open in "Edit".
    EXPECT_TRUE(static_cast<QPushButton *>(dialog.control("btSave"))->isDefault());
    EXPECT_FALSE(static_cast<QPushButton *>(dialog.control("sbCreateClass"))->isDefault());
    ASSERT_TRUE(logic.pending());
    QTest::keyClick(surname, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(logic.pending()) << (w.ui.messages().empty() ? "" : w.ui.lastMessage().text);
    EXPECT_EQ(w.stored(pd.taPupils, 8, "DOB").asDate(), dbf::Date::fromYmd(2004, 3, 15));
    EXPECT_EQ(core::trimmedRight(w.stored(pd.taPupils, 8, "SURNAME").asText()), kept);
    logic.abandon();
    core::CloseAllDataModules(core::dataModuleSet(w.ctx));
}

// acEditUpn (frame R) and acDeletePupil (frame X): the question first, then the identity check;
// a No takes no lock, a failed check opens nothing and leaves no lock behind.
TEST_F(BrowserWindowsTest, UpnEditAndDeletionAskThenConfirmTheUserBeforeAnything) {
    struct Case {
        const char *action;
        const char *questionPart;
        int helpContext;
        int locksAfterYes;
    };
    for (const Case &c : {Case{"acEditUpn", "edited more than once in your school MIS since", 4460, 0},
                          Case{"acDeletePupil", "to identify a pupil as a leaver, enter a date of leaving", 0, 1}}) {
        SCOPED_TRACE(c.action);
        int locks = 0, unlocks = 0, verified = 0;
        actions::FrameServices frames;
        frames.stillLocked = [] { return false; };
        frames.lock = [&](core::TDataAreas, const std::string &) { return ++locks > 0; };
        frames.checkIntegrity = [](core::TDataAreas, const std::string &, std::string &) { return true; };
        frames.unlock = [&] { ++unlocks; };
        frames.closeAll = [this] { core::CloseAllDataModules(core::dataModuleSet(w.ctx)); };
        actions::ActionRegistry actions(w.ctx.audit, w.ui, frames);
        actions::declareStandardActions(actions);
        BrowserWindows windows;
        windows.verifyUser = [&] {
            ++verified;
            return false;
        };
        registerBrowserActions(actions, w.ctx, w.ui, windows);

        w.ui.answer(ui::Button::No);
        actions.run(c.action);
        EXPECT_EQ(verified, 0);  // No ends it before the identity check
        EXPECT_EQ(locks, 0);
        EXPECT_EQ(w.ui.asked().back().message.helpContext, c.helpContext);
        EXPECT_NE(w.ui.asked().back().message.text.find(c.questionPart), std::string::npos)
            << w.ui.asked().back().message.text;
        w.ui.answer(ui::Button::Yes);
        if (c.locksAfterYes) w.ui.answer(ui::Button::Yes);  // frame X's exclusive-use question
        actions.run(c.action);
        EXPECT_EQ(verified, 1);
        EXPECT_FALSE(w.ctx.dmPupilData.taPupils.isOpen());  // a failed check opens nothing
        EXPECT_EQ(locks, c.locksAfterYes);
        EXPECT_EQ(locks, unlocks);
    }
    actions::FrameServices none;
    actions::ActionRegistry actions(w.ctx.audit, w.ui, none);
    actions::declareStandardActions(actions);
    registerBrowserActions(actions, w.ctx, w.ui, {});
    EXPECT_TRUE(actions.hasHandler("acSelect"));
    EXPECT_TRUE(actions.hasHandler("acBasicPupilData"));
}

}  // namespace
}  // namespace tarlo::pupils::test
