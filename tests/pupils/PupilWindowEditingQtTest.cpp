// The per-pupil window offscreen with its real year-data frame on the School demo tree, driven as
// a user drives it: the pupil list, the keyboard, Save. What the frame shows is always the record
// that an edit and Save write.

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "core/components/TvtkDBComboBox.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "pupils/QtPupilHeaderPanel.h"
#include "pupils/QtPupilListPanel.h"
#include "pupils/TfmData2.h"
#include "pupils/TfrmDataEntry.h"
#include "tests/pupils/PupilTreeFixture.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/WheelEvents.h"
#include "TarloTestPaths.h"
#include "pupils/PupilContext.h"

// Failures show texts, not their bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace tarlo::pupils::test {
namespace {

using tarlo::test::offscreenApp;

void saveShot(QWidget &window, const std::string &name) { tarlo::test::saveShot(window, "pupils", name); }

constexpr int kReading = 0;
constexpr int kData = 7;  // "Handling data": NC levels only

// The window as the program assembles it, with the year-data frame, in "Edit" on the current
// year; Reading of the first two pupils set to two different levels.
struct EditingWindow {
    explicit EditingWindow(bool currentTargets = false, bool yearAheadTargets = false,
                           const char *access = "Edit") {
        offscreenApp();
        t.ctx.years.HistoryYearCount = 1;
        t.ctx.targets.CurrentTargetsOn = currentTargets;
        t.ctx.targets.YearAheadTargetsOn = yearAheadTargets;
        method = std::make_unique<core::AuditMethodScope>(t.ctx.audit,
                                                          core::auditMethodId(t.ctx.audit, "AUD_ManualEdit"));
        openPupilWindowTables(pupils::pupilWindowTables(t.ctx), false);
        PupilWindowParts parts;
        parts.listPanel = [this] { return std::make_unique<QtPupilListPanel>(pupilPanelsData(t.ctx), t.ui); };
        parts.headerPanel = [this] { return std::make_unique<QtPupilHeaderPanel>(pupilPanelsData(t.ctx)); };
        parts.frames.add(FrameSlot::YearData, [this] {
            auto f = std::make_unique<TfrmDataEntry>(dataEntryData(t.ctx), t.ui,
                                                     DataEntryServices{t.handlers(), t.startup->auditTrail()});
            frame = f.get();
            return f;
        });
        window = std::make_unique<TfmData2>(pupilWindowData(t.ctx), t.ui, std::move(parts), t.handlers());
        PupilWindowModes modes;
        modes.PupilDataAccess = access;
        window->showWithModes(modes);
        // As the program places it on a 1366 x 768 screen: its minimum width, the work area's height.
        window->resize(1024, 740);
        QApplication::processEvents();

        // The first two pupils of the list: Reading at two levels, the rest of their Language
        // and Literacy and their Handling data blank.
        core::TableComponent &current = t.ctx.dmPupilData.taMinus0;
        current.first();
        first = current.field("PUPIL_ID").asNumber();
        current.next();
        second = current.field("PUPIL_ID").asNumber();
        levelA = typedLevel(0);
        levelB = typedLevel(1);
        for (double pupil : {first, second}) {
            store(pupil, "READING", code(pupil == first ? levelA : levelB));
            for (const char *blank : {"WRITING", "SPEAKING", "LISTENING", "DATA"}) store(pupil, blank, 0);
        }
        current.first();
        QApplication::processEvents();
    }
    ~EditingWindow() {
        if (window && window->logic().shown()) {
            window->logic().acPupilsCancel();
            window->logic().FormClose();
        }
    }

    static int code(const std::string &item) { return std::stoi(item.substr(item.find('\t') + 1)); }
    static QString levelName(const std::string &item) {
        return QString::fromStdString(item.substr(0, item.find('\t')));
    }

