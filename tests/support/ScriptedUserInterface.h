#pragma once
// The ask-the-user interface for tests: answers come from a queue in order, and every question
// asked is recorded with its caption, text, buttons and default, as is every progress display.
//
//   ScriptedUserInterface ui;
//   ui.answer(Button::Retry).answer(Button::Abort);
//   runTheOperation(ui);
//   EXPECT_EQ(ui.messages().at(0).text, "...");
//
// A message whose only button is OK (with or without Help) is answered OK without taking an
// answer from the queue, unless setAutoOk(false). Asking with no answer queued, or answering
// with a button the box does not offer, throws ScriptError so that the test fails there.

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/ui/UserInterface.h"

namespace tarlo::test {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Asked {
    enum class Kind { Message, File, Folder, Text, LockWait };
    Kind kind = Kind::Message;
    ui::Message message;  // Kind::Message
    ui::Button answer = ui::Button::None;
    ui::FileChoice file;        // Kind::File
    ui::FolderChoice folder;    // Kind::Folder
    ui::TextQuestion question;  // Kind::Text
    // Kind::LockWait: the owner labels when the window opened and after every re-check that
    // kept it open; closedByItself when a re-check found the lock free.
    std::vector<ui::LockOwnerLabels> lockOwners;
    int lockChecks = 0;
    bool closedByItself = false;
};

struct ProgressEvent {
    enum class Kind { Open, Refresh, Close };
    Kind kind;
    ui::ProgressFormState state;
};

class ScriptedUserInterface : public ui::UserInterface {
public:
    ScriptedUserInterface() = default;

    // ---- answers, consumed in order
    ScriptedUserInterface &answer(ui::Button b);
    ScriptedUserInterface &answerDefault();  // the box's default button
    ScriptedUserInterface &answerFile(std::optional<ui::FileAnswer> file);
    ScriptedUserInterface &answerFile(std::string path) { return answerFile(ui::FileAnswer{std::move(path), 1}); }
    ScriptedUserInterface &answerFolder(std::string folder);  // empty: cancelled
    ScriptedUserInterface &answerText(std::optional<std::string> text);
    // The lock-wait window: up to `checks` re-checks, each after beforeCheck(n) (n from 1, to
    // change the world between the timer's ticks); Abort when the lock is still held after them.
    ScriptedUserInterface &answerLockWait(int checks, std::function<void(int)> beforeCheck = {});
    // Runs when the next message is asked, before it is answered (to change the world while a
    // box is up); the answer queue is consulted afterwards.
    ScriptedUserInterface &onNextMessage(std::function<void(const ui::Message &)> action);
    void setAutoOk(bool on) { autoOk_ = on; }
    std::size_t answersLeft() const { return answers_.size(); }

    // ---- what was asked
    const std::vector<Asked> &asked() const { return asked_; }
    std::vector<ui::Message> messages() const;
    const ui::Message &lastMessage() const;
    const std::vector<ProgressEvent> &progressEvents() const { return progressEvents_; }
    // True between a progress open and its close: the program's other windows are disabled.
    bool windowsDisabled() const { return windowsDisabled_; }
    // Every please-wait window shown, in order, and whether one is showing now.
    const std::vector<ui::WaitNotice> &waitNotices() const { return waitNotices_; }
    bool waitNoticeShowing() const { return waitNoticeShowing_; }

    ui::Button message(const ui::Message &m) override;
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &choice) override;
    std::string chooseFolder(const ui::FolderChoice &choice) override;
    std::optional<std::string> askText(const ui::TextQuestion &question) override;
    bool waitForLock(ui::LockWaitModel &model) override;
    void showWaitNotice(const ui::WaitNotice &notice) override {
        waitNotices_.push_back(notice);
        waitNoticeShowing_ = true;
    }
    void hideWaitNotice() override { waitNoticeShowing_ = false; }

protected:
    void progressOpen(const ui::ProgressFormState &state) override;
    void progressRefresh(const ui::ProgressFormState &state) override;
    void progressClose() override;

private:
    struct DefaultButton {};
    struct FolderAnswer {
        std::string folder;
    };
    struct TextAnswer {
        std::optional<std::string> text;
    };
    struct LockWaitAnswer {
        int checks;
        std::function<void(int)> beforeCheck;
    };
    using Answer = std::variant<ui::Button, DefaultButton, std::optional<ui::FileAnswer>, FolderAnswer, TextAnswer,
                                LockWaitAnswer>;

    Answer take(const std::string &what);

    std::deque<Answer> answers_;
    std::deque<std::function<void(const ui::Message &)>> actions_;
    std::vector<Asked> asked_;
    std::vector<ProgressEvent> progressEvents_;
    bool autoOk_ = true;
    bool windowsDisabled_ = false;
    std::vector<ui::WaitNotice> waitNotices_;
    bool waitNoticeShowing_ = false;
};

}  // namespace tarlo::test
