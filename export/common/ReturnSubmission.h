#pragma once
// The e-mail hand-over of the anonymised return, as the exports use it: the choice before an
// export (whether this computer can send e-mail), sending an archive to the analysis provider,
// and the thanks afterwards. The submission by e-mail implements it over the desktop's mail
// program; where a program has no mail program to hand it, NoEmailSubmission stands in.

#include <string>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::exports {

// What the user chose in the dialog shown before an anonymised return is made.
enum class SubmissionChoice {
    Cancel,   // cancel the export
    Email,    // send it by e-mail once made
    NoEmail,  // make it, to be sent later from a computer that can send e-mail
};

class ReturnSubmission {
public:
    virtual ~ReturnSubmission() = default;
    // Looks up the desktop's mail program (the dialogs name it).
    virtual void findDefaultMailClient() = 0;
    // The dialog shown before an export that makes an anonymised return.
    virtual SubmissionChoice chooseBeforeExport() = 0;
    // Sends the archive; with `askFirst` the user is asked first. True when it was sent.
    virtual bool submitAnonExport(const std::string &archive, bool askFirst) = 0;
    // Thanks the user for a return that was sent.
    virtual void showReturnThanks() = 0;
};

// This computer cannot send the return: every export is made to be sent later, and an offer to
// send one says that it was not sent and will be offered again.
class NoEmailSubmission : public ReturnSubmission {
public:
    explicit NoEmailSubmission(ui::UserInterface &ui) : ui_(ui) {}
    void findDefaultMailClient() override {}
    SubmissionChoice chooseBeforeExport() override { return SubmissionChoice::NoEmail; }
    bool submitAnonExport(const std::string &archive, bool askFirst) override;
    void showReturnThanks() override {}

private:
    ui::UserInterface &ui_;
};

}  // namespace tarlo::exports
