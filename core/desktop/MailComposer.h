#pragma once
// Starting an e-mail in the desktop's mail program, with attachments (xdg-email on Linux). Logic
// asks through this interface; platform/qt implements it and tests record it.

#include <string>
#include <string_view>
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
    // Opens the draft in the mail program; false when it could not be started or its address
    // cannot be handed over (isHandableMailAddress).
    virtual bool compose(const MailDraft &draft) = 0;

    // The return submission's view of the mail program: the name of the desktop's default mail
    // program (empty when none is known), the path of the program that starts e-mails (empty:
    // none), and a send that waits for that program's answer, given as a Simple MAPI result
    // code (mailResultOfExit); -1 when the program could not be run, kMapiUnknownRecipient,
    // without running it, for an address that cannot be handed over.
    virtual std::string defaultClientName() { return {}; }
    virtual std::string programPath() { return {}; }
    virtual int send(const MailDraft &) { return -1; }
    // Waits, keeping the windows painted.
    virtual void pause(int /*milliseconds*/) {}
};

// Whether an address can be handed to the mail program as an address: one starting with "-"
// would be read as an option.
inline bool isHandableMailAddress(std::string_view address) { return !address.starts_with('-'); }
// The Simple MAPI result of an address the mail program was not handed.
inline constexpr int kMapiUnknownRecipient = 14;

// xdg-email's exit status as a Simple MAPI result: 0 sent, 1 (a syntax error) 17 invalid message,
// 2 (a file not found) 11 attachment not found, 3 (a tool missing) -1, 4 (the action failed) 2
// general failure, 5 (no permission) 6 access denied; any other -1.
constexpr int mailResultOfExit(int exitCode) {
    switch (exitCode) {
    case 0: return 0;
    case 1: return 17;
    case 2: return 11;
    case 4: return 2;
    case 5: return 6;
    default: return -1;
    }
}

}  // namespace tarlo::core
