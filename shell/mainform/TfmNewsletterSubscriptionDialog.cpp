/*
 * Asks one question with radio buttons and passes the answer to the caller's `save_`, whose result
 * decides whether the dialog may close. Continue, Escape and the close box meet in tryContinue,
 * except that leaving with nothing chosen goes straight to QDialog::reject. `saved_` remembers a
 * successful save, so the callback is not asked again afterwards.
 */
#include "shell/mainform/TfmNewsletterSubscriptionDialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/RadioKeys.h"

namespace tarlo::shell {

TfmNewsletterSubscriptionDialog::TfmNewsletterSubscriptionDialog(std::function<bool(NewsletterChoice)> save,
                                                                 std::function<void()> openExamples, QWidget *parent)
    : QDialog(parent), save_(std::move(save)) {
    setObjectName(QStringLiteral("TfmNewsletterSubscriptionDialog"));
    setWindowTitle(tr("Subscribe to the TARLO newsletter..."));
    setProperty("helpContext", 5320);
    auto *column = new QVBoxLayout(this);
    QString intro = QStringLiteral(
        "TARLO has its own newsletter to provide you with hints and tips and articles to help you get the most "
        "out of TARLO.\n\nThe content of the newsletter is, in general, linked to the cycle of activities that "
        "you carry out throughout the academic year.  Usually we publish one or two newsletters each term "
        "covering topics such as:");
    for (const char *topic : {"best practice", "using TARLO's analysis", "technical tips",
                              "using key features in TARLO", "managing your data"})
        intro += QStringLiteral("\n         \u2022 ") + QString::fromUtf8(topic);
    auto *label = new QLabel(intro, this);
    label->setWordWrap(true);
    column->addWidget(label);
    auto *link = new QLabel(
        QStringLiteral("<a href=\"#\">%1</a>").arg(tr("Click here to see some examples of newsletter articles")), this);
    link->setObjectName(QStringLiteral("lblResourceCentreHyperlink"));
    // The callback is captured by value because the constructor's parameter is gone by the time
    // the link is clicked. An empty one, the default, makes the link do nothing.
    connect(link, &QLabel::linkActivated, this, [openExamples] {
        if (openExamples) openExamples();
    });
    column->addWidget(link);
    auto *group = new QGroupBox(tr("Please select one of the options below..."), this);
    auto *options = new QVBoxLayout(group);
    buttons_ = new QButtonGroup(this);
    const std::pair<const char *, NewsletterChoice> choices[] = {
        {"I want to subscribe to the TARLO newsletter now", NewsletterChoice::SubscribeNow},
        {"I have already subscribed to the TARLO newsletter", NewsletterChoice::AlreadySubscribed},
        {"Remind me next time I start TARLO", NewsletterChoice::RemindMe},
        {"I don't want to subscribe; please don't ask me again", NewsletterChoice::Never}};
    QList<QRadioButton *> radios;
    for (const auto &[text, choice] : choices) {
        auto *radio = new QRadioButton(QString::fromUtf8(text), group);
        // The button's id is the enum value itself, which choice() casts back. The values must
        // therefore not be negative: QButtonGroup takes -1 as a request to assign an id of its
        // own.
        buttons_->addButton(radio, static_cast<int>(choice));
        options->addWidget(radio);
        radios.push_back(radio);
    }
    qt::arrowKeysChoose(radios);
    column->addWidget(group);
    auto *go = new QPushButton(tr("Continue"), this);
    connect(go, &QPushButton::clicked, this, [this] { tryContinue(); });
    column->addWidget(go, 0, Qt::AlignRight);
}

// The close box comes here too (QDialog's close event rejects).
void TfmNewsletterSubscriptionDialog::reject() {
    // Without a choice there is nothing to save, so the dialog is rejected and `save_` is not
    // called.
    if (saved_ || choice() == NewsletterChoice::None) {
        QDialog::reject();
        return;
    }
    // With a choice made, Escape acts like Continue: if `save_` returns false the dialog stays
    // open.
    tryContinue();
}

NewsletterChoice TfmNewsletterSubscriptionDialog::choice() const {
    // checkedId() is -1 while no radio button is chosen, which is the state the dialog opens in.
    const int id = buttons_->checkedId();
    return id < 0 ? NewsletterChoice::None : static_cast<NewsletterChoice>(id);
}

void TfmNewsletterSubscriptionDialog::tryContinue() {
    // Continue with nothing chosen passes None to `save_`, which has to answer for that case too.
    // `saved_` is set before accept(), so a reject that arrives while the dialog is closing does
    // not save a second time.
    if (saved_ || save_(choice())) {
        saved_ = true;
        accept();
    }
}

}  // namespace tarlo::shell