    // The n-th level of the full scale from the middle on whose name no earlier entry begins
    // with, so that typing its name chooses it.
    std::string typedLevel(int n) const {
        const std::vector<std::string> &items = t.ctx.lookups.FullLevelComboItems;
        for (std::size_t i = items.size() / 2; i < items.size(); ++i) {
            const QString name = levelName(items[i]);
            bool ambiguous = false;
            for (std::size_t j = 0; j < i; ++j)
                ambiguous = ambiguous || levelName(items[j]).startsWith(name, Qt::CaseInsensitive);
            if (!ambiguous && n-- == 0) return items[i];
        }
        ADD_FAILURE() << "no level to type";
        return items.front();
    }
    void goToPupil(double pupil) {
        core::TableComponent &current = t.ctx.dmPupilData.taMinus0;
        for (current.first(); !current.eof(); current.next())
            if (current.field("PUPIL_ID").asNumber() == pupil) return;
        ADD_FAILURE() << "pupil " << pupil << " is not listed";
    }
    void store(double pupil, const char *field, int value) {
        core::TableComponent &current = t.ctx.dmPupilData.taMinus0;
        goToPupil(pupil);
        current.edit();
        current.setField(field, value > 0 ? dbf::Value::number(value) : dbf::Value::blankOf(dbf::ValueType::Number));
        current.post();
    }
    // What the year table holds for a pupil, read by a second cursor as another program would.
    int stored(double pupil, const char *field) {
        dbf::Cursor other;
        dbf::CursorOptions options;
        options.password = t.ctx.dmPupilData.taMinus0.password();
        other.open(t.ctx.dmPupilData.taMinus0.filePath(), options);
        other.setOrder({});
        for (other.first(); !other.eof(); other.next())
            if (other.field("PUPIL_ID").asNumber() == pupil) {
                const dbf::Value v = other.field(field);
                return v.isBlank() ? 0 : static_cast<int>(v.asNumber());
            }
        ADD_FAILURE() << "no record of pupil " << pupil;
        return -1;
    }
    double shownPupil() { return t.ctx.dmPupilData.taMinus0.field("PUPIL_ID").asNumber(); }
    components::TvtkDBComboBox *combo(int entry) { return frame->combo(entry); }
    QListView *list() { return window->findChild<QListView *>(QStringLiteral("tvPupils")); }
    void clickPupil(int row) {
        QListView *l = list();
        const QRect r = l->visualRect(l->model()->index(row, 0));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }

