/*
 * Steps the user through two hand-made e-mails, first the data return (pages 0 to 5) and then its
 * confirmation (pages 6 to 10). Every page change goes through show(), which resets the tick,
 * rebuilds the heading and lines, and on the copy pages also hands a text to the clipboard
 * callback. next() and back() only decide whether and where to move, so the page number, the texts
 * and the clipboard stay in step.
 */
#include "export/common/AnonEmailWizard.h"

#include "core/ui/UserInterface.h"

namespace tarlo::exports {

namespace {

// The bullet of the copy pages' lines 3 and 4.
const std::string kBullet = "\u2022";

}  // namespace

AnonEmailWizard::AnonEmailWizard(ReturnEmailTexts texts, std::string archive,
                                 std::function<void(const std::string &)> copy)
    : texts_(std::move(texts)), archive_(std::move(archive)), copy_(std::move(copy)) {
    // Fills page 0 at once, so the heading and lines can be read straight after construction. This
    // page copies nothing.
    show(0);
}

std::string AnonEmailWizard::checkCaption() const {
    return page_ == kLastPage ? "I confirm my confirmation email has been sent successfully"
                              : "I confirm my data return email has been sent successfully";
}

// False means either that Next was refused for want of a tick or that the wizard moved on a page.
// Only an accepted Next on the last page gives true, and it leaves the page as it is.
bool AnonEmailWizard::next() {
    if (!nextEnabled()) return false;
    if (page_ == kLastPage) return true;
    show(page_ + 1);
    return false;
}

// Does nothing on page 0. Going back to a copy page puts its text on the clipboard again, so the
// user can repeat the paste.
void AnonEmailWizard::back() {
    if (page_ > 0) show(page_ - 1);
}

// Only asks the question. The page and tick are not touched, so after a No the wizard carries on
// where it was.
bool AnonEmailWizard::confirmCancel(ui::UserInterface &ui) {
    return ui.ask(ui::MessageKind::Confirmation, "Are you sure you want to cancel sending this email?",
                  ui::Button::Yes | ui::Button::No) == ui::Button::Yes;
}

void AnonEmailWizard::show(int page) {
    page_ = page;
    // A tick counts for one visit to one page. Without this reset the tick from page 5 would still
    // be set on the last page and open Finish unasked, and going back would keep an old
    // confirmation.
    checked_ = false;
    // Pages use different numbers of lines, for instance seven on a copy page and two on page 0,
    // so lines left from the previous page must be emptied.
    lines_ = {};
    struct Copy {
        const char *what, *field;
        const std::string *value;
    };
    // The order must match the page order: three texts for the data return, then three for the
    // confirmation. The address comes twice because the second e-mail is a new one.
    const Copy copies[] = {
        {"TARLO data returns email address", "email address", &texts_.recipient},
        {"TARLO data returns email subject line", "subject line", &texts_.subject},
        {"TARLO data returns email message text", "message body", &texts_.body},
        {"TARLO data returns email address", "email address", &texts_.recipient},
        {"TARLO data returns confirmation subject line", "subject line", &texts_.notificationSubject},
        {"TARLO data returns confirmation message text", "message body", &texts_.notificationBody},
    };
    // Maps pages 1 to 3 to entries 0 to 2 and pages 7 to 9 to entries 3 to 5. Page 8, for example,
    // gives 8 - 4 = 4, the confirmation subject. Other pages give -1 and are handled by the switch
    // below.
    const int copyIndex = page >= 1 && page <= 3 ? page - 1 : page >= 7 && page <= 9 ? page - 4 : -1;
    if (copyIndex >= 0) {
        const Copy &c = copies[copyIndex];
        const std::string what = c.what, field = c.field;
        heading_ = "Paste the " + what + " into your email...";
        lines_[0] = {"The " + what + " has now been copied to your clipboard by this wizard."};
        lines_[1] = {"To paste the " + what + " into your email, please either"};
        lines_[2] = {kBullet + " click the " + field + " field in your email and then type CTRL+V, or", false, true};
        lines_[3] = {kBullet + " right-click the " + field + " field in your email and select 'Paste' from the popup menu",
                     false, true};
        lines_[4] = {"If the " + field + " field now reads"};
        lines_[5] = {*c.value, true, true};
        lines_[6] = {"click Next"};
        // Stays set on later pages that copy nothing, so on page 4 it still holds the message text
        // from page 3.
        copied_ = *c.value;
        // The callback may be empty, and calling an empty std::function would throw.
        if (copy_) copy_(copied_);
        return;
    }
    switch (page) {
    case 0:
        heading_ = "Create a new email...";
        lines_[0] = {"Please go to your chosen email system and create a new blank email."};
        lines_[1] = {"Once you have done this, click Next"};
        break;
    case 4:
        heading_ = "Attach your data return...";
        lines_[0] = {"Your anonymised TARLO data return file now needs to be attached to your email."};
        lines_[1] = {"If you can attach files to your email by dragging and dropping, click the file below and drag it "
                     "onto your email."};
        lines_[2] = {"Otherwise, select the 'Add attachment' feature in your email and browse to the location below to "
                     "select the file to be attached."};
        lines_[3] = {archive_, true, true};
        lines_[4] = {"Once you have successfully attached your data return, click Next"};
        break;
    case 5:
        heading_ = "Send your data return...";
        lines_[0] = {"Your data return email is now ready to send."};
        lines_[1] = {"Please click the 'Send' button in your email, and then check to make sure your email has actually "
                     "been sent by your email system."};
        lines_[2] = {"If there is a problem sending your email, you can use the 'Back' button to return to the start of "
                     "this wizard and try again."};
        lines_[3] = {"If your data return email sent successfully, please confirm this by ticking the checkbox below, "
                     "then click Next"};
        break;
    // The second e-mail starts here. It has no attachment page, so its copy pages lead straight to
    // the last page.
    case 6:
        heading_ = "Thank you for sending your data return...";
        lines_[0] = {"In some cases, security systems can block your data return email from actually being "
                     "despatched."};
        lines_[1] = {"To prevent your efforts so far from being wasted, TARLO will now help you send a confirmation "
                     "email telling us your data is on its way; if your data return doesn't turn up, we can then "
                     "contact you to find out why."};
        lines_[2] = {"To start your confirmation, please create a new blank email."};
        lines_[3] = {"Once you have done this, click Next"};
        break;
    case kLastPage:
        heading_ = "Send your confirmation...";
        lines_[0] = {"Your confirmation email is now ready to send."};
        lines_[1] = {"Please click the 'Send' button in your email, and then check to make sure your email has actually "
                     "been sent by your email system."};
        lines_[2] = {"If there is a problem sending your email, you can use the 'Back' button to return to the start of "
                     "the confirmation email process and try again."};
        lines_[3] = {"If your confirmation email sent successfully, please confirm this by ticking the checkbox below, "
                     "then click Finish"};
        break;
    default: break;
    }
}

}  // namespace tarlo::exports
