#pragma once
// `TfmNewsletterSubscriptionDialog`: Continue, Escape and the close box all try to save the
// choice; the prompt closes only once `save` has accepted one.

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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    NewsletterChoice choice() const;
    void tryContinue();

    std::function<bool(NewsletterChoice)> save_;
    QButtonGroup *buttons_ = nullptr;
    bool saved_ = false;
};

}  // namespace tarlo::shell
