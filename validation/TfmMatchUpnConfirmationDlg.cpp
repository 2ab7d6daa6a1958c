/*
 * Asks the user to confirm a UPN match, with a warning, an explanation and a check box that
 * governs the OK button. The texts and the rule for enabling OK belong to the MatchUpnConfirmation
 * passed in; the dialog only shows them and reports clicks back. Callers learn the answer from the
 * dialog result, accepted or rejected.
 */
#include "validation/TfmMatchUpnConfirmationDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/ui/Message.h"
#include "platform/qt/QtText.h"

namespace tarlo::validation {

// The logic object is held by reference and must outlive the dialog. Its texts are read once here,
// so they have to be filled in before construction.
TfmMatchUpnConfirmationDlg::TfmMatchUpnConfirmationDlg(MatchUpnConfirmation &logic, QWidget *parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmMatchUpnConfirmationDlg"));
    setWindowTitle(QString::fromLatin1(MatchUpnConfirmation::kCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", kMatchConfirmationHelpContext);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgWarning"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    auto *heading = new QLabel(QString::fromLatin1(MatchUpnConfirmation::kHeading), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(40);
    big.setBold(true);
    heading->setFont(big);

    meIntro_ = new QPlainTextEdit(this);
    meIntro_->setObjectName(QStringLiteral("meIntro"));
    meIntro_->setReadOnly(true);
    meIntro_->setPlainText(qt::toQString(ui::withLineFeeds(logic.meIntro)));

    chkConfirm_ = new QCheckBox(this);
    chkConfirm_->setObjectName(QStringLiteral("chkConfirm"));
    // A check box does not wrap its caption; a label beside it does.
    auto *confirmText = new QLabel(qt::toQString(logic.chkConfirmCaption), this);
    confirmText->setObjectName(QStringLiteral("lblConfirm"));
    confirmText->setWordWrap(true);
    confirmText->setBuddy(chkConfirm_);
    // The box itself has no caption, so without this a screen reader would have no text to
    // announce for it.
    chkConfirm_->setAccessibleName(confirmText->text());

    bbOK_ = new QPushButton(tr("OK"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setDefault(true);
    // The starting state comes from the logic as well, so the button agrees with it before the
    // first click.
    bbOK_->setEnabled(logic_.okEnabled());
    bbCancel_ = new QPushButton(tr("Cancel"), this);
    bbCancel_->setObjectName(QStringLiteral("bbCancel"));

    // clicked, unlike toggled, is not sent when code calls setChecked(), so such a change would
    // not reach the logic. The logic must be told first, because okEnabled() is read straight
    // afterwards.
    connect(chkConfirm_, &QCheckBox::clicked, this, [this](bool checked) {
        logic_.chkConfirmClick(checked);
        bbOK_->setEnabled(logic_.okEnabled());
    });
    connect(bbOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(heading, 1);
    auto *confirm = new QHBoxLayout;
    confirm->addWidget(chkConfirm_, 0, Qt::AlignTop);
    confirm->addWidget(confirmText, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOK_);
    buttons->addWidget(bbCancel_);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Only the explanation has a stretch factor, so it takes the extra height when the window
    // grows.
    layout->addWidget(meIntro_, 1);
    layout->addLayout(confirm);
    layout->addLayout(buttons);
    resize(560, 520);
}

}  // namespace tarlo::validation
