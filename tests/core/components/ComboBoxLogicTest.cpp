// TvtkDBComboBox's key handling: completion, clearing, first-letter cycling, and writing the
// chosen entry through the data link.
#include <gtest/gtest.h>

#include "ComponentsTestSupport.h"
#include "core/components/logic/ComboBoxLogic.h"
#include "core/components/logic/Utf32.h"

namespace tarlo::components {
namespace {

using keys::Backspace;
using keys::CtrlX;
using keys::Enter;

// The state a box should be in after a step: index is -1 when no entry is selected, and selStart
// and selLength count characters. After a completion selStart is the number of letters typed and
// the highlight runs to the end, so "Science" after one letter is 1, 6.
struct Shown {
    int index;
    std::string text;
    int selStart, selLength;
};

// The four checks are EXPECTs, so one wrong step reports each value that differs; step names the
// key or table row, as the line numbers here are the same for every caller.
void expectShows(const ComboBoxLogic &c, const Shown &s, const std::string &step) {
    EXPECT_EQ(c.itemIndex(), s.index) << step;
    EXPECT_EQ(c.textUtf8(), s.text) << step;
    EXPECT_EQ(c.selStart(), s.selStart) << step;
    EXPECT_EQ(c.selLength(), s.selLength) << step;
}

// A box where typed letters complete and Backspace and Ctrl+X may clear. Tests that need a
// different style, read-only state or history count change those fields on the returned box before
// they send keys.
ComboBoxLogic entryCombo(std::vector<std::string> items) {
    ComboBoxLogic c;
    c.style = ComboStyle::DropDownList;
    c.showMatchText = true;
    c.allowClearKey = true;
    c.setItems(std::move(items));
    return c;
}

std::string keyName(char32_t k) {
    if (k == Backspace) return "Backspace";
    if (k == CtrlX) return "Ctrl+X";
    return toUtf8(std::u32string(1, k));
}

TEST(ComboBoxLogic, TypingCompletesAndBackspaceTakesBackTheLastTypedLetter) {
    ComboBoxLogic c = entryCombo({"Reading", "Science", "Scale"});
    int changes = 0;
    c.onChange = [&] { ++changes; };
    const struct {
        char32_t key;
        Shown shown;
    } steps[] = {
        {U'S', {1, "Science", 1, 6}},       // the first match from the top, "cience" highlighted
        {U'C', {1, "Science", 2, 5}},       // "ience"
        {U'A', {2, "Scale", 3, 2}},         // "le"
        {Backspace, {1, "Science", 2, 5}},  // the completion and the A go
        {Backspace, {1, "Science", 1, 6}}, {Backspace, {-1, "", 0, 0}},  // empty: nothing selected
        {U's', {1, "Science", 1, 6}},                                    // either case
    };
    // The steps share one box, so each row starts from the state the row before left; a row can't
    // be moved or removed without changing what follows it.
    for (const auto &s : steps) {
        EXPECT_EQ(c.keyPress(s.key), 0u) << keyName(s.key);  // every one of these keys is dropped
        expectShows(c, s.shown, "after " + keyName(s.key));
    }
    EXPECT_TRUE(c.modified());
    // One change for each of the seven keys. C counts too, although it leaves the index at 1 and
    // only shortens the highlight from 1, 6 to 2, 5.
    EXPECT_EQ(changes, 7);
}

TEST(ComboBoxLogic, KeysThatSelectNothingLeaveTheValue) {
    const struct {
        std::vector<std::string> items;
        char32_t key;
        const char *why;
    } cases[] = {
        {{"Reading", "Science", "Scale"}, U'X', "a letter that begins no entry"},
        {{"%Percent", "'Quoted", "Reading"}, U'%', "% never selects"},
        {{"%Percent", "'Quoted", "Reading"}, U'\'', "' never selects"},
        {{"Reading", "Science", "Scale"}, Enter, "Enter is always dropped"},
    };
    for (const auto &k : cases) {
        ComboBoxLogic c = entryCombo(k.items);
        // Entry 2 is chosen because in the % and ' rows the entries that begin with those keys are
        // 0 and 1, so a key that did select would move the index.
        c.setItemIndex(2);
        c.type(k.key);
        // Setting the index selects the whole text, and the ignored key must leave that selection:
        // "Scale" stays 0, 5 and "Reading" stays 0, 7.
        expectShows(c, {2, toUtf8(c.displayText(2)), 0, static_cast<int>(c.displayText(2).size())}, k.why);
        EXPECT_FALSE(c.modified()) << k.why;
    }
}

// A level typed into a box that shows another, wherever the caret was left (a click leaves it
// inside the old text): the typed entry replaces the old one. A key that makes no entry is
// refused out loud, never dropped unseen.
TEST(ComboBoxLogic, ATypedEntryReplacesTheShownOneAndAKeyThatMakesNoneIsRefused) {
    const struct {
        const char *what;
        int caret, selLength;  // as the click or Tab left the box showing "P4"
        std::u32string typed;
        Shown shown;
        int refusals;
    } cases[] = {
        {"Tab: all of it selected", 0, 2, U"P5", {2, "P5", 2, 0}, 0},
        {"a click at its end", 2, 0, U"P5", {2, "P5", 2, 0}, 0},
        {"a click inside it", 1, 0, U"P5", {2, "P5", 2, 0}, 0},
        {"a click before it", 0, 0, U"P5", {2, "P5", 2, 0}, 0},
        {"a letter no entry begins with", 2, 0, U"Q", {1, "P4", 2, 0}, 1},
        {"a completion that goes on past every entry", 0, 2, U"P5x", {2, "P5", 2, 0}, 1},
        {"% never selects", 0, 2, U"%", {1, "P4", 0, 2}, 1},
    };
    for (const auto &c : cases) {
        ComboBoxLogic box = entryCombo({"P3", "P4", "P5", "1c"});
        box.setItemIndex(1);
        // This comes after setItemIndex, which selects the whole text by itself and would
        // otherwise overwrite the caret position the row asks for.
        box.setEditState(U"P4", c.caret, c.selLength);
        std::vector<std::string> refused;
        box.onRefused = [&](KeyRefusal why, const std::u32string &text) {
            EXPECT_EQ(why, KeyRefusal::NoMatch) << c.what;
            refused.push_back(toUtf8(text));
        };
        // For "P5" the P begins a new text instead of joining "P4", wherever the caret stands, and
        // the 5 then picks entry 2 with the caret at 2 and nothing left to highlight. In "P5x"
        // only the x is refused, so P5 stays with one refusal.
        for (char32_t k : c.typed) box.type(k);
        expectShows(box, c.shown, c.what);
        EXPECT_EQ(static_cast<int>(refused.size()), c.refusals) << c.what;
    }
}

// Every entry is typed whole, also where its name continues another's (P3ii after P3i); a text
// that is no entry is refused letter by letter, with the whole refused text, and never completed
// into another entry from its last letter; Backspace takes refused letters back.
TEST(ComboBoxLogic, EveryEntryIsTypedWholeAndNoEntryIsMadeOfATypo) {
    const struct {
        const char *what;
        std::u32string typed;
        Shown shown;
        std::vector<std::string> refusals;
    } cases[] = {
        {"an entry that continues another", U"P3ii", {1, "P3ii", 4, 0}, {}},
        {"the shorter one", U"P3i", {0, "P3i", 3, 0}, {}},
        {"a typo first", U"Q7", {-1, "", 0, 0}, {"Q", "Q7"}},
        {"a typo after an entry", U"P3i7", {0, "P3i", 3, 0}, {"P3i7"}},
        {"a typo taken back", U"Q\b7", {3, "7c", 1, 1}, {"Q"}},
        {"a typo half taken back", U"QZ\b7", {-1, "", 0, 0}, {"Q", "QZ", "Q7"}},
    };
    for (const auto &c : cases) {
        // No entry is selected at the start, so the rows that only mistype must end at -1 with an
        // empty text. The typo after P3i instead falls back to that entry.
        ComboBoxLogic box = entryCombo({"P3i", "P3ii", "P4", "7c"});
        std::vector<std::string> refused;
        box.onRefused = [&](KeyRefusal why, const std::u32string &text) {
            EXPECT_EQ(why, KeyRefusal::NoMatch) << c.what;
            refused.push_back(toUtf8(text));
        };
        // The tables write Backspace as \b so that a row's keys fit in one string. In "Q\b7" the Q
        // is gone before the 7, which then completes to "7c" with the c highlighted. In "QZ\b7"
        // the Q is still pending, so the 7 makes "Q7" and is refused, although 7c begins with 7.
        for (char32_t k : c.typed) box.type(k == U'\b' ? Backspace : k);
        expectShows(box, c.shown, c.what);
        EXPECT_EQ(refused, c.refusals) << c.what;
    }
}

// The read-only rows also allow clearing, so Backspace there shows that ReadOnly is the reason
// given. The CannotClear rows are not read-only, which leaves the clear setting as the only ground
// for refusal.
TEST(ComboBoxLogic, KeysABoxCannotTakeAreRefusedWithTheReason) {
    const struct {
        const char *what;
        bool readOnly, allowClear;
        char32_t key;
        KeyRefusal why;
    } cases[] = {
        {"a letter into a read-only box", true, true, U'P', KeyRefusal::ReadOnly},
        {"Backspace into a read-only box", true, true, Backspace, KeyRefusal::ReadOnly},
        {"Backspace where clearing is not allowed", false, false, Backspace, KeyRefusal::CannotClear},
        {"Ctrl+X where clearing is not allowed", false, false, CtrlX, KeyRefusal::CannotClear},
        {"a letter no entry begins with", false, true, U'Z', KeyRefusal::NoMatch},
    };
    for (const auto &c : cases) {
        ComboBoxLogic box = entryCombo({"Reading", "Science"});
        box.readOnly = c.readOnly;
        box.allowClearKey = c.allowClear;
        // readOnly stops keys, not the program: the index can still be set here, and the final
        // check relies on "Reading" being shown.
        box.setItemIndex(0);
        std::vector<KeyRefusal> refused;
        box.onRefused = [&](KeyRefusal why, const std::u32string &) { refused.push_back(why); };
        box.type(c.key);
        // Comparing with a one-element list checks the reason and also that a single key is
        // refused just once.
        EXPECT_EQ(refused, std::vector<KeyRefusal>{c.why}) << c.what;
        expectShows(box, {0, "Reading", 0, 7}, c.what);
        EXPECT_FALSE(box.modified()) << c.what;
    }
    // Enter is no refusal: the dialog's default button hears it.
    ComboBoxLogic box = entryCombo({"Reading"});
    bool refused = false;
    box.onRefused = [&](KeyRefusal, const std::u32string &) { refused = true; };
    box.type(Enter);
    EXPECT_FALSE(refused);
}

TEST(ComboBoxLogic, ClearingKeysDoNothingUnlessAllowed) {
    for (char32_t key : {Backspace, CtrlX}) {
        ComboBoxLogic c = entryCombo({"Reading", "Science", "Scale"});
        c.allowClearKey = false;
        // A completion is left highlighted first, so the test also shows that a forbidden clearing
        // key doesn't remove the highlighted "cience". The key is still dropped, with keyPress
        // returning 0.
        c.type(U'S');
        EXPECT_EQ(c.keyPress(key), 0u) << keyName(key);
        expectShows(c, {1, "Science", 1, 6}, keyName(key));
    }
}

// Without match text a letter only moves the selection. The drop-down list drops the key, while
// the two owner-drawn styles move in the same way but pass it on, so keyPress returns non-zero for
// them.
TEST(ComboBoxLogic, FirstLetterCyclesWhereTextCannotBeTyped) {
    const struct {
        ComboStyle style;
        bool showMatchText;
        bool keyDropped;
    } styles[] = {
        {ComboStyle::DropDownList, false, true},
        {ComboStyle::OwnerDrawFixed, false, false},
        {ComboStyle::OwnerDrawVariable, false, false},
    };
    for (const auto &s : styles) {
        ComboBoxLogic c;
        c.style = s.style;
        c.showMatchText = s.showMatchText;
        c.setItems({"A1", "B1", "A2"});
        // Each search begins after the current entry and wraps round: from A1 at 0 it skips B1 and
        // finds A2 at 2, and from 2 it comes back to 0. The lower-case key matches the upper-case
        // entries.
        for (int expected : {0, 2, 0, 2}) {  // A1 -> A2 -> A1 ...
            const char32_t passed = c.keyPress(U'a');
            EXPECT_EQ(passed == 0, s.keyDropped);
            EXPECT_EQ(c.itemIndex(), expected) << int(s.style);
        }
        // The loop ends on A2 at 2, so B1 at 1 can only be reached by wrapping past the end.
        c.keyPress(U'b');
        EXPECT_EQ(c.itemIndex(), 1);
    }
}

TEST(ComboBoxLogic, FreeTypingBoxesCompleteAndOtherwiseTakeTheKey) {
    ComboBoxLogic c = entryCombo({"Reading", "Science", "Scale"});
    c.style = ComboStyle::DropDown;
    c.type(U'S');
    expectShows(c, {1, "Science", 1, 6}, "S completes");
    c.type(U'x');  // no entry begins "Sx": the letter is typed over the completion
    expectShows(c, {-1, "Sx", 2, 0}, "x typed");
    // With no entry selected the typed text itself is the value to store, so a free-typing box can
    // hold something outside its list.
    EXPECT_EQ(c.valueToStore(), "Sx");
}

// Scale is in the list twice, at 0 as the history entry and at 3 in the list proper, so the index
// tells which part a search found while the text would be the same.
TEST(ComboBoxLogic, SearchStartsAfterTheMostRecentlyUsedEntries) {
    ComboBoxLogic c = entryCombo({"Scale", "Reading", "Science", "Scale"});
    c.historyCount = 1;
    c.type(U'S');
    EXPECT_EQ(c.itemIndex(), 2);  // past the history entry, Science comes first
    c.type(U'C');
    c.type(U'A');
    // "Sca" finds the Scale at 3 because typing skips the one history entry; a search from the top
    // would have stopped at 0.
    EXPECT_EQ(c.itemIndex(), 3);
    c.type(Backspace);  // Backspace searches from the top, history included
    EXPECT_EQ(c.itemIndex(), 0);
}

// ---- through the data link

class BoundCombo : public ::testing::Test {
protected:
    // The file is written and closed through one cursor before the bound one opens it. The
    // callbacks are set after the link has its source, so the last line calls showField by hand to
    // bring the first record into the box.
    void SetUp() override {
        path = dir.file("NEEDS.DBF");
        dbf::Cursor::create(
            path, {{"PUPIL_ID", dbf::FieldType::Numeric, 8, 0}, {"LEARN_DIFF", dbf::FieldType::Character, 4, 0}});
        dbf::Cursor w;
        w.open(path);
        // Record 1 holds a code that is in the list and record 2 a blank, which belongs to no
        // entry.
        for (const char *need : {"SLD", ""}) {
            w.append();
            w.setField("LEARN_DIFF", dbf::Value::text(need));
            w.post();
        }
        w.close();
        table.open(path);
        source.setDataSet(&table);
        link.setDataSource(&source);
        combo.style = ComboStyle::DropDownList;
        combo.showMatchText = true;
        combo.allowClearKey = true;
        combo.mapList = true;
        // With mapList on, the part before the tab is shown and the part after it is stored:
        // "Severe" on screen is SLD in the field.
        combo.setItems({"None\tNONE", "Severe\tSLD", "Moderate\tMLD", "Profound\tPMLD"});
        combo.setLink(&link);
        link.onDataChange = [this] { combo.showField(); };
        link.onUpdateData = [this] { return dbf::Value::text(combo.valueToStore()); };
        combo.showField();
    }

