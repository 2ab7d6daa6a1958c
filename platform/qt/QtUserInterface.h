#pragma once
// The ask-the-user interface with real dialogs. Create it after the QApplication.

#include <functional>
#include <memory>

#include <QPointer>

#include "core/ui/MyDialogs.h"
#include "core/ui/UserInterface.h"

class QWidget;

namespace tarlo::qt {

class QtProgressForm;
class TfmWaitForBrowser;

class QtUserInterface : public ui::UserInterface {
public:
    explicit QtUserInterface(QWidget *dialogParent = nullptr);
    ~QtUserInterface() override;

    ui::Button message(const ui::Message &m) override;
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &choice) override;
    std::string chooseFolder(const ui::FolderChoice &choice) override;
    std::optional<std::string> askText(const ui::TextQuestion &question) override;
    bool waitForLock(ui::LockWaitModel &model) override;
    void showWaitNotice(const ui::WaitNotice &notice) override;
    void hideWaitNotice() override;

    // Dialogs are centred on this window (the main window once it exists).
    void setDialogParent(QWidget *parent) { parent_ = parent; }
    // Opens help for a help context (the Help button of message boxes).
    void setHelpHandler(std::function<void(int)> handler) { help_ = std::move(handler); }
    void setButtonCaptions(const ui::ButtonCaptions &captions) { captions_ = captions; }

    QtProgressForm &progressForm() { return *form_; }
    // The please-wait window, made at first use.
    TfmWaitForBrowser &waitForBrowser();

protected:
    void progressOpen(const ui::ProgressFormState &state) override;
    void progressRefresh(const ui::ProgressFormState &state) override;
    void progressClose() override;

private:
    QPointer<QWidget> parent_;
    std::function<void(int)> help_;
    ui::ButtonCaptions captions_ = ui::standardButtonCaptions();
    std::unique_ptr<QtProgressForm> form_;
    std::unique_ptr<TfmWaitForBrowser> wait_;
};

// Qt name filters ("Adobe PDF Files (*.pdf)") for a filter as the suite writes it.
QStringList qtNameFilters(const std::string &filter);

}  // namespace tarlo::qt
