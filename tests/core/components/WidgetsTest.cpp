// The four components on screen (offscreen): keys typed into the real widgets, what they show,
// their pixels, and pictures of them under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QTest>
#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QToolTip>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include "tests/support/QtTestKit.h"
#include "tests/support/WheelEvents.h"

#include "core/base/Text.h"
#include "ComponentsTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/components/binding/FieldBinding.h"
#include "core/components/binding/FieldText.h"
#include "core/components/DateBox.h"
#include "core/components/ReadOnlyLook.h"
#include "core/components/TvtkDBComboBox.h"
#include "core/components/TvtkLabel.h"
#include "core/components/TvtkIncrementalSearch.h"
#include "core/components/TvtkTeeChartMark.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::components {
namespace {

using test::savePicture;

// What the user sees after a keystroke: the whole text, the highlighted part of it and the current
// entry, where -1 means none.
struct ComboShows {
    QString text, selected;
    int index;
};

// A failure is reported at these lines and not at the caller's, so the step's name is what tells
// which keystroke went wrong.
void expectCombo(TvtkDBComboBox &c, const ComboShows &s, const char *step) {
    EXPECT_EQ(c.lineEdit()->text(), s.text) << step;
    EXPECT_EQ(c.lineEdit()->selectedText(), s.selected) << step;
    EXPECT_EQ(c.currentIndex(), s.index) << step;
}

TEST(TvtkDBComboBox, TypingCompletesWithTheRestHighlighted) {
    TvtkDBComboBox combo;
    combo.setComboStyle(ComboStyle::DropDownList);
    combo.setShowMatchText(true);
    combo.setAllowClearKey(true);
    // The order matters: "S" and "Sc" both fit Science and Scale, and the earlier entry wins. Only
    // "Sca" reaches index 2.
    combo.setEntries({"Reading", "Science", "Scale"});
    combo.resize(120, 22);
    combo.show();
    int changes = 0;
    QObject::connect(&combo, &TvtkDBComboBox::changed, [&] { ++changes; });
    QLineEdit *edit = combo.lineEdit();

    QTest::keyClick(edit, Qt::Key_S, Qt::ShiftModifier);
    expectCombo(combo, {"Science", "cience", 1}, "S");
    EXPECT_EQ(edit->cursorPosition(), 1);  // the caret after what was typed
    QTest::keyClick(edit, Qt::Key_C);
    expectCombo(combo, {"Science", "ience", 1}, "C");
    savePicture(&combo, "combo-completion");
    QTest::keyClick(edit, Qt::Key_A);
    expectCombo(combo, {"Scale", "le", 2}, "A");
    // Takes the highlighted "le" and the typed "a" together. That leaves "Sc", which is completed
    // afresh from the top of the list and so returns to Science.
    QTest::keyClick(edit, Qt::Key_Backspace);
    expectCombo(combo, {"Science", "ience", 1}, "Backspace");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    expectCombo(combo, {"", "", -1}, "emptied");
    // None of these three keys can make an entry out of an empty box, so the text, the index and
    // the change count must all stay as they are.
    QTest::keyClick(edit, Qt::Key_Percent, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_X);
    QTest::keyClick(edit, Qt::Key_Delete);
    expectCombo(combo, {"", "", -1}, "nothing else types");
    // Three letters and three Backspaces. A key counts even when the entry stays the same, as C
    // does on Science; the three refused keys add nothing.
    EXPECT_EQ(changes, 6);
    EXPECT_TRUE(combo.isModified());
}

TEST(TvtkDBComboBox, ALetterCyclesThroughItsEntries) {
    TvtkDBComboBox combo;
    combo.setComboStyle(ComboStyle::DropDownList);
    combo.setEntries({"A1", "B1", "A2"});
    combo.show();
    // Without match text turned on, the same letter steps to the next entry that begins with it:
    // A1, then A2 past B1, then round to A1 again.
    for (int expected : {0, 2, 0}) {
        QTest::keyClick(combo.lineEdit(), Qt::Key_A);
        EXPECT_EQ(combo.currentIndex(), expected);
        EXPECT_EQ(combo.lineEdit()->text(), combo.itemText(expected));
    }
}

// A click leaves no caret inside a list's entry: it selects the entry, so that a level typed
// after it replaces it; a key that makes no entry beeps and says so in a tip.
TEST(TvtkDBComboBox, AClickSelectsTheEntrySoThatATypedOneReplacesIt) {
    TvtkDBComboBox combo;
    combo.setComboStyle(ComboStyle::DropDownList);
    combo.setShowMatchText(true);
    combo.setAllowClearKey(true);
    combo.setEntries({"P3", "P4", "P5"});
    // The choice is made in the logic object, and syncFromLogic() then brings the widget into line
    // with it. Without the second call the line edit would not be told of the new index.
    combo.logic().setItemIndex(1);
    combo.syncFromLogic();
    combo.resize(120, 22);
    combo.show();
    // A widget has keyboard focus only while its window is the active one, so hasFocus() below
    // depends on this.
    QApplication::setActiveWindow(&combo);
    QStringList refused;
    QObject::connect(&combo, &TvtkDBComboBox::keyRefused, [&](const QString &m) { refused << m; });
    QLineEdit *edit = combo.lineEdit();
    // Four pixels past the end of the text. Together with x = 2 the loop tries a click behind the
    // entry and one at its very start, where a plain line edit would just put the caret.
    const int end = edit->fontMetrics().horizontalAdvance(edit->text()) + 4;
    for (const QPoint at : {QPoint(end, edit->height() / 2), QPoint(2, edit->height() / 2)}) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, at);
        EXPECT_TRUE(combo.hasFocus());
        EXPECT_EQ(edit->selectedText(), edit->text()) << "clicked at " << at.x();
    }
    // The click left P4 selected, so P starts a new entry instead of being added to the old one,
    // and 5 then singles out index 2. With nothing left to complete, the selection is empty.
    QTest::keyClicks(edit, "P5");
    expectCombo(combo, {"P5", "", 2}, "P5 typed after a click");
    EXPECT_TRUE(combo.isModified());
    EXPECT_TRUE(refused.isEmpty());

    // "P5q" begins no entry, so the text and index stay and the signal carries the text that was
    // tried. The q is small because the key is sent without Shift.
    QTest::keyClick(edit, Qt::Key_Q);
    expectCombo(combo, {"P5", "", 2}, "Q makes no entry");
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.front(), "No entry of the list begins with \"P5q\".");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), refused.front());
}

