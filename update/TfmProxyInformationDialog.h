#pragma once
// "Proxy properties": the proxy server, user id and password the update check uses while the
// program runs.

#include <QDialog>

#include "update/QtUpdateFetcher.h"

class QLineEdit;

namespace tarlo::update {

class TfmProxyInformationDialog : public QDialog {
public:
    explicit TfmProxyInformationDialog(const ProxySettings &values, QWidget *parent = nullptr);
    ProxySettings values() const;

private:
    QLineEdit *edProxy_;
    QLineEdit *edUserId_;
    QLineEdit *edPassword_;
};

}  // namespace tarlo::update