    PupilTree t;
    std::unique_ptr<core::AuditMethodScope> method;
    std::unique_ptr<TfmData2> window;
    TfrmDataEntry *frame = nullptr;
    double first = 0, second = 0;
    std::string levelA, levelB;
};

// The labels whose text does not fit the room they were given.
QStringList cutLabels(const QWidget &root) {
    QStringList cut;
    for (const QLabel *l : root.findChildren<QLabel *>()) {
        if (!l->isVisibleTo(&root) || l->text().isEmpty()) continue;
        const bool fits = l->wordWrap() ? l->height() >= l->heightForWidth(l->width())
                                        : l->width() >= l->sizeHint().width();
        if (!fits) cut << l->text();
    }
    return cut;
}

TEST(PupilWindowEditing, NoAspectLabelIsCutWithBothTargetColumns) {
    EditingWindow w(true, true);
    saveShot(*w.window, "PupilWindowEditing-both-targets");
    EXPECT_TRUE(w.combo(entryOf(EntryKind::Target2, kReading))->isVisible());
    EXPECT_EQ(cutLabels(*w.frame), QStringList());
}

TEST(PupilWindowEditing, AMoveWhileAnotherWindowIsActiveShowsAndSavesThePupilMovedTo) {
    EditingWindow w;
    ASSERT_TRUE(w.frame);
    ASSERT_EQ(w.combo(kReading)->currentText(), EditingWindow::levelName(w.levelA));

    // Another window has the focus when the user clicks the second pupil.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_NE(QApplication::activeWindow(), w.window.get());
    const QString caption = w.window->windowTitle();
    w.clickPupil(1);
    ASSERT_EQ(w.shownPupil(), w.second);
    EXPECT_EQ(w.combo(kReading)->currentText(), EditingWindow::levelName(w.levelB))
        << "the frame shows the record the cursor stands on";
    EXPECT_NE(w.window->windowTitle(), caption) << "the caption names the pupil moved to";

    // An edit and Save go to that pupil, and the first pupil keeps its value.
    const std::string levelC = w.typedLevel(2);
    components::TvtkDBComboBox *reading = w.combo(kReading);
    ASSERT_TRUE(reading->logic().selectEntry(reading->findText(EditingWindow::levelName(levelC))));
    ASSERT_TRUE(w.window->saveAction()->isEnabled());
    saveShot(*w.window, "PupilWindowEditing-moved-while-inactive");
    w.window->saveAction()->trigger();
    EXPECT_EQ(w.stored(w.second, "READING"), EditingWindow::code(levelC));
    EXPECT_EQ(w.stored(w.first, "READING"), EditingWindow::code(w.levelA));
}

TEST(PupilWindowEditing, ABoxShowsAStoredLevelOrThePendingEditNeverOtherText) {
    EditingWindow w;
    QApplication::setActiveWindow(w.window.get());
    ASSERT_EQ(w.t.ctx.lookups.AspectLevelTypes[kData], 2) << "Handling data takes NC levels only";
    components::TvtkDBComboBox *data = w.combo(kData);
    components::TvtkDBComboBox *reading = w.combo(kReading);
    struct Case {
        const char *what;
        components::TvtkDBComboBox *box;
        bool caretAtEnd;
        const char *typed;
        QString shown;
    };
    const QString a = EditingWindow::levelName(w.levelA);
    for (const Case &c : {Case{"a P scale level into an NC-only aspect", data, false, "P", QString()},
                          Case{"letters after a level", reading, true, "xyz", a},
                          Case{"letters before a level", reading, false, "xyz", a}}) {
        c.box->setFocus();
        QApplication::processEvents();
        c.box->lineEdit()->setCursorPosition(0);
        if (c.caretAtEnd) c.box->lineEdit()->end(false);
        QTest::keyClicks(c.box, c.typed);
        EXPECT_EQ(c.box->currentText(), c.shown) << c.what;
        EXPECT_EQ(c.box->lineEdit()->text(), c.shown) << c.what;
        EXPECT_FALSE(w.window->saveAction()->isEnabled()) << c.what;
    }
    // The next pupil and back: still only what is stored.
    QTest::keyClick(w.window.get(), Qt::Key_PageDown);
    EXPECT_EQ(w.shownPupil(), w.second);
    EXPECT_EQ(data->lineEdit()->text(), QString());
    EXPECT_EQ(reading->lineEdit()->text(), EditingWindow::levelName(w.levelB));
    QTest::keyClick(w.window.get(), Qt::Key_PageUp);
    EXPECT_EQ(data->lineEdit()->text(), QString());
    EXPECT_EQ(reading->lineEdit()->text(), a);
    saveShot(*w.window, "PupilWindowEditing");
}

// A click into a current-year result box, then a level typed: the level replaces the one shown
// and Save stores it, wherever the click left the caret. A key no level takes is refused with a
// tip, and the box keeps the level.
TEST(PupilWindowEditing, ALevelTypedAfterAClickIntoAResultBoxReplacesTheShownOne) {
    EditingWindow w;
    QApplication::setActiveWindow(w.window.get());
    components::TvtkDBComboBox *reading = w.combo(kReading);
    QStringList refused;
    QObject::connect(reading, &components::TvtkDBComboBox::keyRefused, [&](const QString &m) { refused << m; });
    QLineEdit *edit = reading->lineEdit();
    const QString a = EditingWindow::levelName(w.levelA);
    const QString c = EditingWindow::levelName(w.typedLevel(2));
    ASSERT_EQ(edit->text(), a);
    // At the end of the old text, as a user clicks beside it.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->fontMetrics().horizontalAdvance(a) + 3, edit->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), reading);
    QTest::keyClicks(edit, c);
    EXPECT_EQ(edit->text(), c);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'|').toStdString();
    EXPECT_TRUE(w.window->saveAction()->isEnabled()) << "a typed level is an edit";
    QTest::keyClick(edit, Qt::Key_NumberSign);  // "#" begins no level
    EXPECT_EQ(edit->text(), c);
    EXPECT_EQ(refused.size(), 1);
    saveShot(*w.window, "PupilWindowEditing-level-typed-after-a-click");
    w.window->saveAction()->trigger();
    EXPECT_EQ(w.stored(w.first, "READING"), EditingWindow::code(w.typedLevel(2)));
}