// The date box in a dialog: Return takes a typed date and still reaches the default button,
// unless the date was refused; a letter is refused as it is typed, with a tip; the calendar
// chooses a date; read-only, it takes nothing.
TEST(DateBox, ReturnTakesTheDateAndReachesTheDefaultButtonOnlyForAWholeDate) {
    QDialog dialog;
    auto *box = new DateBox(&dialog);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    // Return in the box has to reach this button through the dialog, so its click count shows
    // whether the key was passed on.
    ok->setDefault(true);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(box);
    layout->addWidget(ok);
    int defaults = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++defaults; });
    std::vector<dbf::Date> edited;
    QStringList refused;
    QObject::connect(box, &DateBox::dateEdited, [&](dbf::Date d) { edited.push_back(d); });
    QObject::connect(box, &DateBox::refused, [&](const QString &m) { refused << m; });
    dialog.show();
    // The dialog must be active before the box can take focus and keys can behave as they do for a
    // user.
    QApplication::setActiveWindow(&dialog);
    box->setFocus();

    // The three numbers are running totals after each step, not counts for the step alone.
    // Inserting a step therefore means adjusting the rows after it.
    const struct {
        const char *typed;
        const char *shown;
        int defaults, edits, refusals;
    } steps[] = {
        {"15.03.2004", "15/03/2004", 1, 1, 0},  // the point as a separator
        {"31/02/2005", "31/02/2005", 1, 1, 1},  // refused: the default button hears nothing
        {"01/04/2005", "01/04/2005", 2, 2, 1},
        {"x", "01/04/2005", 3, 2, 2},           // a letter: refused as it is typed
    };
    for (const auto &s : steps) {
        // Whatever is typed next replaces the date left by the previous step.
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(s.typed));
        if (std::string_view(s.typed) == "x") box->deselect();
        // A whole date is taken and Return goes on to the button. For 31/02/2005 the date is
        // refused and the button's count stays at 1. After the refused letter the old date still
        // stands, so the button is reached, but dateEdited is not emitted again.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), QString::fromLatin1(s.shown)) << s.typed;
        EXPECT_EQ(defaults, s.defaults) << s.typed;
        EXPECT_EQ(static_cast<int>(edited.size()), s.edits) << s.typed;
        EXPECT_EQ(refused.size(), s.refusals) << s.typed;
    }
    // Only the two valid dates were reported. The point-separated entry arrives as the same kind
    // of date as the one typed with slashes.
    EXPECT_EQ(edited, (std::vector<dbf::Date>{dbf::Date::fromYmd(2004, 3, 15), dbf::Date::fromYmd(2005, 4, 1)}));
    EXPECT_EQ(refused.back(), "Type the date as dd/mm/yyyy, for example 15/03/2004.");
    EXPECT_TRUE(QToolTip::isVisible());
    savePicture(box, "datebox");

    // The calendar opens at the box's date; a day clicked is the box's date.
    box->showCalendar();
    QCalendarWidget *calendar = box->calendarWidget();
    ASSERT_TRUE(calendar && calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2005, 4, 1));
    // Emits the calendar's own signal in place of a mouse click on a day cell, whose position
    // would depend on the style and the month shown.
    emit calendar->clicked(QDate(2005, 4, 20));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(box->text(), "20/04/2005");
    EXPECT_EQ(edited.back(), dbf::Date::fromYmd(2005, 4, 20));

    // Read-only: nothing typed, no calendar.
    box->setReadOnly(true);
    QTest::keyClicks(box, "1");
    // The request is ignored while the box is read-only, so the calendar closed by the last choice
    // must stay hidden.
    box->showCalendar();
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(box->text(), "20/04/2005");
}

