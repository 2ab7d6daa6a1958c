// The scripted interface that every logic test uses: answers in order, records what was asked,
// and stops a test that asks something unscripted.
#include <gtest/gtest.h>

#include "core/ui/MyDialogs.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::test {
namespace {

using ui::Button;
using ui::MessageKind;

// The answers form a queue that is shared by message boxes, folder choices and text questions, so
// a test must script them in the order in which the code asks. Five questions are asked here with
// four answers.
TEST(ScriptedUserInterface, AnswersInOrderAndRecordsEveryQuestion) {
    ScriptedUserInterface ui;
    ui.answer(Button::Retry).answer(Button::Abort).answerFolder("/data/backups").answerText("7");

    EXPECT_EQ(ui.ask(MessageKind::Confirmation, "first", Button::Abort | Button::Retry), Button::Retry);
    // A box with only an OK button takes nothing from the queue, so the Abort scripted above is
    // still there for the next question.
    ui.inform(MessageKind::Error, "OK-only boxes answer themselves", 123);
    // MyMessageDlg reaches the same scripted interface, and the record checked below shows that
    // caption, buttons, default and help context all arrive with the message.
    EXPECT_EQ(ui::MyMessageDlg(ui, "My caption", "second", MessageKind::Warning, Button::Abort | Button::Retry,
                               Button::Abort, 55),
              Button::Abort);
    EXPECT_EQ(ui.chooseFolder({.title = "Select directory"}), "/data/backups");
    EXPECT_EQ(ui.askText({.caption = "Select a page from 1 to 9", .prompt = "Go to page >>", .value = "1"}), "7");
    // Zero left over shows that every scripted answer was used.
    EXPECT_EQ(ui.answersLeft(), 0u);

    const auto &asked = ui.asked();
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].message.text, "first");
    EXPECT_EQ(asked[0].answer, Button::Retry);
    EXPECT_EQ(asked[1].message.kind, MessageKind::Error);
    EXPECT_EQ(asked[1].message.helpContext, 123);
    EXPECT_EQ(asked[1].answer, Button::Ok);
    EXPECT_EQ(asked[2].message.caption, "My caption");
    EXPECT_EQ(asked[2].message.buttons, Button::Abort | Button::Retry);
    EXPECT_EQ(asked[2].message.defaultButton, Button::Abort);
    EXPECT_EQ(asked[2].message.helpContext, 55);
    EXPECT_EQ(asked[3].kind, Asked::Kind::Folder);
    EXPECT_EQ(asked[3].folder.title, "Select directory");
    EXPECT_EQ(asked[4].question.prompt, "Go to page >>");
    // messages() holds only the message boxes, three of the five questions, so lastMessage() is
    // still "second" although a folder and a text were asked for afterwards.
    EXPECT_EQ(ui.messages().size(), 3u);
    EXPECT_EQ(ui.lastMessage().text, "second");
}

// The answer is worked out when the box comes up: No where the caller asks for it, Yes where no
// default is given.
TEST(ScriptedUserInterface, DefaultAnswerIsTheBoxsDefaultButton) {
    ScriptedUserInterface ui;
    ui.answerDefault().answerDefault();
    EXPECT_EQ(ui.ask(MessageKind::Confirmation, "q", Button::Yes | Button::No, Button::No), Button::No);
    EXPECT_EQ(ui.ask(MessageKind::Confirmation, "q", Button::Yes | Button::No), Button::Yes);
}

// An empty optional stands for a cancelled file dialog. It is a scripted answer like any other and
// so differs from having no answer at all.
TEST(ScriptedUserInterface, FileAnswersCarryTheFilterChosen) {
    ScriptedUserInterface ui;
    ui.answerFile(ui::FileAnswer{"/tmp/report.rtf", 3}).answerFile(std::nullopt);
    const auto saved = ui.chooseFile({.mode = ui::FileChoice::Mode::Save, .title = "Save report"});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->filterIndex, 3);
    EXPECT_FALSE(ui.chooseFile({.title = "Open"}));
    EXPECT_EQ(ui.asked()[0].file.mode, ui::FileChoice::Mode::Save);
}

// Four ways to go wrong, each on a new interface so that no answer is carried into the next block:
// nothing scripted, a button the box does not offer, an answer of another kind, and an OK-only box
// once automatic answers are off.
TEST(ScriptedUserInterface, UnscriptedOrMismatchedQuestionsStopTheTest) {
    {
        ScriptedUserInterface ui;
        EXPECT_THROW(ui.ask(MessageKind::Confirmation, "q", Button::Yes | Button::No), ScriptError);
    }
    {
        ScriptedUserInterface ui;
        ui.answer(Button::Ok);  // not offered
        EXPECT_THROW(ui.ask(MessageKind::Confirmation, "q", Button::Yes | Button::No), ScriptError);
    }
    {
        ScriptedUserInterface ui;
        ui.answerFolder("/x");  // a folder where a button is wanted
        EXPECT_THROW(ui.ask(MessageKind::Confirmation, "q", Button::Yes | Button::No), ScriptError);
    }
    {
        ScriptedUserInterface ui;
        // With this off, an OK-only box needs a scripted answer as well, for tests that must
        // account for every box.
        ui.setAutoOk(false);
        EXPECT_THROW(ui.inform(MessageKind::Information, "needs an answer now"), ScriptError);
    }
}

// The action receives the message of the box and takes no answer from the queue: the No scripted
// after it still answers the question. It keeps a reference to the local string, so it has to run
// within this test.
TEST(ScriptedUserInterface, ActionRunsWhileTheNextBoxIsUp) {
    ScriptedUserInterface ui;
    std::string seen;
    ui.onNextMessage([&](const ui::Message &m) { seen = m.text; }).answer(Button::No);
    EXPECT_EQ(ui.ask(MessageKind::Confirmation, "Proceed?", Button::Yes | Button::No), Button::No);
    EXPECT_EQ(seen, "Proceed?");
}

}  // namespace
}  // namespace tarlo::test