// Every level name is typed whole into a result or a target box, entered by Tab or by a click,
// with the window's resync ticking between the keys as it does while a person types slowly: the
// box shows the level typed (P3ii, never P3i, the completion of its first letters), Tab leaves
// it, and Save stores that level's code.
TEST(PupilWindowEditing, EveryLevelNameIsTypedWholeIntoResultAndTargetBoxes) {
    EditingWindow w(true, true);
    QApplication::setActiveWindow(w.window.get());
    const std::vector<std::string> &full = w.t.ctx.lookups.FullLevelComboItems;
    auto codeOf = [&](const QString &name) {
        for (const std::string &item : full)
            if (EditingWindow::levelName(item) == name) return EditingWindow::code(item);
        ADD_FAILURE() << "no level " << name.toStdString();
        return -1;
    };
    struct Case {
        const char *level;
        EntryKind kind;
        bool byClick, slowly;
    };
    const Case cases[] = {
        {"P3ii", EntryKind::Result, false, false}, {"P3ii", EntryKind::Result, true, true},
        {"P2ii", EntryKind::Target1, false, true}, {"P1ii", EntryKind::Target2, true, false},
        {"P3i", EntryKind::Result, true, false},   {"1c", EntryKind::Target1, false, false},
        {"7a", EntryKind::Target2, false, true},   {"8", EntryKind::Result, false, false},
        {"W", EntryKind::Result, true, true},      {"EP", EntryKind::Target1, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.level) + (c.byClick ? " after a click" : " after Tab") +
                     (c.slowly ? ", slowly" : ""));
        const QString level = QString::fromLatin1(c.level);
        // Reading keeps the full scale in every column.
        const int entry = entryOf(c.kind, kReading);
        components::TvtkDBComboBox *box = w.combo(entry);
        QStringList refused;
        const auto watch =
            QObject::connect(box, &components::TvtkDBComboBox::keyRefused, [&](const QString &m) { refused << m; });
        QLineEdit *edit = box->lineEdit();
        if (c.byClick) {
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        } else {
            w.combo(entryOf(c.kind, kReading + 1))->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        }
        ASSERT_EQ(QApplication::focusWidget(), box);
        for (QChar ch : level) {
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            if (c.slowly) {
                w.window->logic().Timer1Timer();
                QApplication::processEvents();
            }
        }
        EXPECT_EQ(edit->text(), level);
        EXPECT_TRUE(refused.isEmpty()) << refused.join(u'|').toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(edit->text(), level) << "after Tab";
        QObject::disconnect(watch);
        w.window->saveAction()->trigger();
        const char *field = nullptr;
        const std::string name = w.frame->logic().entryField(entry);
        field = name.c_str();
        EXPECT_EQ(w.stored(w.first, field), codeOf(level));
    }
}