TEST(TvtkDBComboBox, ReadOnlyLookIsBlueWithoutItsList) {
    TvtkDBComboBox combo;
    combo.setComboStyle(ComboStyle::DropDownList);
    combo.setShowMatchText(true);
    combo.setEntries({"Reading", "Science", "Scale"});
    combo.setCurrentIndex(1);
    // The index is set on the logic object as well as on the widget, so that both start from
    // Science before the box is made read-only.
    combo.logic().setItemIndex(1);
    combo.syncFromLogic();
    combo.setReadOnly(true);
    combo.resize(120, 22);
    combo.show();
    EXPECT_EQ(combo.lineEdit()->palette().color(QPalette::Text), QColor(0, 0, 255));
    // Asking for the list directly must not open it either; blocking the mouse and the keys alone
    // would leave this way in.
    combo.showPopup();
    EXPECT_FALSE(combo.view()->isVisible());
    // A letter, both arrows and Backspace would each change an editable list. Here the index, the
    // text and the modified flag must all survive them.
    for (Qt::Key key : {Qt::Key_R, Qt::Key_Down, Qt::Key_Up, Qt::Key_Backspace}) QTest::keyClick(combo.lineEdit(), key);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.lineEdit()->text(), "Science");
    EXPECT_FALSE(combo.isModified());
    savePicture(&combo, "combo-read-only");

    combo.setReadOnly(false);
    // Leaving read-only has to take the blue away again.
    EXPECT_NE(combo.lineEdit()->palette().color(QPalette::Text), QColor(0, 0, 255));

    // A target combo as the data-entry frame paints an unverified automatic target.
    combo.setTextColour(QColor(255, 0, 0));
    combo.setFieldColour(QColor(255, 255, 221));
    EXPECT_EQ(combo.lineEdit()->palette().color(QPalette::Text), QColor(255, 0, 0));
    savePicture(&combo, "combo-target-colours");
    // A read-only result whose colour tells its origin (purple: differs from the external source).
    combo.setReadOnly(true);
    // A colour set explicitly takes the place of the read-only blue, so the text must come out
    // purple and not blue.
    combo.setTextColour(QColor(128, 0, 128));
    EXPECT_EQ(combo.lineEdit()->palette().color(QPalette::Text), QColor(128, 0, 128));
}

