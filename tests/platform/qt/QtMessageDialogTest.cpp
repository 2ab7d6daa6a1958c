// The suite's message box on screen: default and focused button, captions, the re-laid button
// row, the answers, and pictures of it.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/qt/QtMessageDialog.h"
#include "platform/qt/QtUserInterface.h"
#include "QtTestSupport.h"

namespace tarlo::qt {
namespace {

using ui::Button;
using ui::MessageKind;

TEST(QtMessageDialog, DefaultButtonIsDefaultAndFocused) {
    // With no button asked for, the box chooses: Yes out of Yes and No, but Retry out of Abort and
    // Retry, so the choice is not simply the first in the row. A button that is asked for wins, as
    // Cancel does over Ok.
    const struct {
        ui::Buttons buttons;
        Button asked, expected;
    } cases[] = {
        {Button::Yes | Button::No, Button::No, Button::No},
        {Button::Yes | Button::No, Button::None, Button::Yes},
        {Button::Abort | Button::Retry, Button::None, Button::Retry},
        {Button::Ok | Button::Cancel | Button::Help, Button::Cancel, Button::Cancel},
    };
    for (const auto &c : cases) {
        QtMessageDialog d(
            {.kind = MessageKind::Confirmation, .text = "Overwrite?", .buttons = c.buttons, .defaultButton = c.asked});
        for (Button b : c.buttons.inOrder()) {
            // Stops the test here, since the next line dereferences the pointer.
            ASSERT_NE(d.button(b), nullptr);
            // Checked on each button, so a second default beside the expected one would fail too.
            EXPECT_EQ(d.button(b)->isDefault(), b == c.expected) << int(b);
        }
        // The focus is already set before the box is shown, which lets callers and tests rely on
        // it early.
        EXPECT_EQ(d.focusWidget(), d.button(c.expected)) << int(c.expected);
        d.show();  // showing keeps it
        EXPECT_EQ(d.focusWidget(), d.button(c.expected)) << int(c.expected);
    }
}

TEST(QtMessageDialog, ButtonsShowTheSuitesCaptionsInOrder) {
    // The buttons are named here in a different order from the row's, to show that the row follows
    // the suite's order and not the caller's.
    QtMessageDialog d({.kind = MessageKind::Warning,
                       .text = "t",
                       .buttons = Button::Help | Button::Retry | Button::Abort | Button::Ignore});
    ASSERT_EQ(d.buttons().size(), 4u);
    QStringList texts;
    // Starts below zero so that a first button at the very left edge still passes; after that each
    // button must lie strictly to the right of the one before.
    int lastLeft = -1;
    for (QPushButton *b : d.buttons()) {
        texts << b->text();
        EXPECT_GT(b->x(), lastLeft);
        lastLeft = b->x();
    }
    EXPECT_EQ(texts, (QStringList{"&Abort", "&Retry", "&Ignore", "&Help"}));
}

TEST(QtMessageDialog, CaptionIsTheCallersOrTheKindsStandardOne) {
    EXPECT_EQ(QtMessageDialog({.kind = MessageKind::Confirmation, .text = "t"}).windowTitle(), "Confirm");
    EXPECT_EQ(QtMessageDialog({.kind = MessageKind::Error, .text = "t"}).windowTitle(), "Error");
    // A custom message has no standard caption of its own and falls back to the name of the suite.
    EXPECT_EQ(QtMessageDialog({.kind = MessageKind::Custom, .text = "t"}).windowTitle(), "TARLO");
    EXPECT_EQ(QtMessageDialog({.kind = MessageKind::Error, .caption = "TARLO Web Update", .text = "t"}).windowTitle(),
              "TARLO Web Update");
}

TEST(QtMessageDialog, TextKeepsItsLinesAndAmpersands) {
    QtMessageDialog d({.text = "Line one\r\rLine three & more"});
    auto *label = d.findChild<QLabel *>("Message");
    ASSERT_NE(label, nullptr);
    // Each carriage return becomes a line feed, so the double one keeps its blank line, and the
    // ampersand stays as typed.
    EXPECT_EQ(label->text(), "Line one\n\nLine three & more");
}

TEST(QtMessageDialog, LongCaptionWidensAllButtonsAlike) {
    ui::ButtonCaptions captions = ui::standardButtonCaptions();
    // Entry 0 holds the caption of Yes. This is a copy, so the standard captions are unaffected.
    captions[0] = "&Yes, overwrite every year already imported";
    // The same message with standard captions, as the measure for button width, dialog width and
    // the gap between buttons.
    QtMessageDialog standard(
        {.kind = MessageKind::Confirmation, .text = "Short.", .buttons = Button::Yes | Button::No});
    QtMessageDialog d({.kind = MessageKind::Confirmation, .text = "Short.", .buttons = Button::Yes | Button::No},
                      nullptr, captions);

    QPushButton *yes = d.button(Button::Yes), *no = d.button(Button::No);
    // The width is that of the caption as drawn plus 16. The ampersand marks the shortcut letter
    // and is not drawn, so it is left out of the measured text.
    const int expected = QFontMetrics(d.font()).horizontalAdvance("Yes, overwrite every year already imported") + 16;
    EXPECT_EQ(yes->width(), expected);
    // No takes the width of the longest caption although its own is short.
    EXPECT_EQ(no->width(), expected);
    EXPECT_GT(expected, standard.button(Button::No)->width());
    // The row is wider than the text, so the dialog grew and the row starts at 8.
    EXPECT_EQ(yes->x(), 8);
    EXPECT_GT(d.width(), standard.width());
    EXPECT_GE(d.width(), no->geometry().right() + 8);
    // QRect::right() is the left edge plus the width minus one, hence the extra 1. A button at 8
    // that is 100 wide has its right at 107, so a neighbour at 112 gives a gap of 4. The gap must
    // not change with the width.
    EXPECT_EQ(no->x() - yes->geometry().right() - 1,
              standard.button(Button::No)->x() - standard.button(Button::Yes)->geometry().right() - 1);
    test::savePicture(&d, "message-long-caption");
}

TEST(QtMessageDialog, AnswersTheButtonClickedOrTheDismissAnswer) {
    QtUserInterface ui;
    // The action has to be set up before ask is called, because ask does not return until the box
    // has been answered.
    test::whenModal<QtMessageDialog>([](QtMessageDialog *d) { d->button(Button::No)->click(); });
    EXPECT_EQ(ui.ask(MessageKind::Confirmation, "Proceed?", Button::Yes | Button::No), Button::No);

    // Escape answers Cancel even though this box has no Cancel button, so callers must expect that
    // answer whatever buttons they offer.
    test::whenModal<QtMessageDialog>([](QtMessageDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(ui.ask(MessageKind::Confirmation, "Retry?", Button::Abort | Button::Retry), Button::Cancel);

    test::whenModal<QtMessageDialog>([](QtMessageDialog *d) { d->close(); });
    EXPECT_EQ(ui.ask(MessageKind::Confirmation, "Save?", Button::Yes | Button::No | Button::Cancel), Button::Cancel);

    // Space presses the button that has the focus, so the answer proves that the default passed in
    // was focused when the box opened.
    test::whenModal<QtMessageDialog>([](QtMessageDialog *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Space); });
    EXPECT_EQ(
        ui::MyMessageDlg(ui, "Caption", "Default?", MessageKind::Confirmation, Button::Yes | Button::No, Button::No),
        Button::No);
}

TEST(QtMessageDialog, PlainLetterOfAButtonAnswersTheBox) {
    const struct {
        ui::Buttons buttons;
        Qt::Key key;
        // Shift does not change the meaning of a letter, while Control with the same letter is not
        // taken as an answer.
        Qt::KeyboardModifiers mods;
        Button expected;  // None: the key leaves the box up
    } cases[] = {
        {Button::Yes | Button::No, Qt::Key_Y, Qt::NoModifier, Button::Yes},
        {Button::Yes | Button::No, Qt::Key_N, Qt::NoModifier, Button::No},
        {Button::Yes | Button::No, Qt::Key_Y, Qt::ShiftModifier, Button::Yes},
        {Button::Yes | Button::No | Button::Cancel, Qt::Key_C, Qt::NoModifier, Button::Cancel},
        {Button::Yes | Button::No | Button::Cancel, Qt::Key_N, Qt::NoModifier, Button::No},
        {Button::Ok | Button::Cancel, Qt::Key_O, Qt::NoModifier, Button::Ok},
        {Button::Abort | Button::Retry | Button::Ignore, Qt::Key_R, Qt::NoModifier, Button::Retry},
        {Button::Yes | Button::No | Button::NoToAll, Qt::Key_O, Qt::NoModifier, Button::NoToAll},
        {Button::Yes | Button::No, Qt::Key_X, Qt::NoModifier, Button::None},
        {Button::Yes | Button::No, Qt::Key_Y, Qt::ControlModifier, Button::None},
    };
    for (const auto &c : cases) {
        QtMessageDialog d({.kind = MessageKind::Confirmation, .text = "Save changes before closing?",
                           .buttons = c.buttons, .defaultButton = Button::No});
        d.show();
        // The key goes to the focused button and not to the dialog, as real typing would, so the
        // box must also react to letters that arrive there.
        QTest::keyClick(d.focusWidget(), c.key, c.mods);
        // The box is shown without its modal loop, so the answer is read directly. It stays None
        // while the box is still up, which the visibility check confirms from the other side.
        EXPECT_EQ(d.answer(), c.expected) << int(c.key) << " " << int(c.expected);
        EXPECT_EQ(d.isVisible(), c.expected == Button::None) << int(c.key);
    }
}

// A question listing many pupils stays on the screen with its buttons: the text scrolls in a box
// that fits, whole, and a short text is laid out as before.
TEST(QtMessageDialog, ALongListScrollsInABoxThatFitsTheScreen) {
    // Forty pairs of lines with a blank line after each pair, meant to be far taller than the
    // screen.
    std::string differing;
    for (int i = 1; i <= 40; ++i)
        differing += "Return:  A12345678901" + std::to_string(i) + "  Jones-Smythe, Anna  01/02/2005  F\r"
                     "LA:        A12345678901" + std::to_string(i) + "  Jones, Anna  01/02/2005  F\r\r";
    const std::string text = "The following pupils match pupils held by the LA by UPN or former UPN, but their "
                             "names, dates of birth or sexes differ:\r\r" + differing +
                             "Do you wish to continue with this import?";
    QtMessageDialog d({.kind = MessageKind::Confirmation, .text = text, .buttons = Button::Yes | Button::No});
    d.show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // height() leaves out the window frame, so 48 is allowed for the title bar.
    EXPECT_LE(d.height() + 48, screen.height()) << "the box and its title bar fit the screen";
    for (QPushButton *b : d.buttons()) EXPECT_LE(b->geometry().bottom(), d.height()) << b->text().toStdString();
    auto *area = d.findChild<QScrollArea *>("MessageScroller");
    ASSERT_NE(area, nullptr);
    auto *label = d.findChild<QLabel *>("Message");
    ASSERT_NE(label, nullptr);
    // Two breaks follow the opening sentence and three come with each of the 40 pairs, so 122 line
    // breaks must reach the label. Fewer would mean that pupils were dropped from the question.
    EXPECT_EQ(label->text().count(u'\n'), int(std::count(text.begin(), text.end(), '\r'))) << "nothing cut";
    // A label taller than the viewport means the text is scrolled and not squeezed to fit.
    EXPECT_GT(label->height(), area->viewport()->height()) << "the list scrolls";
    // Scrolling is meant to be vertical only, so the widest line has to fit inside the viewport.
    EXPECT_GE(area->viewport()->width(), label->width()) << "no line is cut at the side";
    // The keyboard scrolls it.
    area->setFocus();
    QTest::keyClick(area, Qt::Key_PageDown);
    // The list starts at the top with the bar at 0, so a value above that shows that the key moved
    // it.
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    test::savePicture(&d, "message-long-list");

    QtMessageDialog shortOne({.kind = MessageKind::Confirmation, .text = "Save changes before closing?",
                              .buttons = Button::Yes | Button::No | Button::Cancel});
    // The search is by type without a name, so a scroll area of whatever name would fail this.
    EXPECT_EQ(shortOne.findChild<QScrollArea *>(), nullptr);
}

TEST(QtMessageDialog, HelpOpensTheContextAndLeavesTheBoxUp) {
    QtUserInterface ui;
    // Starts at 0 so that the final check can tell whether the handler ran and was given the right
    // context.
    int opened = 0;
    ui.setHelpHandler([&](int context) { opened = context; });
    test::whenModal<QtMessageDialog>([](QtMessageDialog *d) {
        // Help must not end the box. The click on Ok afterwards is what does, and without it the
        // message call below would never return.
        d->button(Button::Help)->click();
        EXPECT_TRUE(d->isVisible());
        d->button(Button::Ok)->click();
    });
    // The context number travels with the message and must reach the handler unchanged.
    ui.message({.kind = MessageKind::Information,
                .text = "See help",
                .buttons = Button::Ok | Button::Help,
                .helpContext = 2110});
    EXPECT_EQ(opened, 2110);
}

TEST(QtMessageDialog, Pictures) {
    QtMessageDialog confirm(
        {.kind = MessageKind::Confirmation,
         .text = "This operation requires exclusive use of TARLO and will not be able to be completed if there are "
                 "other users currently running TARLO; if you proceed with this operation and TARLO detects other "
                 "current users, a warning will be given.\r\rAre you sure you wish to proceed with this operation "
                 "and that there are no other users currently running TARLO?",
         .buttons = Button::Yes | Button::No,
         .defaultButton = Button::No});
    // The box is shown before its picture is taken, so it is laid out as a user would see it.
    confirm.show();
    const QString path = test::savePicture(&confirm, "message-confirm-yes-no");
    // The saved file is read back, so a picture that was not written or cannot be decoded fails
    // the test.
    EXPECT_FALSE(QImage(path).isNull());

    // Names no buttons, so the picture shows what a plain error message gets by default, with an
    // indented path in its text.
    QtMessageDialog error({.kind = MessageKind::Error,
                           .text = "Cannot find file for exclusive use test:\r    /data/Data/PPD/Pupils.dbf\r"
                                   "As a result, the requested operation cannot be completed.\r\r"
                                   "Please make a note of this message and contact your support provider for "
                                   "assistance."});
    error.show();
    test::savePicture(&error, "message-error-ok");
}

}  // namespace
}  // namespace tarlo::qt