// A typo is refused with the reason in a tip, letter after letter, and never completed into a
// level: Q7 leaves the box and the table as they were.
TEST(PupilWindowEditing, ATextThatIsNoLevelIsRefusedAndNothingIsStored) {
    EditingWindow w(true, true);
    QApplication::setActiveWindow(w.window.get());
    const int entry = entryOf(EntryKind::Target1, kReading);
    const std::string field = w.frame->logic().entryField(entry);
    components::TvtkDBComboBox *box = w.combo(entry);
    const int before = w.stored(w.first, field.c_str());
    const QString shown = box->lineEdit()->text();
    struct Case {
        const char *what;
        bool byClick;
        const char *typed;
    };
    for (const Case &c : {Case{"after Tab", false, "Q7"}, Case{"after a click", true, "Q7"},
                          Case{"a level and more", false, "P3i7"}, Case{"a letter after a level", true, "1cz"}}) {
        SCOPED_TRACE(c.what);
        QStringList refused;
        const auto watch =
            QObject::connect(box, &components::TvtkDBComboBox::keyRefused, [&](const QString &m) { refused << m; });
        if (c.byClick) {
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {}, QPoint(4, box->lineEdit()->height() / 2));
        } else {
            w.combo(entryOf(EntryKind::Target1, kReading + 1))->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        }
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClicks(box, c.typed);
        ASSERT_FALSE(refused.isEmpty());
        EXPECT_EQ(refused.back(), QStringLiteral("No entry of the list begins with \"%1\".").arg(c.typed));
        EXPECT_TRUE(QToolTip::isVisible());
        QObject::disconnect(watch);
        saveShot(*w.window, "PupilWindowEditing-typo-refused");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (w.window->saveAction()->isEnabled()) w.window->saveAction()->trigger();
        const QString typed = QString::fromLatin1(c.typed);
        const bool levelTyped = typed.startsWith(QStringLiteral("P3i")) || typed.startsWith(QStringLiteral("1c"));
        if (!levelTyped) {
            EXPECT_EQ(box->lineEdit()->text(), shown);
            EXPECT_EQ(w.stored(w.first, field.c_str()), before);
        } else {
            // The level typed before the typo stays; the letters after it are not taken.
            EXPECT_EQ(box->lineEdit()->text(), typed.left(typed.size() - 1));
        }
    }
}

// The wheel over a result box the user is not working in scrolls the page, as over any page;
// the box keeps its level and a page move saves nothing. Clicked into, the box is the user's.
TEST(PupilWindowEditing, TheWheelOverAnUnfocusedBoxScrollsThePageAndChangesNothing) {
    EditingWindow w(true, true);
    QApplication::setActiveWindow(w.window.get());
    // A short screen, so that the page scrolls.
    w.window->resize(1024, 480);
    QApplication::processEvents();
    auto *page = w.frame->findChild<QScrollArea *>(QStringLiteral("sbResults"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->verticalScrollBar()->isVisible()) << "the page is taller than the window";
    components::TvtkDBComboBox *reading = w.combo(kReading);
    const QString a = EditingWindow::levelName(w.levelA);
    ASSERT_EQ(reading->lineEdit()->text(), a);
    ASSERT_NE(QApplication::focusWidget(), reading);
    const int top = page->verticalScrollBar()->value();
    tarlo::test::turnWheel(*reading->lineEdit(), -3);  // towards the user: down the page
    EXPECT_EQ(reading->lineEdit()->text(), a) << "the box kept its level";
    EXPECT_NE(QApplication::focusWidget(), reading) << "the wheel gives no box the focus";
    EXPECT_GT(page->verticalScrollBar()->value(), top) << "the page scrolled";
    EXPECT_FALSE(w.window->saveAction()->isEnabled());
    saveShot(*w.window, "PupilWindowEditing-wheel-scrolled");
    QTest::keyClick(w.window.get(), Qt::Key_PageDown);
    ASSERT_EQ(w.shownPupil(), w.second);
    EXPECT_EQ(w.stored(w.first, "READING"), EditingWindow::code(w.levelA)) << "nothing was saved unseen";

    // Tab into the box: now the wheel steps through its levels, as the user asks.
    w.combo(kReading + 1)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), reading);
    const QString b = reading->lineEdit()->text();
    tarlo::test::turnWheel(*reading->lineEdit(), -1);
    EXPECT_NE(reading->lineEdit()->text(), b);
    EXPECT_TRUE(w.window->saveAction()->isEnabled());
}