TEST(TvtkDBComboBox, ContextPopupComesFirst) {
    TvtkDBComboBox combo;
    combo.show();
    QPoint asked;
    // The handler gets `handled` by reference. Setting it to true is what keeps a menu from
    // opening and holding up the test.
    QObject::connect(&combo, &TvtkDBComboBox::contextPopup, [&](const QPoint &p, bool &handled) {
        asked = p;
        handled = true;  // no menu opens
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(7, 5), combo.mapToGlobal(QPoint(7, 5)));
    // sendEvent delivers at once, so the position is already recorded on the next line. It arrives
    // in the combo's own coordinates, not the screen's.
    QApplication::sendEvent(&combo, &event);
    EXPECT_EQ(asked, QPoint(7, 5));
}

TEST(TvtkDBComboBox, BoundComboWritesTheChosenCode) {
    test::Scratch dir;
    const std::string path = dir.file("NEEDS.DBF");
    // The field is four characters wide and the codes have three, which is why the value read back
    // at the end is trimmed.
    dbf::Cursor::create(path, {{"LEARN_DIFF", dbf::FieldType::Character, 4, 0}});
    dbf::Cursor table;
    table.open(path);
    table.append();
    table.setField("LEARN_DIFF", dbf::Value::text("SLD"));
    table.post();
    DataSource source(&table);
    TvtkDBComboBox combo;
    combo.setComboStyle(ComboStyle::DropDownList);
    combo.setShowMatchText(true);
    combo.setMapList(true);
    // With the map list on, the part before the tab is shown and the part after it is stored:
    // "SLD" in the record appears as "Severe".
    combo.setEntries({"Severe\tSLD", "Moderate\tMLD"});
    combo.setDataField("LEARN_DIFF");
    combo.setDataSource(&source);
    combo.show();
    EXPECT_EQ(combo.lineEdit()->text(), "Severe");
    EXPECT_EQ(combo.lineEdit()->selectedText(), "Severe");  // typing starts afresh
    // The whole entry is selected, so M replaces it and completes to Moderate.
    QTest::keyClick(combo.lineEdit(), Qt::Key_M);
    EXPECT_EQ(combo.lineEdit()->text(), "Moderate");
    // The code is read only after posting, so the check covers what the record holds and not just
    // what the combo shows.
    table.post();
    EXPECT_EQ(core::trimmedRight(table.field("LEARN_DIFF").asText()), "MLD");
}

// ---- search box

class SearchBox : public ::testing::Test {
protected:
    void SetUp() override {
        path = test::makePupils(dir, {{"1111111", "TAYLOR", "Ann"},
                                      {"2222222", "SMITH", "Jo"},
                                      {"1111111", "ADAMS", "Kim"},
                                      {"2222222", "SMYTHE", "Lee"}});
        pupils.open(path);
        // Natural order makes the row order above decide the match: "SM" fits SMITH and SMYTHE,
        // and SMITH is stored first.
        pupils.setOrder("");
        source.setDataSet(&pupils);
        box.setObjectName(QStringLiteral("isSurname"));
        box.setDataSource(&source);
        box.setSearchField("SURNAME");
        box.setShowMatchText(true);
        box.setUpperCaseEntry(true);
        box.setCaseSensitivity(CaseSensitivity::CaseInsensitive);
        box.resize(140, 22);
        box.show();
    }
    std::string surname() { return core::trimmedRight(pupils.field("SURNAME").asText()); }
    QColor textColour() const { return box.palette().color(QPalette::Text); }

    test::Scratch dir;
    std::string path;
    dbf::Cursor pupils;
    DataSource source;
    tarlo::test::ScriptedUserInterface asker;
    // Declared last on purpose: the box is built with a reference to asker, so asker must exist
    // before it. On the way out the box is destroyed first, while the source and cursor it was
    // given are still alive.
    TvtkIncrementalSearch box{asker};
};

TEST_F(SearchBox, TypingFindsAndHighlightsTheRest) {
    EXPECT_TRUE(box.text().isEmpty());
    // keyClicks sends a press and a release for each letter, so a search runs three times. The
    // small letters turn into capitals through the box's upper-case entry.
    QTest::keyClicks(&box, "smi");
    EXPECT_EQ(box.text(), "SMITH");
    EXPECT_EQ(box.selectedText(), "TH");
    // The caret stands at the start of the highlighted "TH", not after it, so typing goes on where
    // the user left off.
    EXPECT_EQ(box.cursorPosition(), 3);
    EXPECT_NE(textColour(), QColor(255, 0, 0));
    EXPECT_EQ(surname(), "SMITH");
    savePicture(&box, "search-found");

    // X overwrites the highlighted "TH". The failed search shows only in the text and its colour.
    QTest::keyClick(&box, Qt::Key_X);
    EXPECT_EQ(box.text(), "SMIX");
    EXPECT_EQ(textColour(), QColor(255, 0, 0));
    EXPECT_EQ(surname(), "SMITH");  // the record stays where the last find put it
    savePicture(&box, "search-not-found");

    // "SMIX" becomes "SMI", and the release searches again, which brings back both the completion
    // and the normal colour.
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), "SMITH");
    EXPECT_NE(textColour(), QColor(255, 0, 0));
    // Down and Home are not typing keys, so their releases must leave the record alone.
    QTest::keyClick(&box, Qt::Key_Down);
    QTest::keyClick(&box, Qt::Key_Home);
    EXPECT_EQ(surname(), "SMITH");
    EXPECT_TRUE(asker.messages().empty());
}

