/*
 * Lets the user edit the proxy values held by the fetcher, which is their only store. The
 * constructor reads them into three edit boxes, values() reads the boxes back, and accept() passes
 * the result to setProxy(). Every other way of closing goes through reject(), where EditedInputs
 * decides whether the window may go.
 */
#include "update/TfmProxyInformationDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/EditedInputs.h"

namespace tarlo::update {

TfmProxyInformationDialog::TfmProxyInformationDialog(QtUpdateFetcher &fetcher, ui::UserInterface &ui, QWidget *parent)
    : QDialog(parent), fetcher_(fetcher), ui_(ui) {
    const ProxySettings &values = fetcher_.proxy();
    setObjectName(QStringLiteral("TfmProxyInformationDialog"));
    setWindowTitle(tr("Proxy properties"));
    setProperty("helpContext", kUpdateHelpContext);
    auto *group = new QGroupBox(tr("Proxy server information"), this);
    auto *form = new QFormLayout(group);
    edProxy_ = new QLineEdit(QString::fromStdString(values.server), group);
    edProxy_->setObjectName(QStringLiteral("edProxy"));
    edUserId_ = new QLineEdit(QString::fromStdString(values.userId), group);
    edUserId_->setObjectName(QStringLiteral("edUserId"));
    edPassword_ = new QLineEdit(QString::fromStdString(values.password), group);
    edPassword_->setObjectName(QStringLiteral("edPassword"));
    edPassword_->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Proxy server :"), edProxy_);
    form->addRow(tr("Proxy User ID :"), edUserId_);
    form->addRow(tr("Proxy password :"), edPassword_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("bbCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmProxyInformationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmProxyInformationDialog::reject);
    auto *column = new QVBoxLayout(this);
    column->addWidget(group);
    column->addWidget(buttons);
    // edited_ is null up to this line and reject() uses it without a test, so nothing above may
    // close the dialog.
    edited_ = new qt::EditedInputs(this);
}

void TfmProxyInformationDialog::accept() {
    fetcher_.setProxy(values());
    QDialog::accept();
}

void TfmProxyInformationDialog::reject() {
    // The callback runs the overridden accept(), so saving from this question takes the same path
    // as OK: the values are stored, then the dialog ends as accepted.
    if (!edited_->mayClose(ui_, [this] { accept(); })) return;
    QDialog::reject();
}

// Only the server name is trimmed, so " proxy " becomes "proxy". User id and password are taken
// exactly as typed, since a space can be part of either.
ProxySettings TfmProxyInformationDialog::values() const {
    return {edProxy_->text().trimmed().toStdString(), edUserId_->text().toStdString(),
            edPassword_->text().toStdString()};
}

}  // namespace tarlo::update
