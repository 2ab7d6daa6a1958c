#pragma once
// The anonymised return sent by e-mail: two e-mails to the data-returns address, the data e-mail
// with the archive attached and a notification without attachment (so the provider learns of the
// return even when security software stops the attachment). They are started in the desktop's
// default mail program through xdg-email (core::MailComposer), or, when the user prefers another
// mail system or the default one fails, sent by hand under the manual wizard's guidance.

#include <chrono>
#include <functional>
#include <string>

#include "export/common/AnonEmailDlg.h"
#include "export/common/ReturnSubmission.h"

namespace tarlo::core {
class MailComposer;
struct DataFolders;
struct InstallationFlags;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::exports {

// The texts of both e-mails.
struct ReturnEmailTexts {
    std::string recipient;
    std::string subject, body;                          // the data e-mail
    std::string notificationSubject, notificationBody;  // the notification
};

// What the e-mails are addressed from and name: the folder of TARLO.INI (its data-returns address),
// the school or LA, and the year.
struct EmailReturnParts {
    const core::DataFolders &folders;
    const core::InstallationFlags &installation;
    const core::YearGlobals &years;
};

// TARLO.INI, section "TARLO", key "Data Returns Address" (beside the installation's TARLO.INI);
// empty when it is not set.
std::string dataReturnsAddress(const core::DataFolders &folders);
ReturnEmailTexts returnEmailTexts(const EmailReturnParts &parts, const std::string &recipient);
// The text of a Simple MAPI result code.
std::string MapiErrorText(int code);

struct EmailSubmissionServices {
    core::MailComposer *mail = nullptr;
    // TfmExportAnonEmailDlg over its logic: true when it closed with OK.
    std::function<bool(AnonEmailDlg &)> modeDialog;
    // TfmExportAnonEmailWizard for the archive: true when it ended with Finish.
    std::function<bool(const std::string &archive, const ReturnEmailTexts &texts)> manualWizard;
    // The clock the time the mail program took is read from; empty: the steady clock.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

class EmailSubmission : public ReturnSubmission {
public:
    EmailSubmission(EmailReturnParts parts, ui::UserInterface &ui, EmailSubmissionServices services);

    void findDefaultMailClient() override;
    SubmissionChoice chooseBeforeExport() override;
    bool submitAnonExport(const std::string &archive, bool askFirst) override;
    void showReturnThanks() override;

    bool SendReturnByMapi(const std::string &archive);
    bool SendMailWithRetry(const std::string &subject, const std::string &body, const std::string &attachment);
    int SendMailViaMapi(const std::string &subject, const std::string &body, const std::string &attachment);
    bool GuideManualEmailSubmission(const std::string &archive);

    std::string DefaultMailClient;
    std::string DefaultMailClientDll;  // the program that starts e-mails
    bool UseDefaultMailClient = false;
    bool NoEmailOnThisMachine = false;
    bool ManualPathDeclined = false;

private:
    bool showModeDialog(const char *mode);

    EmailReturnParts parts_;
    ui::UserInterface &ui_;
    EmailSubmissionServices services_;
    ReturnEmailTexts texts_;
};

inline constexpr const char *kNotSubmittedText =
    "Your export of anonymised TARLO data for analysis has not been submitted by email.\r\rTARLO will remind you next "
    "time you log in that your export of anonymised TARLO data for analysis has not yet been submitted.\r\rYou can "
    "submit your export of anonymised TARLO data for analysis at any time via the menu option 'System | Submit "
    "anonymised TARLO data for analysis'.";

}  // namespace tarlo::exports
