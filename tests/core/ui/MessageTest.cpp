// Message boxes as logic sees them: which button is the default, what dismissing answers, the
// caption table and the re-laid button row.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/ui/MyDialogs.h"
#include "core/ui/UserInterface.h"

namespace tarlo::ui {
namespace {

// The set is built in a jumbled order on purpose, as a plain bit order or insertion order would
// not give Yes, Abort, Retry, Help. The button row of a box depends on this order.
TEST(MessageButtons, ShownInTheSuitesOrderWhateverTheSetsOrder) {
    const Buttons set = Button::Retry | Button::Help | Button::Abort | Button::Yes;
    EXPECT_EQ(set.inOrder(), (std::vector<Button>{Button::Yes, Button::Abort, Button::Retry, Button::Help}));
    // None stands for "no button", so it is not a member of a set, and an empty set lists nothing.
    EXPECT_FALSE(set.has(Button::None));
    EXPECT_TRUE(Buttons().inOrder().empty());
}

// One row of the table below: the buttons offered, the default the caller asked for (None for no
// wish) and the button that should become the default.
struct DefaultCase {
    Buttons buttons;
    Button asked;
    Button expected;
};

// The caller's wish counts only if that button is offered and is not Help. Otherwise Ok, Yes or
// Retry is taken, and failing those the first button in the suite's order: Ignore with Cancel
// gives Cancel, although Ignore is written first. An empty set gives None.
TEST(MessageButtons, DefaultIsTheCallersWhenOfferedElseOkYesRetryOrTheFirst) {
    const DefaultCase cases[] = {
        {Button::Yes | Button::No, Button::No, Button::No},
        {Button::Yes | Button::No, Button::None, Button::Yes},
        {Button::Yes | Button::No, Button::Cancel, Button::Yes},  // not offered
        {Button::Ok | Button::Cancel, Button::None, Button::Ok},
        {Button::Abort | Button::Retry, Button::None, Button::Retry},
        {Button::Abort | Button::Retry, Button::Abort, Button::Abort},
        {Button::Ignore | Button::Cancel, Button::None, Button::Cancel},
        {Button::Ok | Button::Help, Button::Help, Button::Ok},  // Help never closes a box
        {Buttons(), Button::None, Button::None},
    };
    for (const auto &c : cases) {
        Message m{.buttons = c.buttons, .defaultButton = c.asked};
        // The number printed on failure is the button asked for; it is the same for several rows,
        // so the expected value is needed to tell them apart.
        EXPECT_EQ(defaultButtonOf(m), c.expected) << int(c.asked);
    }
}

// Closing a box without pressing a button still has to answer something. The last case matters to
// callers: Abort with Retry answers Cancel, a button that was not offered, so code that tests only
// for the offered buttons must allow for it.
TEST(MessageButtons, DismissingAnswersCancelElseNoElseOk) {
    EXPECT_EQ(dismissAnswerOf(Button::Yes | Button::No | Button::Cancel), Button::Cancel);
    EXPECT_EQ(dismissAnswerOf(Button::Yes | Button::No), Button::No);
    EXPECT_EQ(dismissAnswerOf(Button::Ok), Button::Ok);
    EXPECT_EQ(dismissAnswerOf(Button::Abort | Button::Retry), Button::Cancel);
}

// A pair of carriage return and line feed becomes one line feed, not two, while each lone carriage
// return becomes one of its own, so a doubled one keeps its blank line.
TEST(MessageText, CarriageReturnsBecomeLineFeeds) {
    EXPECT_EQ(withLineFeeds("a\rb\r\rc"), "a\nb\n\nc");
    EXPECT_EQ(withLineFeeds("a\r\nb\nc"), "a\nb\nc");
    EXPECT_EQ(withLineFeeds(""), "");
}

// Custom has no standard caption and gives an empty string instead of an error.
TEST(MessageCaptions, StandardCaptionOfEachKind) {
    EXPECT_EQ(standardCaption(MessageKind::Warning), "Warning");
    EXPECT_EQ(standardCaption(MessageKind::Error), "Error");
    EXPECT_EQ(standardCaption(MessageKind::Information), "Information");
    EXPECT_EQ(standardCaption(MessageKind::Confirmation), "Confirm");
    EXPECT_EQ(standardCaption(MessageKind::Custom), "");
}

// The index is the button's place in the caption table, so moving an entry there breaks the lookup
// by modal result. The ampersand marks the access key, which is why it is compared as part of the
// caption.
TEST(MyDialogsCaptions, EachModalResultHasItsCaption) {
    const struct {
        Button button;
        int index;
        const char *caption;
    } cases[] = {
        {Button::Yes, 0, "&Yes"},
        {Button::No, 1, "&No"},
        {Button::Ok, 2, "OK"},
        {Button::Cancel, 3, "Cancel"},
        {Button::Abort, 4, "&Abort"},
        {Button::Retry, 5, "&Retry"},
        {Button::Ignore, 6, "&Ignore"},
        {Button::All, 7, "&All"},
        {Button::NoToAll, 8, "N&o to All"},
        {Button::YesToAll, 9, "Yes to &All"},
        {Button::Help, 10, "&Help"},
    };
    for (const auto &c : cases) {
        // For each button but Help the enumerator's number is itself the modal result, so
        // renumbering Button changes what ModalResultToBtn finds. Help closes no box and is looked
        // up under 0.
        const int modalResult = c.button == Button::Help ? 0 : int(c.button);
        EXPECT_EQ(ModalResultToBtn(modalResult), c.index) << c.caption;
        EXPECT_EQ(buttonCaption(c.button), c.caption);
    }
}

// An unknown number must raise an error and not yield an index outside the caption table.
TEST(MyDialogsCaptions, UnknownModalResultFailsWithItsNumber) {
    try {
        ModalResultToBtn(42);
        FAIL() << "no error";
    } catch (const std::logic_error &e) {
        // rfind with a start of 0 can match only at the beginning, so this is a prefix test: the
        // message may go on after the number.
        EXPECT_EQ(std::string(e.what()).rfind("ModalResultToBtn: unknown modalresult 42", 0), 0u) << e.what();
    }
    EXPECT_THROW(ModalResultToBtn(11), std::logic_error);
    EXPECT_THROW(ModalResultToBtn(-1), std::logic_error);
}

// One row of the layout table: the caption widths and dialog measures that go in, then the common
// button width, the left edge of each button and the amount by which the dialog must grow.
struct RowCase {
    const char *name;
    std::vector<int> captionWidths;
    int designedWidth, gap, clientWidth;
    int width;
    std::vector<int> lefts;
    int growth;
};

// All buttons share one width, the larger of the designed width and the widest caption plus 16.
// For captions of 120 and 14 that is 136; the row takes 2 * 136 + 6 = 278, so it starts at (300 -
// 278) / 2 = 11 and the second button at 11 + 136 + 6 = 153. In the wide case the row is 3 * 216 +
// 2 * 6 = 660, and with 8 on both sides the dialog grows by 676 - 300 = 376.
TEST(MyDialogsLayout, ButtonRowFitsTheWidestCaption) {
    const RowCase cases[] = {
        {"short captions keep the designed width, centred", {20, 14}, 75, 6, 300, 75, {72, 153}, 0},
        {"one long caption widens every button", {120, 14}, 75, 6, 300, 136, {11, 153}, 0},
        {"a row wider than the dialog widens it and starts at 8", {200, 14, 30}, 75, 6, 300, 216, {8, 230, 452}, 376},
        {"one button has no gap", {10}, 75, 99, 200, 75, {62}, 0},
        {"odd remainders round towards zero", {10, 10}, 75, 6, 157, 75, {0, 81}, 0},
    };
    for (const auto &c : cases) {
        const ButtonRowLayout row = layoutButtonRow(c.captionWidths, c.designedWidth, c.gap, c.clientWidth);
        EXPECT_EQ(row.width, c.width) << c.name;
        EXPECT_EQ(row.lefts, c.lefts) << c.name;
        EXPECT_EQ(row.dialogGrowth, c.growth) << c.name;
    }
    // A box without buttons is valid input and has no positions.
    EXPECT_TRUE(layoutButtonRow({}, 75, 6, 300).lefts.empty());
}

// The bars split the text into alternating descriptions and pattern lists, and semicolons split a
// list into single patterns. An empty text gives no filters, not one blank filter.
TEST(FileFilters, PairsOfDescriptionAndPatterns) {
    const auto f = parseFileFilter(
        "Adobe PDF Files (*.pdf)|*.pdf|Enhanced Metafiles (*.emf)|*.emf|Rich Text Format (*.rtf)|*.rtf");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[1].description, "Enhanced Metafiles (*.emf)");
    EXPECT_EQ(f[2].patterns, std::vector<std::string>{"*.rtf"});

    // The closing bar ends the last pair and must not start another one with an empty description.
    const auto excel = parseFileFilter("Excel Files (*.xls)|*.xls|");
    ASSERT_EQ(excel.size(), 1u);
    EXPECT_EQ(excel[0].patterns, std::vector<std::string>{"*.xls"});

    const auto several = parseFileFilter("Workbooks|*.xls;*.xlsx");
    ASSERT_EQ(several.size(), 1u);
    EXPECT_EQ(several[0].patterns, (std::vector<std::string>{"*.xls", "*.xlsx"}));
    EXPECT_TRUE(parseFileFilter("").empty());
}

}  // namespace
}  // namespace tarlo::ui
