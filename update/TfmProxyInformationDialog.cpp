#include "update/TfmProxyInformationDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarlo::update {

TfmProxyInformationDialog::TfmProxyInformationDialog(const ProxySettings &values, QWidget *parent) : QDialog(parent) {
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *column = new QVBoxLayout(this);
    column->addWidget(group);
    column->addWidget(buttons);
}

ProxySettings TfmProxyInformationDialog::values() const {
    return {edProxy_->text().trimmed().toStdString(), edUserId_->text().toStdString(),
            edPassword_->text().toStdString()};
}

}  // namespace tarlo::update
