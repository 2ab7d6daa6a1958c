/*
 * Works out which ways of submitting the anonymised return can be offered, words them, and turns
 * the chosen one into two flags. The mode and the mail client details are set at construction;
 * visible() derives the offered options from them, and the captions, explanations and OK rule
 * build on it. A caller selects an option, calls ok() and, when that gives true, reads the flags.
 */
#include "export/common/AnonEmailDlg.h"

namespace tarlo::exports {

AnonEmailDlg::AnonEmailDlg(std::string mode, std::string client, std::string clientProgram, std::string currentYear)
    : mode_(std::move(mode)), client_(std::move(client)), program_(std::move(clientProgram)),
      year_(std::move(currentYear)) {
    // The intro can be built once here because the mode, client and year it depends on do not
    // change afterwards.
    intro_ = "The comparative data published with TARLO, on which all of the analysis you carry out in TARLO depends, "
             "is based entirely on anonymised data provided to us for analysis by users of TARLO.\r\rTo ensure that "
             "we can take account of the achievements of your pupils when preparing the TARLO comparative data that "
             "will be published in Autumn " +
             year_ + ", TARLO";
    intro_ += exportDbf() ? " will attempt to submit your export of anonymised TARLO data for analysis by e-mail as "
                            "part of the export process."
                          : " can submit your export of anonymised TARLO data for analysis by e-mail.";
    // The request to choose is left out when no option is visible, which is the case for an
    // existing export with no known mail client.
    if (visible(Default) || exportDbf()) intro_ += "\r\rPlease make a selection from the following options...";
}

bool AnonEmailDlg::visible(Option o) const {
    switch (o) {
    // Both parts are needed: the texts name the client, and EmailSubmission does not send through
    // a client whose program path is empty.
    case Default: return !client_.empty() && !program_.empty();
    // Hidden for an existing export without a default client: sending by another system is then
    // the only way left, so there is nothing to choose.
    case Another: return visible(Default) || exportDbf();
    case NoEMail:
    case Cancel: return exportDbf();
    case None: return false;
    }
    return false;
}

std::string AnonEmailDlg::caption(Option o) const {
    switch (o) {
    case Default: return "I will email my anonymised data using " + client_;
    case Another:
        return visible(Default) ? "I will email my anonymised data using a different email system"
                                : "I will email my anonymised data using my usual email system";
    case NoEMail: return "I cannot send emails from this machine but would like to export my data anyway";
    case Cancel: return "I cannot send emails from this machine and would like to cancel this export";
    case None: break;
    }
    return {};
}

std::string AnonEmailDlg::explanation(Option o) const {
    switch (o) {
    case Default:
        return "TARLO has identified that the default email client on this machine is " + client_ +
               ".  If you usually send and receive emails on this machine using " + client_ + ", select this option.";
    case Another:
        // There are three wordings. The last one says to click 'OK' instead of selecting an
        // option, because no radio button is visible in that state.
        if (visible(Default))
            return "If you usually send and receive emails from this machine using something other than " + client_ +
                   " (e.g. another email system, webmail, Outlook 365), select this option.  TARLO will help you "
                   "submit your anonymised data using whatever email system you normally use.";
        return exportDbf() ? "If you can send and receive emails from this machine, select this option.  TARLO will "
                             "help you submit your anonymised data using the email system you normally use."
                           : "If you can send and receive emails from this machine, click 'OK'.  TARLO will help you "
                             "submit your anonymised data using the email system you normally use.";
    case NoEMail:
        return "Even if you cannot send emails from this machine, you can still carry out your export of anonymised "
               "TARLO data for analysis from this machine; if you log into TARLO from a machine from which you can "
               "send email, TARLO will detect that your export of anonymised data is ready to be sent and will prompt "
               "you to send it.";
    case Cancel:
        return "If you cannot send emails from this machine, you may prefer to carry out your export of anonymised "
               "TARLO data for analysis from a machine from which you can send emails so that your anonymised data "
               "can be sent as part of the export process.";
    case None: break;
    }
    return {};
}

bool AnonEmailDlg::okEnabled() const {
    // With nothing to choose (no default program, an export that exists) OK is open at once.
    if (!visible(Default) && !exportDbf()) return true;
    // Checking visible() too rejects an option this mode does not offer, such as NoEMail for an
    // existing export with a default client.
    return selected_ != None && visible(selected_);
}

bool AnonEmailDlg::ok() {
    if (!okEnabled()) return false;
    // At most one flag ends up true. Another, Cancel and None leave both false, so Cancel can be
    // told from Another only by the return value.
    UseDefaultMailClient = selected_ == Default;
    NoEmailOnThisMachine = !UseDefaultMailClient && selected_ == NoEMail;
    return selected_ != Cancel;
}

}  // namespace tarlo::exports
