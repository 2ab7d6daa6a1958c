#pragma once
// E-mail drafts through xdg-email, the freedesktop way to reach the user's mail program. The
// arguments go to the program as they are, never through a shell.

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
};

}  // namespace tarlo::qt
