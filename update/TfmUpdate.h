#pragma once
// "Check for updates...": the version running, and the buttons that check the update server,
// set proxy values and open the manual-updates page. What each button does is UpdateCheck's.

#include <functional>
#include <memory>

#include <QDialog>

#include "update/QtUpdateFetcher.h"
#include "update/UpdateCheck.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarlo::update {

class TfmUpdate : public QDialog {
public:
    // `terminate` ends the program after a manual update was recorded; `systemYear` is shown
    // beside the program name.
    TfmUpdate(ui::UserInterface &ui, core::DesktopOpener &opener, QtUpdateFetcher &fetcher,
              core::TableComponent &localSettings, std::function<dbf::Date()> today, UpdateSettings settings,
              std::string systemYear, std::function<void()> terminate, QWidget *parent = nullptr);
    ~TfmUpdate() override;

    UpdateCheck &check() { return *check_; }
    QPushButton *btUpdate() const { return btUpdate_; }

private:
    void after(UpdateOutcome outcome);
    void btProxyClick();

    ui::UserInterface &ui_;  // the proxy dialog's question
    QtUpdateFetcher &fetcher_;
    std::function<void()> terminate_;
    std::unique_ptr<UpdateCheck> check_;
    QLabel *lblStatus_;
    QProgressBar *progress_;
    QPushButton *btUpdate_;
};

}  // namespace tarlo::update