// Sends `text` as one key press and release with no key code, as an input method or a dead key
// that gives a separate accent does.
void typeUnnamedKey(QWidget *widget, const QString &text) {
    // The character travels only in the event's text, while the key is unknown. The release has to
    // be sent too, because the search box searches on it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// A letter typed with its accent as a separate key (E, then a combining circumflex) is looked
// for, and stored, as the one letter a keyboard gives (Ê): the surname search finds LÊ rather
// than stopping at LEWIS, and a bound box stores the composed name.
TEST(ComposedText, ALetterAndItsSeparateAccentAreFoundAndStoredAsOneLetter) {
    test::Scratch dir;
    const std::string path =
        test::makePupils(dir, {{"1111111", "LEWIS", "Erin"}, {"1111111", "L\u00CA", "Anh"}, {"1111111", "LI", "Bo"}});
    dbf::Cursor pupils;
    pupils.open(path);
    pupils.setOrder("");
    DataSource source(&pupils);
    tarlo::test::ScriptedUserInterface asker;
    TvtkIncrementalSearch box(asker);
    box.setObjectName(QStringLiteral("isSurname"));
    box.setDataSource(&source);
    box.setSearchField("SURNAME");
    box.setUpperCaseEntry(true);
    // Letter for letter: a search that folds accents away would land on LEWIS either way.
    box.setCaseSensitivity(CaseSensitivity::CaseSensitive);
    box.show();
    // Typed as plain letters, "LE" stops at LEWIS, the first row. This is the place the accent
    // then has to move away from.
    QTest::keyClicks(&box, "le");
    EXPECT_EQ(core::trimmedRight(pupils.field("SURNAME").asText()), "LEWIS");
    // The accent joins the E already in the box to make "LÊ", which matches the second row. Left
    // as E plus a separate mark, the text would match no stored surname letter for letter.
    typeUnnamedKey(&box, QString::fromUtf8("\u0302"));
    EXPECT_EQ(core::trimmedRight(pupils.field("SURNAME").asText()), "L\u00CA") << "the accent typed after the E";
    EXPECT_NE(box.palette().color(QPalette::Text), QColor(255, 0, 0)) << "found";
    EXPECT_TRUE(asker.messages().empty());

    QLineEdit forename;
    FieldBinding::bind(&forename, source, "FORENAME");
    forename.show();
    forename.setFocus();
    // The bound box shows Anh, the forename of the record just found. Selecting it lets the first
    // key replace it instead of adding to it.
    forename.selectAll();
    for (const char *key : {"E", "\u0301", "l", "o", "d", "i", "e"}) typeUnnamedKey(&forename, QString::fromUtf8(key));
    // Typing in the bound box must have put the cursor into edit state by itself. The test stops
    // here if not, since there would be nothing to post.
    ASSERT_EQ(pupils.state(), dbf::CursorState::Edit);
    pupils.post();
    EXPECT_EQ(core::trimmedRight(pupils.field("FORENAME").asText()), "\u00C9lodie");
    // The edit went to the record the search had found, and its surname is unchanged.
    EXPECT_EQ(core::trimmedRight(pupils.field("SURNAME").asText()), "L\u00CA");
}

TEST(TvtkIncrementalSearch, WithoutADataSourceItSaysSo) {
    tarlo::test::ScriptedUserInterface asker;
    TvtkIncrementalSearch box(asker);
    box.setObjectName(QStringLiteral("isSurname"));
    box.show();
    // One press and release gives one message. The letter is typed all the same, and stays small
    // because upper-case entry was not turned on.
    QTest::keyClick(&box, Qt::Key_S);
    ASSERT_EQ(asker.messages().size(), 1u);
    EXPECT_EQ(asker.lastMessage().text, "DataSource not defined - object isSurname");
    EXPECT_EQ(box.text(), "s");
}

TEST(virtualKeyOf, QtKeysAsTheReleaseRuleCountsThem) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int vk;
    } keys[] = {
        {Qt::Key_A, {}, 65},
        {Qt::Key_5, {}, 53},
        {Qt::Key_5, Qt::KeypadModifier, 101},
        {Qt::Key_Backspace, {}, 8},
        {Qt::Key_Delete, {}, 46},
        {Qt::Key_Space, {}, 32},
        {Qt::Key_Left, {}, 37},
        {Qt::Key_End, {}, 35},
        {Qt::Key_F5, {}, 116},
        {Qt::Key_Apostrophe, {}, 0xBA},
        {Qt::Key_Eacute, {}, 0xBA},
        {0x3A0, {}, 0xBA},  // Π: Qt names other letters by their upper case
        {0x17B, {}, 0xBA},  // Ż
        // A letter bound to a spare key for one stroke: its release may come unnamed.
        {0, {}, 0xBA},
        {Qt::Key_unknown, {}, 0xBA},
        {Qt::Key_Shift, {}, 16},
        {Qt::Key_Tab, {}, 9},
        {Qt::Key_F12, {}, 123},
    };
    // Keys that give some other character share 0xBA, one of the numbers that count as typing, so
    // letters of any script search. The keypad modifier alone turns the digit 5 from 53 into 101.
    for (const auto &k : keys) EXPECT_EQ(virtualKeyOf(k.key, k.modifiers), k.vk) << k.key;
}