// A teacher's window says above the results that this role cannot change them, and a key typed
// into a result answers with the same reason; an administrator's window says nothing.
TEST(PupilWindowEditing, ATeacherIsToldThatResultsAreReadOnly) {
    struct Case {
        const char *access;
        bool notice;
    };
    for (const Case &c : {Case{"Teacher", true}, Case{"Edit", false}}) {
        SCOPED_TRACE(c.access);
        EditingWindow w(true, false, c.access);
        QApplication::setActiveWindow(w.window.get());
        QLabel *notice = w.frame->readOnlyNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->isVisible(), c.notice);
        if (!c.notice) continue;
        const QString reason =
            QStringLiteral("Results and targets are read-only for a teacher: only an administrator can change them.");
        EXPECT_EQ(notice->text(), reason);
        EXPECT_EQ(w.window->windowTitle().left(9), QStringLiteral("Maintain ")) << "the caption stays";
        components::TvtkDBComboBox *reading = w.combo(kReading);
        QStringList refused;
        QObject::connect(reading, &components::TvtkDBComboBox::keyRefused, [&](const QString &m) { refused << m; });
        QTest::mouseClick(reading->lineEdit(), Qt::LeftButton, {}, QPoint(4, reading->lineEdit()->height() / 2));
        QTest::keyClicks(QApplication::focusWidget(), "P3ii");
        ASSERT_FALSE(refused.isEmpty()) << "the keys were answered";
        EXPECT_EQ(refused.front(), reason);
        EXPECT_EQ(reading->lineEdit()->text(), EditingWindow::levelName(w.levelA));
        EXPECT_FALSE(w.window->saveAction()->isEnabled());
        saveShot(*w.window, "PupilWindowEditing-teacher");
    }
}

TEST(PupilWindowEditing, AveragesFollowATypedChangeWhenTheBoxIsLeft) {
    EditingWindow w;
    QApplication::setActiveWindow(w.window.get());
    components::TvtkDBComboBox *reading = w.combo(kReading);
    QLineEdit *average = w.frame->averageBox(AverageGroup::LL, EntryKind::Result);
    const QString before = average->text();
    const std::string levelC = w.typedLevel(3);
    reading->setFocus();
    QApplication::processEvents();
    reading->lineEdit()->selectAll();  // as a Tab into the box leaves it
    QTest::keyClicks(reading, EditingWindow::levelName(levelC));
    EXPECT_EQ(reading->currentText(), EditingWindow::levelName(levelC));
    EXPECT_TRUE(w.window->saveAction()->isEnabled()) << "a typed level is an edit";
    EXPECT_EQ(average->text(), before) << "the average waits until the box is left";
    w.combo(kReading + 1)->setFocus();
    QApplication::processEvents();
    const QString typed = average->text();
    EXPECT_NE(typed, before);
    w.window->saveAction()->trigger();
    EXPECT_EQ(w.stored(w.first, "READING"), EditingWindow::code(levelC));
    EXPECT_EQ(average->text(), typed) << "Save shows the average the box showed";
}

TEST(PupilWindowEditing, TheListHasTheFocusAndAMoveSavesPendingChangesFirst) {
    EditingWindow w;
    QApplication::setActiveWindow(w.window.get());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.list());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(w.shownPupil(), w.second) << "Down in the list moves to the next pupil";

    // A pending change is saved, to the pupil it was made on, before the list moves.
    const std::string levelC = w.typedLevel(2);
    components::TvtkDBComboBox *reading = w.combo(kReading);
    ASSERT_TRUE(reading->logic().selectEntry(reading->findText(EditingWindow::levelName(levelC))));
    ASSERT_TRUE(w.window->saveAction()->isEnabled());
    w.clickPupil(0);
    EXPECT_EQ(w.shownPupil(), w.first);
    EXPECT_EQ(w.stored(w.second, "READING"), EditingWindow::code(levelC));
    EXPECT_FALSE(w.window->saveAction()->isEnabled());
    EXPECT_TRUE(w.t.ui.messages().empty());

    // A save the checks refuse keeps the pupil and the change, with the check's message.
    core::TableComponent &current = w.t.ctx.dmPupilData.taMinus0;
    ASSERT_TRUE(reading->logic().selectEntry(reading->findText(EditingWindow::levelName(levelC))));
    current.setField("PROVISION", dbf::Value::text(""));
    w.clickPupil(1);
    EXPECT_EQ(w.shownPupil(), w.first);
    ASSERT_FALSE(w.t.ui.messages().empty());
    EXPECT_EQ(w.t.ui.lastMessage().text, "Every pupil must be assigned a type of provision");
    EXPECT_EQ(current.state(), dbf::CursorState::Edit);
    EXPECT_EQ(reading->currentText(), EditingWindow::levelName(levelC));
    EXPECT_EQ(w.list()->currentIndex().row(), 0) << "the list stays on the pupil";

    // Closing asks instead.
    w.t.ui.answer(ui::Button::Cancel);
    w.window->reject();
    EXPECT_EQ(w.t.ui.lastMessage().text, "Save changes before closing?");
    EXPECT_EQ(current.state(), dbf::CursorState::Edit);
}

