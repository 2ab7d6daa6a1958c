#pragma once
// "Proxy properties": the proxy server, user id and password the update check uses while the
// program runs. OK hands them to the fetcher; Cancel, Escape and the close box ask before values
// typed are thrown away.

#include <QDialog>

#include "update/QtUpdateFetcher.h"

class QLineEdit;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::update {

class TfmProxyInformationDialog : public QDialog {
public:
    TfmProxyInformationDialog(QtUpdateFetcher &fetcher, ui::UserInterface &ui, QWidget *parent = nullptr);
    ProxySettings values() const;

    void accept() override;
    void reject() override;

private:
    QtUpdateFetcher &fetcher_;
    ui::UserInterface &ui_;
    QLineEdit *edProxy_;
    QLineEdit *edUserId_;
    QLineEdit *edPassword_;
    qt::EditedInputs *edited_ = nullptr;
};

}  // namespace tarlo::update