// ---- labels

// Rows of the picture, inside the border, where the caption's ink is.
std::pair<int, int> inkRows(const QImage &image, const QColor &background) {
    // Both stay -1 when no ink is found, so a caller has to check before using the rows.
    int top = -1, bottom = -1;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (image.pixelColor(x, y).rgb() != background.rgb()) {
                // Rows are scanned downwards, so top keeps the first row with ink while bottom is
                // overwritten until the last one.
                if (top < 0) top = y;
                bottom = y;
            }
    return {top, bottom};
}

TEST(TvtkLabel, SunkenBorderAndVerticallyCentredCaption) {
    TvtkLabel label;
    // The size a new label has before it is given any text.
    EXPECT_EQ(label.size(), QSize(68, 18));
    label.setText(QStringLiteral("P3ii"));
    label.show();
    const QImage small = savePicture(&label, "label");
    const QPalette &p = label.palette();
    const int w = label.width(), h = label.height();
    EXPECT_TRUE(test::sameColour(small, 0, 0, p.color(QPalette::Dark)));
    // The shadow on the left stops one row above the bottom, because the bottom row belongs to the
    // window-colour line.
    EXPECT_TRUE(test::sameColour(small, 0, h - 2, p.color(QPalette::Dark)));
    EXPECT_TRUE(test::sameColour(small, 1, 1, p.color(QPalette::Shadow)));
    EXPECT_TRUE(test::sameColour(small, w - 2, h - 2, p.color(QPalette::Midlight)));
    EXPECT_TRUE(test::sameColour(small, w - 1, h - 1, p.color(QPalette::Base)));
    EXPECT_TRUE(test::sameColour(small, w - 1, 1, p.color(QPalette::Base)));  // the fill: no line there

    // Tall boxes: the caption sits in the middle whatever the alignment says.
    for (Qt::Alignment a : {Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignBottom}) {
        TvtkLabel tall;
        tall.setAlignment(a);
        tall.setText(QStringLiteral("Average 4.25"));
        tall.resize(120, 48);
        tall.show();
        const QImage image = savePicture(&tall, a & Qt::AlignTop ? "label-tall-top" : "label-tall-bottom");
        const auto [top, bottom] = inkRows(image, tall.palette().color(QPalette::Window));
        // inkRows gives -1 for a blank picture, so this stops the test before the centring is
        // judged on no caption at all.
        ASSERT_GE(top, 0);
        const QFontMetrics fm(tall.font());
        // The same rule as for the value box, with the measured bottom at 2 + font height because
        // measuring starts at y = 2. A font 14 high would give 2 + (44 - 16) / 2 = 16.
        const int expectedTop = 2 + (48 - 4 - (2 + fm.height())) / 2;
        EXPECT_NEAR(tall.captionRect().top(), expectedTop, 1);
        // Half of 48 is 24. The margin is wide because the ink of the letters need not be centred
        // within the height of the font.
        EXPECT_NEAR((top + bottom) / 2.0, 24.0, 5.0) << "ink rows " << top << "-" << bottom;
        EXPECT_GE(top, expectedTop - 1);
        EXPECT_LE(bottom, expectedTop + fm.height() + 1);
    }
}

