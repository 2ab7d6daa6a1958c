#pragma once
// The ask-the-user interface of a benchmark that must ask nothing: any question ends the
// measurement with its text, every choice is cancelled and windows are not shown.

#include <stdexcept>
#include <optional>
#include <string>
#include <utility>

#include "core/ui/UserInterface.h"

namespace tarlo::bench {

class SilentUserInterface : public ui::UserInterface {
public:
    // `who` names the work in the error: "start-up asked: ...".
    explicit SilentUserInterface(std::string who = "the benchmark") : who_(std::move(who)) {}

    ui::Button message(const ui::Message &m) override { throw std::runtime_error(who_ + " asked: " + m.text); }
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &) override { return std::nullopt; }
    std::string chooseFolder(const ui::FolderChoice &) override { return {}; }
    std::optional<std::string> askText(const ui::TextQuestion &) override { return std::nullopt; }
    bool waitForLock(ui::LockWaitModel &) override { return false; }
    void showWaitNotice(const ui::WaitNotice &) override {}
    void hideWaitNotice() override {}

protected:
    void progressOpen(const ui::ProgressFormState &) override {}
    void progressRefresh(const ui::ProgressFormState &) override {}
    void progressClose() override {}

private:
    std::string who_;
};

}  // namespace tarlo::bench
