/*
 * Plays the user's part in a test: answers are queued beforehand, and each question put to the
 * interface takes the next one and leaves a record of what was asked. All kinds of question share
 * the one queue, so answers must be scripted in the order the questions will come. An empty queue,
 * or an answer of another kind than the question, throws ScriptError. Progress calls need no
 * answer and go to a list of their own.
 */
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::test {

namespace {

std::string describe(const ui::Message &m) {
    return "message \"" + (m.caption.empty() ? std::string(ui::standardCaption(m.kind)) : m.caption) + "\": " + m.text;
}

}  // namespace

ScriptedUserInterface &ScriptedUserInterface::answer(ui::Button b) {
    answers_.emplace_back(b);
    return *this;
}

ScriptedUserInterface &ScriptedUserInterface::answerDefault() {
    answers_.emplace_back(DefaultButton{});
    return *this;
}

// An empty optional is queued as an answer like any other, and chooseFile hands it back as it
// stands.
ScriptedUserInterface &ScriptedUserInterface::answerFile(std::optional<ui::FileAnswer> file) {
    answers_.emplace_back(std::move(file));
    return *this;
}

ScriptedUserInterface &ScriptedUserInterface::answerFolder(std::string folder) {
    answers_.emplace_back(FolderAnswer{std::move(folder)});
    return *this;
}

ScriptedUserInterface &ScriptedUserInterface::answerText(std::optional<std::string> text) {
    answers_.emplace_back(TextAnswer{std::move(text)});
    return *this;
}

// `checks` is the most rechecks the wait makes: with 0 waitForLock returns false without calling
// recheck. `beforeCheck` may be empty; otherwise it receives the number of the coming check, from
// 1.
ScriptedUserInterface &ScriptedUserInterface::answerLockWait(int checks, std::function<void(int)> beforeCheck) {
    answers_.emplace_back(LockWaitAnswer{checks, std::move(beforeCheck)});
    return *this;
}

// Actions have their own queue: each message uses up one, even a message that autoOk_ answers.
ScriptedUserInterface &ScriptedUserInterface::onNextMessage(std::function<void(const ui::Message &)> action) {
    actions_.push_back(std::move(action));
    return *this;
}

// The answer leaves the queue before the caller looks at its kind, so one of the wrong kind is
// used up too.
ScriptedUserInterface::Answer ScriptedUserInterface::take(const std::string &what) {
    if (answers_.empty()) throw ScriptError("no answer scripted for " + what);
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    return a;
}

ui::Button ScriptedUserInterface::message(const ui::Message &m) {
    Asked asked{.kind = Asked::Kind::Message, .message = m};
    // Taken off the queue before it runs, so that a message the action itself shows does not start
    // it again. It runs before the answer is taken, so it can still script the answer to this very
    // message.
    if (!actions_.empty()) {
        auto action = std::move(actions_.front());
        actions_.pop_front();
        action(m);
    }
    // Ok alone or Ok with Help leaves nothing to decide; with autoOk_ such a message takes nothing
    // from the queue. Ok with Cancel still needs a scripted answer.
    const bool okOnly = m.buttons == ui::Buttons(ui::Button::Ok) || m.buttons == (ui::Button::Ok | ui::Button::Help);
    if (autoOk_ && okOnly) {
        asked.answer = ui::Button::Ok;
    } else {
        const Answer a = take(describe(m));
        if (std::holds_alternative<DefaultButton>(a))
            asked.answer = ui::defaultButtonOf(m);
        else if (const auto *b = std::get_if<ui::Button>(&a))
            asked.answer = *b;
        else
            throw ScriptError("the next scripted answer is not a button, asked " + describe(m));
        // Checks the default button as well as a named one. A throw here comes before the message
        // is recorded, so asked_ does not hold it.
        if (!m.buttons.has(asked.answer) || asked.answer == ui::Button::Help)
            throw ScriptError("the scripted button is not offered by " + describe(m));
    }
    asked_.push_back(asked);
    return asked.answer;
}

std::optional<ui::FileAnswer> ScriptedUserInterface::chooseFile(const ui::FileChoice &choice) {
    // Recorded before the answer is taken, so the question stays in asked_ even when the script
    // has no fitting answer.
    asked_.push_back({.kind = Asked::Kind::File, .file = choice});
    Answer a = take("file choice \"" + choice.title + "\"");
    auto *file = std::get_if<std::optional<ui::FileAnswer>>(&a);
    if (!file) throw ScriptError("the next scripted answer is not a file, asked \"" + choice.title + "\"");
    return *file;
}

std::string ScriptedUserInterface::chooseFolder(const ui::FolderChoice &choice) {
    asked_.push_back({.kind = Asked::Kind::Folder, .folder = choice});
    Answer a = take("folder choice \"" + choice.title + "\"");
    auto *folder = std::get_if<FolderAnswer>(&a);
    if (!folder) throw ScriptError("the next scripted answer is not a folder, asked \"" + choice.title + "\"");
    return folder->folder;
}

std::optional<std::string> ScriptedUserInterface::askText(const ui::TextQuestion &question) {
    asked_.push_back({.kind = Asked::Kind::Text, .question = question});
    Answer a = take("text question \"" + question.prompt + "\"");
    auto *text = std::get_if<TextAnswer>(&a);
    if (!text) throw ScriptError("the next scripted answer is not a text, asked \"" + question.prompt + "\"");
    return text->text;
}

bool ScriptedUserInterface::waitForLock(ui::LockWaitModel &model) {
    Answer a = take("the lock-wait window");
    auto *wait = std::get_if<LockWaitAnswer>(&a);
    if (!wait) throw ScriptError("the next scripted answer is not a lock wait");
    // Recorded before the checks run, so that messages a check shows come after it.
    asked_.push_back({.kind = Asked::Kind::LockWait, .lockOwners = {model.owner()}});
    // An index still finds this record after messages shown during the checks have added others
    // behind it.
    const std::size_t at = asked_.size() - 1;
    // With 3 checks and a recheck that succeeds on the second, lockChecks ends at 2 and lockOwners
    // holds two entries, the first owner and the one after the failed check. If all three fail, it
    // holds four and the result is false.
    for (int n = 1; n <= wait->checks; ++n) {
        if (wait->beforeCheck) wait->beforeCheck(n);
        asked_[at].lockChecks = n;
        if (model.recheck()) {
            asked_[at].closedByItself = true;
            return true;
        }
        asked_[at].lockOwners.push_back(model.owner());
    }
    return false;
}

std::vector<ui::Message> ScriptedUserInterface::messages() const {
    std::vector<ui::Message> out;
    for (const Asked &a : asked_)
        if (a.kind == Asked::Kind::Message) out.push_back(a.message);
    return out;
}

// Refers into asked_, so read it before further questions are recorded. Inside an onNextMessage
// action it still gives the message before the current one.
const ui::Message &ScriptedUserInterface::lastMessage() const {
    for (auto it = asked_.rbegin(); it != asked_.rend(); ++it)
        if (it->kind == Asked::Kind::Message) return it->message;
    throw ScriptError("no message was shown");
}

// A plain flag, not a count: one progressClose clears it however many opens came before.
void ScriptedUserInterface::progressOpen(const ui::ProgressFormState &state) {
    windowsDisabled_ = true;
    progressEvents_.push_back({ProgressEvent::Kind::Open, state});
}

void ScriptedUserInterface::progressRefresh(const ui::ProgressFormState &state) {
    progressEvents_.push_back({ProgressEvent::Kind::Refresh, state});
}

void ScriptedUserInterface::progressClose() {
    windowsDisabled_ = false;
    progressEvents_.push_back({ProgressEvent::Kind::Close, {}});
}

}  // namespace tarlo::test