TEST(TvtkTeeChartMark, SizesItselfToItsCaption) {
    TvtkTeeChartMark mark;
    mark.move(30, 20);
    // A fixed measurement of 40 x 13 makes the expected size the same with any font: 40 + 14 by 13
    // + 3.
    mark.setCaptionMeasure([](const QFont &, const QRect &bounds, int, const QString &) {
        return QRect(bounds.topLeft(), QSize(40, 13));
    });
    mark.setText(QStringLiteral("Hover here"));
    EXPECT_EQ(mark.size(), QSize(54, 16));
    EXPECT_EQ(mark.pos(), QPoint(30, 20));

    TvtkTeeChartMark real;
    EXPECT_EQ(real.font().family(), "Arial");
    EXPECT_EQ(real.font().pointSize(), 8);
    real.setText(QStringLiteral("Hover here for hints on using this graph"));
    // Here the real font is measured with the same function the test then trusts for the text's
    // size, so the check is on the 14 and 3 added around it and holds whatever fonts are
    // installed.
    const QRect m = measureCaption(real.font(), real.rect(), Qt::TextExpandTabs | Qt::TextShowMnemonic, real.text());
    EXPECT_EQ(real.size(), QSize(m.width() + 14, m.height() + 3));
    real.show();
    const QImage image = savePicture(&real, "chart-mark");
    const int w = real.width(), h = real.height();
    EXPECT_TRUE(test::sameColour(image, 0, 0, real.palette().color(QPalette::Text)));
    // The frame ends one pixel short of the right and bottom edges; the last column and row are
    // left to the grey shadow.
    EXPECT_TRUE(test::sameColour(image, w - 2, h - 2, real.palette().color(QPalette::Text)));
    EXPECT_TRUE(test::sameColour(image, w - 1, h - 1, QColor(128, 128, 128)));
    EXPECT_TRUE(test::sameColour(image, 1, 1, real.palette().color(QPalette::ToolTipBase)));

    // With automatic sizing off, a much shorter caption must leave the size alone.
    real.setAutoSize(false);
    real.setText(QStringLiteral("x"));
    EXPECT_EQ(real.size(), QSize(w, h));
}

}  // namespace
}  // namespace tarlo::components

