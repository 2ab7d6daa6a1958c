#pragma once
// E-mail drafts through xdg-email, the freedesktop way to reach the user's mail program. The
// arguments go to the program as they are, never through a shell.

#include "core/desktop/MailComposer.h"

namespace tarlo::qt {

class QtMailComposer : public core::MailComposer {
public:
    bool available() override;
    bool compose(const core::MailDraft &draft) override;
};

}  // namespace tarlo::qt