// Tab from the pupil list goes round the window; the texts of the tool buttons it reaches.
QStringList toolButtonsReachedByTab(QWidget &window) {
    QWidget *start = QApplication::focusWidget();
    QStringList reached;
    for (int i = 0; i < 400; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == start || now->window() != &window) break;
        if (auto *button = qobject_cast<QToolButton *>(now)) reached << button->text();
    }
    return reached;
}

// The tool bar is reached by Tab like the rest of the window; Ctrl+S saves and Escape closes,
// asking first about unsaved changes, wherever the focus is.
TEST(PupilWindowEditing, TheToolBarIsReachedByTabAndCtrlSSavesAndEscapeCloses) {
    EditingWindow w;
    bool notesOpened = false;
    auto *header = dynamic_cast<QtPupilHeaderPanel *>(&w.window->logic().headerPanel());
    ASSERT_TRUE(header);
    header->setNotesBrowser([&](QWidget *) { notesOpened = true; });
    QApplication::setActiveWindow(w.window.get());
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w.list());

    // Nothing changed: Save and Cancel are off, so Tab passes them by.
    const QStringList idle = toolButtonsReachedByTab(*w.window);
    // Every button shown and usable is reached ("Graphs and reports" only where the graphs are built).
    int usable = 0;
    for (QToolButton *button : w.window->findChildren<QToolButton *>()) {
        if (!button->isVisible() || !button->isEnabled() || button->text().isEmpty()) continue;
        ++usable;
        EXPECT_TRUE(idle.contains(button->text())) << button->text().toStdString() << " in "
                                                   << idle.join(", ").toStdString();
    }
    EXPECT_GE(usable, 2);
    for (const char *text : {"Data and evidence", "Close"})
        EXPECT_TRUE(idle.contains(QString::fromLatin1(text))) << text << " in " << idle.join(", ").toStdString();
    EXPECT_FALSE(idle.contains(QStringLiteral("Save")));
    auto *notes = w.window->findChild<QToolButton *>(QStringLiteral("sbNotes"));
    ASSERT_TRUE(notes);
    if (notes->isVisible() && notes->isEnabled()) {
        EXPECT_TRUE(idle.contains(QStringLiteral("Notes"))) << idle.join(", ").toStdString();
    }
    EXPECT_EQ(notes->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    // A level typed into Reading: Save and Cancel are reached, Close (off while there are changes) is not.
    const std::string levelC = w.typedLevel(2);
    components::TvtkDBComboBox *reading = w.combo(kReading);
    reading->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(reading, EditingWindow::levelName(levelC));
    ASSERT_TRUE(w.window->saveAction()->isEnabled());
    w.list()->setFocus(Qt::TabFocusReason);
    const QStringList editing = toolButtonsReachedByTab(*w.window);
    EXPECT_TRUE(editing.contains(QStringLiteral("Save"))) << editing.join(", ").toStdString();
    EXPECT_TRUE(editing.contains(QStringLiteral("Cancel"))) << editing.join(", ").toStdString();
    EXPECT_FALSE(editing.contains(QStringLiteral("Close"))) << editing.join(", ").toStdString();

    // Ctrl+S with the focus in the box saves the level to the pupil shown.
    reading->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.stored(w.first, "READING"), EditingWindow::code(levelC));
    EXPECT_FALSE(w.window->saveAction()->isEnabled());
    EXPECT_TRUE(w.t.ui.messages().empty());

    // Escape with a change asks; Cancel keeps the window and the change, Yes saves and closes.
    const std::string levelD = w.typedLevel(3);
    reading->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(reading, EditingWindow::levelName(levelD));
    ASSERT_TRUE(w.window->saveAction()->isEnabled());
    struct Case {
        ui::Button answer;
        bool open;
    };
    for (const Case &c : {Case{ui::Button::Cancel, true}, Case{ui::Button::Yes, false}}) {
        w.t.ui.answer(c.answer);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_FALSE(w.t.ui.messages().empty());
        EXPECT_EQ(w.t.ui.lastMessage().text, "Save changes before closing?");
        EXPECT_EQ(w.window->isVisible(), c.open);
    }
    EXPECT_EQ(w.stored(w.first, "READING"), EditingWindow::code(levelD));
    EXPECT_FALSE(notesOpened);
}

