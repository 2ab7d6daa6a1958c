#pragma once
// `TfmNewsletterSubscriptionDialog`: Continue saves the choice and closes only once `save` has
// accepted one. Escape and the close box save a choice the same way; with nothing chosen they
// close the prompt and leave the user's record as it is, so that it comes back at the next start
// (as "Remind me next time I start TARLO" would), never trapping the user behind an error box.

#include <functional>

#include <QDialog>

#include "shell/mainform/MainFormLogic.h"

class QButtonGroup;

namespace tarlo::shell {

class TfmNewsletterSubscriptionDialog : public QDialog {
    Q_OBJECT
public:
    // `openExamples` follows the link to the resource centre.
    TfmNewsletterSubscriptionDialog(std::function<bool(NewsletterChoice)> save, std::function<void()> openExamples = {},
                                    QWidget *parent = nullptr);
    void reject() override;

private:
    NewsletterChoice choice() const;
    void tryContinue();

    std::function<bool(NewsletterChoice)> save_;
    QButtonGroup *buttons_ = nullptr;
    bool saved_ = false;
};

}  // namespace tarlo::shell
