#pragma once
// E-mail drafts through xdg-email, the freedesktop way to reach the user's mail program. The
// arguments go to the program as they are, never through a shell.

#include <string>
#include <vector>

#include "core/desktop/MailComposer.h"

namespace tarlo::qt {

class QtMailComposer : public core::MailComposer {
public:
    bool available() override;
    bool compose(const core::MailDraft &draft) override;
    // The Name= of the desktop file `xdg-mime query default x-scheme-handler/mailto` names.
    std::string defaultClientName() override;
    std::string programPath() override;
    // xdg-email run with an argument list and waited for (no shell).
    int send(const core::MailDraft &draft) override;
    void pause(int milliseconds) override;

    // The folders xdg-email and xdg-mime are looked for in; empty (the default): the PATH.
    void setSearchPath(std::vector<std::string> folders) { searchPath_ = std::move(folders); }

private:
    std::string findProgram(const char *name) const;

    std::vector<std::string> searchPath_;
};

}  // namespace tarlo::qt