    // Members are destroyed in reverse order, so dir, declared first, removes the folder only
    // after the cursor is gone.
    test::Scratch dir;
    std::string path;
    dbf::Cursor table;
    DataSource source;
    FieldLink link{"LEARN_DIFF"};
    ComboBoxLogic combo;
};

TEST_F(BoundCombo, ShowsTheEntryOfTheStoredValue) {
    EXPECT_EQ(combo.textUtf8(), "Severe");
    EXPECT_EQ(combo.itemIndex(), 1);
    // Nothing here calls showField: the cursor's move reaches the box through the source and the
    // link's onDataChange.
    table.next();
    EXPECT_EQ(combo.itemIndex(), -1);
    EXPECT_EQ(combo.textUtf8(), "");
}

TEST_F(BoundCombo, TypingEditsTheRecordAndPostWritesTheStoredValue) {
    combo.type(U'M');
    EXPECT_EQ(table.state(), dbf::CursorState::Edit);
    EXPECT_EQ(combo.textUtf8(), "Moderate");
    // "Moderate" has eight letters and one was typed, so seven are highlighted.
    EXPECT_EQ(combo.selLength(), 7);
    table.post();
    // Post asks the link's onUpdateData for the value, which gives "MLD" for entry 2; the field is
    // four characters wide, so it reads back with one trailing blank.
    EXPECT_EQ(table.field("LEARN_DIFF").asText(), "MLD ");
    EXPECT_FALSE(link.isModified());

    combo.type(U'P');
    combo.type(Backspace);  // P and its completion go: the box is empty
    EXPECT_EQ(combo.itemIndex(), -1);
    EXPECT_TRUE(link.isModified());
    table.post();
    EXPECT_EQ(table.field("LEARN_DIFF").asText(), "    ");
}

TEST_F(BoundCombo, ARecordThatCannotBeEditedLeavesBoxAndField) {
    dbf::Cursor other;
    other.open(path);
    // The second cursor holds the lock on the record the box shows, so the edit that a key must
    // start first will fail.
    ASSERT_TRUE(other.lockRecord(1));
    EXPECT_EQ(combo.keyPress(U'M'), 0u);  // dropped all the same
    // A normal M would give "Moderate" with 1, 7. Here the box keeps the old entry and its full
    // selection, so it never shows a value the record didn't take.
    expectShows(combo, {1, "Severe", 0, 6}, "no completion highlighted");
    EXPECT_EQ(table.state(), dbf::CursorState::Browse);
    EXPECT_EQ(link.lastError(), "Record is locked by another user.");
    combo.type(Backspace);
    expectShows(combo, {1, "Severe", 0, 6}, "not cleared");
    EXPECT_FALSE(combo.modified());
}

}  // namespace
}  // namespace tarlo::components