namespace tarlo::components {
namespace {

// Every kind of value box on a page that scrolls: the wheel over one the user is not working in
// scrolls the page and leaves the value; Tab into it and the wheel steps its value.
TEST(WheelGuard, TheWheelChangesOnlyTheBoxTheUserIsWorkingIn) {
    tarlo::test::offscreenApp();
    QScrollArea area;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *first = new QLineEdit;
    column->addWidget(first);
    auto *plain = new QComboBox;
    plain->addItems({"One", "Two", "Three"});
    auto *levels = new TvtkDBComboBox;
    levels->setComboStyle(ComboStyle::DropDownList);
    levels->setShowMatchText(true);
    levels->setEntries({"P3i", "P3ii", "P4"});
    levels->logic().setItemIndex(0);
    levels->syncFromLogic();
    auto *count = new QSpinBox;
    count->setRange(0, 10);
    count->setValue(5);
    auto *day = new QDateEdit(QDate(2011, 6, 30));
    auto *ratio = new QDoubleSpinBox;
    ratio->setValue(2.5);
    const QList<QWidget *> boxes{plain, levels, count, day, ratio};
    for (QWidget *box : boxes) column->addWidget(box);
    column->addSpacing(1200);  // taller than the window: the page scrolls
    // The scroll area takes ownership of the page, and the page of the boxes in its layout, so
    // nothing here is deleted by hand.
    area.setWidget(page);
    area.resize(240, 200);
    area.show();
    QApplication::setActiveWindow(&area);
    // A plain line edit holds the focus, so that no value box has it when the first wheel turn
    // comes.
    first->setFocus();
    QApplication::processEvents();
    // Works for two families: combos give their current text, and the rest are cast unchecked to
    // QAbstractSpinBox. A box of another kind added to the list needs its own branch.
    auto valueOf = [](QWidget *box) {
        if (auto *c = qobject_cast<QComboBox *>(box)) return c->currentText();
        return static_cast<QAbstractSpinBox *>(box)->text();
    };
    for (QWidget *box : boxes) {
        SCOPED_TRACE(box->metaObject()->className());
        // Earlier turns may have moved the page; from the top, any value above 0 afterwards is due
        // to this one.
        area.verticalScrollBar()->setValue(0);
        const QString before = valueOf(box);
        // In a combo with a line edit the wheel lands on that child and not on the combo, so the
        // event is sent where a real pointer would deliver it.
        QWidget *under = qobject_cast<QComboBox *>(box) && static_cast<QComboBox *>(box)->lineEdit()
                             ? static_cast<QComboBox *>(box)->lineEdit()
                             : box;
        tarlo::test::turnWheel(*under, -1);
        EXPECT_EQ(valueOf(box), before) << "the wheel over an unfocused box leaves its value";
        EXPECT_NE(QApplication::focusWidget(), box) << "and gives it no focus";
        EXPECT_GT(area.verticalScrollBar()->value(), 0) << "the page scrolled instead";

        area.verticalScrollBar()->setValue(0);
        // Focus given as if by the Tab key, which is how the user is taken to have started working
        // in the box.
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        tarlo::test::turnWheel(*under, -1);
        // The starting values leave room for a step: the combos stand on their first entry and can
        // go down the list, and the spin box is at 5 within 0 to 10.
        EXPECT_NE(valueOf(box), before) << "the box the user works in takes the wheel";
        EXPECT_EQ(area.verticalScrollBar()->value(), 0);
        // Takes the focus away again, so that the next box is also met unfocused.
        first->setFocus();
    }
}

// A box the user cannot type into looks it as a person sees it (its pixels), empty or not, made
// read-only before or after it is shown; an input box stays white, and a colour a form gives a
// box of its own (pink for a refused value) is left alone.
TEST(ReadOnlyLook, EveryReadOnlyBoxLooksItEmptyOrNot) {
    tarlo::test::offscreenApp();
    // When and how a box gets its state. The order against form.show() is the point, since the
    // look has to follow read-only set before it and after it.
    enum class Make { Editable, ReadOnlyBeforeShown, ReadOnlyAfterShown, ReadOnlyThenEditable, PaintedPink };
    struct Case {
        const char *what;
        Make make;
        const char *text;
        bool looksReadOnly;
    };
    const Case cases[] = {
        {"an input box, empty", Make::Editable, "", false},
        {"an input box holding text", Make::Editable, "C:/Backups", false},
        {"read-only from the start, empty", Make::ReadOnlyBeforeShown, "", true},
        {"read-only from the start, holding text", Make::ReadOnlyBeforeShown, "C:/Backups", true},
        {"made read-only once shown, empty", Make::ReadOnlyAfterShown, "", true},
        {"made editable again", Make::ReadOnlyThenEditable, "", false},
        {"an input box its form painted pink", Make::PaintedPink, "31/02/2005", false},
    };
    QDialog form;
    auto *rows = new QFormLayout(&form);
    std::vector<QLineEdit *> boxes;
    for (const Case &c : cases) {
        auto *box = new QLineEdit(QString::fromLatin1(c.text));
        box->setMinimumWidth(220);
        // ReadOnlyThenEditable starts read-only here as well and is switched back once the form is
        // visible.
        if (c.make == Make::ReadOnlyBeforeShown || c.make == Make::ReadOnlyThenEditable) box->setReadOnly(true);
        if (c.make == Make::PaintedPink) {
            QPalette p = box->palette();
            p.setColor(QPalette::Base, QColor(255, 192, 203));
            box->setPalette(p);
        }
        rows->addRow(QString::fromLatin1(c.what), box);
        boxes.push_back(box);
    }
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].make == Make::ReadOnlyAfterShown) boxes[i]->setReadOnly(true);
        if (cases[i].make == Make::ReadOnlyThenEditable) boxes[i]->setReadOnly(false);
    }
    // Lets pending repaints and change events run before any pixel is read.
    QApplication::processEvents();
    const QColor window = form.palette().color(QPalette::Active, QPalette::Window);
    const QColor input = form.palette().color(QPalette::Active, QPalette::Base);
    // If the theme used one colour for both, the pixel checks below could not tell read-only from
    // editable, so the test stops here.
    ASSERT_NE(window, input);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        // The box's inside near its right end, clear of its frame and of any text.
        const QImage shot = boxes[i]->grab().toImage();
        // Sampled 8 pixels from the right at half height. Even the longest text, "31/02/2005" or
        // "C:/Backups", stays clear of it in a box at least 220 wide.
        const QColor inside = shot.pixelColor(shot.width() - 8, shot.height() / 2);
        if (c.make == Make::PaintedPink)
            EXPECT_EQ(inside.rgb(), QColor(255, 192, 203).rgb());
        else
            EXPECT_EQ(inside.rgb(), (c.looksReadOnly ? window : input).rgb());
    }
    savePicture(&form, "read-only-look");
}

}  // namespace
}  // namespace tarlo::components
