/*
 * Submits an anonymised export by e-mail, either through the default mail client or by guiding the
 * user through a wizard. findDefaultMailClient() has to run before the mode dialog, which offers
 * the default client only if one was found. The dialog's answer is kept in flags, and
 * submitAnonExport() checks the recipient, builds the texts and picks the path from those flags.
 * If the default client fails, it falls back to the wizard unless the user has declined that. Both
 * paths use the same stored texts.
 */
#include "export/common/EmailSubmission.h"

#include <chrono>

#include "core/GlobalVariables.h"
#include "core/DataPaths.h"
#include "core/desktop/MailComposer.h"
#include "core/ui/UserInterface.h"

namespace tarlo::exports {

namespace {

using ui::Button;
using ui::MessageKind;

// Begins with a space because it follows the word "TARLO" directly. SendReturnByMapi cuts off the
// opening words " will help you to generate" by their length, so a change to them must be made
// there as well.
constexpr const char *kTwoEmails =
    " will help you to generate two e-mails, as follows:\r\t- an e-mail with your anonymised TARLO data as an "
    "attachment\r\t- a separate notification e-mail with no attachment, in case the sending of the export of "
    "anonymised TARLO data file is blocked by security software\r\rThe export of anonymised TARLO data file does not "
    "include any pupil names, UPNs or addresses, and is therefore safe to send by e-mail.";

}  // namespace

// Looks the address up by the INI folder alone. The result may be empty or not an address, and
// submitAnonExport checks for both.
std::string dataReturnsAddress(const core::DataFolders &folders) {
    return core::dataReturnsAddress(folders.IniDirectory);
}

// The subject is built first because the other three texts repeat it. With year text 2024,
// LaModule off, school number 1234 and name Hill School, it reads "TARLO 2024 anonymised data
// return for 1234, Hill School", and the notification subject puts "Notification - " in front.
ReturnEmailTexts returnEmailTexts(const EmailReturnParts &parts, const std::string &recipient) {
    ReturnEmailTexts t;
    t.recipient = recipient;
    const auto &inst = parts.installation;
    t.subject = "TARLO " + parts.years.yearText() + " anonymised data return for " +
                (inst.LaModule ? inst.LaNumber + ", " + inst.LaName : inst.SchoolNumber + ", " + inst.SchoolName);
    t.body = "Please find attached the " + t.subject;
    t.notificationSubject = "Notification - " + t.subject;
    t.notificationBody = "This e-mail is notification that the " + t.subject +
                         " has been created and is being sent as an attachment to a separate e-mail.";
    return t;
}

// The position in the table is the code, so entries must not be removed or reordered. The null
// entries at 0 and 7 keep the later ones in place.
std::string MapiErrorText(int code) {
    static const char *const texts[] = {nullptr,
                                        "User cancelled request",
                                        "General MAPI failure",
                                        "Logon failure",
                                        "Disk full",
                                        "Insufficient memory",
                                        "Access denied",
                                        nullptr,
                                        "Too many sessions",
                                        "Too many files open",
                                        "Too many recipients",
                                        "Attachment not found",
                                        "Failed to open attachment",
                                        "Failed to write attachment",
                                        "Unknown recipient",
                                        "Invalid recipient type",
                                        "No messages",
                                        "Invalid message",
                                        "Text too large.",
                                        "Invalid session",
                                        "Type not supported",
                                        "Ambiguous recipient",
                                        "Message in use",
                                        "Network failure",
                                        "Invalid edit fields",
                                        "Invalid recipients",
                                        "Not supported"};
    // The range is tested before the table is read. Code 11 gives "Attachment not found", while 7,
    // 27 and negative codes fall through to the text with the number.
    if (code > 0 && code < static_cast<int>(std::size(texts)) && texts[code]) return texts[code];
    return "Unknown Error Code: " + std::to_string(code);
}

// The members of the services may be left unset. Each one is tested before use: without a dialog
// or wizard the step counts as cancelled, without a mail service sending gives -1, and without a
// clock the steady clock is used.
EmailSubmission::EmailSubmission(EmailReturnParts parts, ui::UserInterface &ui, EmailSubmissionServices services)
    : parts_(parts), ui_(ui), services_(std::move(services)) {}

// Clears both values first, so a repeated search cannot keep a client that has gone. The name is
// asked for only when a program path was found, so there is never a name without a program.
void EmailSubmission::findDefaultMailClient() {
    DefaultMailClient.clear();
    DefaultMailClientDll.clear();
    if (!services_.mail) return;
    DefaultMailClientDll = services_.mail->programPath();
    if (!DefaultMailClientDll.empty()) DefaultMailClient = services_.mail->defaultClientName();
}

bool EmailSubmission::showModeDialog(const char *mode) {
    AnonEmailDlg dialog(mode, DefaultMailClient, DefaultMailClientDll, parts_.years.yearText());
    // Cleared before the dialog and filled only after OK, so a cancelled dialog cannot leave an
    // earlier choice in force.
    UseDefaultMailClient = NoEmailOnThisMachine = false;
    const bool ok = services_.modeDialog && services_.modeDialog(dialog);
    UseDefaultMailClient = ok && dialog.UseDefaultMailClient;
    NoEmailOnThisMachine = ok && dialog.NoEmailOnThisMachine;
    return ok;
}

// The chosen way stays in UseDefaultMailClient, so after the export submitAnonExport can be called
// with askFirst false and will follow it. NoEmail is reported only through the result:
// submitAnonExport does not look at that flag, so the caller must act on it.
SubmissionChoice EmailSubmission::chooseBeforeExport() {
    if (!showModeDialog(kExportDbfMode)) return SubmissionChoice::Cancel;
    return NoEmailOnThisMachine ? SubmissionChoice::NoEmail : SubmissionChoice::Email;
}

bool EmailSubmission::submitAnonExport(const std::string &archive, bool askFirst) {
    // Cancelling here returns without the "not submitted" message that ends the other failed
    // attempts.
    if (askFirst && !showModeDialog(kExportAnonExistsMode)) return false;
    const std::string recipient = dataReturnsAddress(parts_.folders);
    if (recipient.empty()) {
        ui_.inform(MessageKind::Warning,
                   "TARLO does not know the address to which anonymised data returns are sent: the setting \"Data "
                   "Returns Address\" in the section [TARLO] of the file TARLO.INI of this installation is not set."
                   "\r\rPlease contact your support provider.\r\r" +
                       std::string(kNotSubmittedText));
        return false;
    }
    // Both address checks come before any text is built or mail program started, so a wrong
    // setting stops the submission with a message that names it.
    if (!core::isHandableMailAddress(recipient)) {
        ui_.inform(MessageKind::Warning,
                   "The setting \"Data Returns Address\" in the section [TARLO] of the file TARLO.INI of this "
                   "installation, \"" +
                       recipient + "\", is not an e-mail address.\r\rPlease contact your support provider.\r\r" +
                       std::string(kNotSubmittedText));
        return false;
    }
    // Must be set before either path runs: SendMailViaMapi takes the recipient from it and the
    // wizard receives it whole.
    texts_ = returnEmailTexts(parts_, recipient);
    // Reset for each submission, otherwise a refusal from an earlier one would keep the wizard
    // closed.
    ManualPathDeclined = false;
    bool result = false;
    if (UseDefaultMailClient) result = SendReturnByMapi(archive);
    // The wizard runs when the default client was not chosen, or when it was chosen and did not
    // succeed. A failed send goes on to the wizard without a further question; only a No to the
    // last question in SendReturnByMapi prevents it.
    if (!(UseDefaultMailClient && result) && !ManualPathDeclined) result = GuideManualEmailSubmission(archive);
    if (!result) ui_.inform(MessageKind::Information, kNotSubmittedText);
    return result;
}

// Gives true only if both sends report success and the user then confirms that the e-mails have
// gone. A client's success code alone is not enough, because it may come before the message is
// really sent.
bool EmailSubmission::SendReturnByMapi(const std::string &archive) {
    const std::string &client = DefaultMailClient;
    ui_.inform(MessageKind::Information,
               "To ensure that we can include data for your pupils when producing the updated TARLO comparative data "
               "that will be published in Autumn " +
                   parts_.years.yearText() +
                   ", TARLO will now attempt to submit your anonymised data by e-mail.\r\rTARLO will use your default "
                   "e-mail client, " +
                   client + ", to generate" +
                   std::string(kTwoEmails).substr(std::string(" will help you to generate").size()) + "\r\rIf " +
                   client +
                   " is not already running, we suggest that you start it now to ensure that the e-mails you create "
                   "are actually sent, rather than being left in your outbox folder" +
                   (client != "Microsoft Outlook"
                        ? "\r\rEnsuring that " + client +
                              " is running before you proceed is also likely to ensure that the 'new e-mail' windows "
                              "about to be created will not be hidden behind your mail client's main window"
                        : std::string()));
    // The clock can be supplied from outside, so the timing below can be driven without real
    // waiting.
    const auto now = [this] {
        return services_.clock ? services_.clock() : std::chrono::steady_clock::now();
    };
    // Taken after the message above has been closed, so the time spent reading it does not count.
    const auto start = now();
    // The notification goes first. If it fails, the e-mail with the data is not attempted.
    if (!SendMailWithRetry(texts_.notificationSubject, texts_.notificationBody, {})) return false;
    if (!SendMailWithRetry(texts_.subject, texts_.body, archive)) return false;
    const auto elapsed = now() - start;
    std::string text;
    // Two e-mails handled in under five seconds suggest that the client returned before the user
    // pressed 'Send'. At 1200 ms, for example, the code pauses for five seconds and then asks the
    // user to click 'Send'; at exactly 5000 ms it takes the other branch. Microsoft Outlook never
    // gets the pause.
    if (client != "Microsoft Outlook" && elapsed < std::chrono::milliseconds(5000)) {
        if (services_.mail) services_.mail->pause(5000);
        text = "It is possible that " + client +
               " has reported success in sending your e-mails before you have actually clicked the 'Send' button in "
               "both of the 'new e-mail' windows that should have been created for you.  If you have not yet clicked "
               "the 'Send' button in each of the new e-mail windows, please do so now.";
    } else {
        text = client + " should now have sent two e-mails regarding the submission of your export of anonymised "
                        "TARLO data for analysis.";
    }
    if (ui_.ask(MessageKind::Confirmation,
                text + "\r\rTo ensure that your e-mails are actually sent, rather than being left in your outbox "
                       "folder, please start " +
                    client + " if it is not already running.\r\rHave both e-mails now been successfully sent from " +
                    client + "?",
                Button::Yes | Button::No) == Button::Yes)
        return true;
    // The result is false whatever the answer. The flag carries the difference: No stops
    // submitAnonExport from opening the wizard, otherwise it opens next.
    if (ui_.ask(MessageKind::Confirmation,
                "If there is another email system on this machine, you can try to use that to submit your data - "
                "TARLO will guide you through the process.\r\rDo you want to try submitting your TARLO data using a "
                "different email system on this machine right now?",
                Button::Yes | Button::No) == Button::No)
        ManualPathDeclined = true;
    return false;
}

// Tries up to five times and gives true only for code 0. Code 1 asks the user whether to stop, and
// other positive codes are retried without a question. If code 2 comes back five times, the user
// sees one message at the end, "MAPI Error 2: General MAPI failure".
bool EmailSubmission::SendMailWithRetry(const std::string &subject, const std::string &body,
                                        const std::string &attachment) {
    int code = -1;
    for (int attempt = 0; attempt < 5; ++attempt) {
        code = SendMailViaMapi(subject, body, attachment);
        // Code -1 ends the loop at once, since it means that the mail program could not be used at
        // all.
        if (code == 0 || code == -1) break;
        if (code == 1 &&
            ui_.ask(MessageKind::Confirmation,
                    "Are you sure you want to cancel the submission of your export of anonymised TARLO data for "
                    "analysis by e-mail?",
                    Button::Yes | Button::No) == Button::Yes)
            break;
    }
    // SendMailViaMapi has already reported -1 itself, so a second message is avoided here.
    if (code != 0 && code != -1) {
        std::string text;
        // After the user's own cancellation there is no error to describe, so only the "not
        // submitted" text is shown.
        if (code != 1) {
            char formatted[128];
            std::snprintf(formatted, sizeof formatted, "MAPI Error %d: %s", code, MapiErrorText(code).c_str());
            text = "TARLO was unable to create an e-mail using " + DefaultMailClient + "\r\r" + DefaultMailClient +
                   " reported the following error:\r\t" + formatted + "\r\r";
        }
        ui_.inform(MessageKind::Information, text + kNotSubmittedText);
    }
    return code == 0;
}

// Makes a single attempt and returns the client's code. A missing mail service or an empty program
// path gives -1 without calling the client, and -1 from either source is reported here.
int EmailSubmission::SendMailViaMapi(const std::string &subject, const std::string &body,
                                     const std::string &attachment) {
    // An empty attachment name becomes an empty list, not a list with one empty path. The
    // notification e-mail relies on this.
    const int code = services_.mail && !DefaultMailClientDll.empty()
                         ? services_.mail->send({texts_.recipient, subject, body,
                                                 attachment.empty() ? std::vector<std::string>{}
                                                                    : std::vector<std::string>{attachment}})
                         : -1;
    if (code == -1)
        ui_.inform(MessageKind::Error,
                   "TARLO was unable to create an e-mail using " + DefaultMailClient + "\r\r" + DefaultMailClient +
                       " reported the following error:\r\r\tMAPI Error -1: Cannot run xdg-email\r\tProgram: " +
                       DefaultMailClientDll +
                       "\r\rPlease try logging on to TARLO from another machine where e-mail is available; you will "
                       "be prompted to submit your export of anonymised TARLO data as soon as you log on.");
    return code;
}

bool EmailSubmission::GuideManualEmailSubmission(const std::string &archive) {
    ui_.inform(MessageKind::Information,
               "To ensure that we can include data for your pupils when producing the updated TARLO comparative data "
               "that will be published in Autumn " +
                   parts_.years.yearText() +
                   ", TARLO will now guide you through the process of submitting your anonymised data by e-mail.\r\r"
                   "TARLO" +
                   kTwoEmails +
                   "\r\rWhen you click 'OK', a wizard will be launched to guide you through submitting "
                   "your data.");
    // The wizard's answer is returned unchanged, and a missing wizard counts as not submitted.
    return services_.manualWizard && services_.manualWizard(archive, texts_);
}

void EmailSubmission::showReturnThanks() {
    const std::string year = parts_.years.yearText();
    ui_.inform(MessageKind::Information,
               "Thank you for submitting your anonymised export of TARLO data.  By doing so, you are ensuring that "
               "data for your pupils will be taken account of when updated TARLO comparative data is published in "
               "Autumn " +
                   year + "\r\rUpdated TARLO comparative data, taking account of Summer " + year +
                   " data returns, will be downloaded automatically when you first run a 'Check for updates...' in "
                   "TARLO in the Autumn term to update TARLO to version 1." +
                   std::to_string(parts_.years.EffectiveYear - 2009) + ".0.0 or higher.");
}

}  // namespace tarlo::exports