// The window can be made small enough for a 1366x768 screen less a title bar and a panel, and its
// pages still show their ends (they scroll).
TEST(PupilWindowEditing, TheWindowFitsALaptopScreen) {
    EditingWindow w;
    // A 1366x768 screen less a title bar and a panel.
    const QSize laptop(1366, 728);
    const QSize least = w.window->minimumSize().expandedTo(w.window->minimumSizeHint());
    EXPECT_TRUE(least.width() <= laptop.width() && least.height() <= laptop.height())
        << least.width() << "x" << least.height();
    w.window->resize(least);
    QApplication::processEvents();
    EXPECT_EQ(w.window->size(), least);
    auto *save = w.window->findChild<QToolBar *>(QStringLiteral("ActionToolBarMain"));
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->isVisible());
    // The year's results scroll: the last box can be scrolled into view.
    auto *area = w.frame->widget()->findChild<QScrollArea *>();
    ASSERT_TRUE(area);
    EXPECT_GT(area->height(), 100);

    // A pupil with the longest names the fields hold: the heading over the pages takes a second line
    // and shows whole, clear of the Notes button.
    auto *header = dynamic_cast<QtPupilHeaderPanel *>(&w.window->logic().headerPanel());
    ASSERT_TRUE(header);
    header->setNotesBrowser([](QWidget *) {});
    core::TableComponent &current = w.t.ctx.dmPupilData.taMinus0;
    w.goToPupil(w.first);
    const std::string forename = "Małgorzata-Żaneta-Łucja-Jadwiga", surname = "ŁUKASIEWICZ-ŚLIWIŃSKA-WOJCIECHOWSKA";
    current.edit();
    current.setField("FORENAME", dbf::Value::text(forename));
    current.setField("SURNAME", dbf::Value::text(surname));
    current.post();
    header->refresh(false);
    QApplication::processEvents();
    QLabel *heading = header->summary();
    ASSERT_TRUE(heading->text().startsWith(QString::fromStdString(forename + " " + surname + ",")))
        << heading->text().toStdString();
    const QFontMetrics metrics(heading->font());
    EXPECT_GT(metrics.horizontalAdvance(heading->text()), heading->width()) << "the name is long enough to wrap";
    // Wider than its room on one line, so it must break into lines, each of which shows.
    EXPECT_TRUE(heading->wordWrap()) << "the heading is cut at " << heading->width() << " pixels";
    EXPECT_GE(heading->height(), heading->heightForWidth(heading->width())) << "every line of the heading shows";
    const QRect notes(header->notesButton()->mapTo(w.window.get(), QPoint(0, 0)), header->notesButton()->size());
    const QRect text(heading->mapTo(w.window.get(), QPoint(0, 0)), heading->size());
    EXPECT_FALSE(text.intersects(notes));
    saveShot(*w.window, "PupilWindowEditing-smallest");
}

}  // namespace
}  // namespace tarlo::pupils::test
