#pragma once
// Starting an e-mail in the desktop's mail program, with attachments (xdg-email on Linux). Logic
// asks through this interface; platform/qt implements it and tests record it.

#include <string>
#include <vector>

namespace tarlo::core {

struct MailDraft {
    std::string to;  // empty: the user fills it in
    std::string subject;
    std::string body;
    std::vector<std::string> attachments;  // full paths
};

class MailComposer {
public:
    virtual ~MailComposer() = default;
    // False when this computer has no way to start an e-mail.
    virtual bool available() = 0;
    // Opens the draft in the mail program; false when it could not be started.
    virtual bool compose(const MailDraft &draft) = 0;
};

}  // namespace tarlo::core
