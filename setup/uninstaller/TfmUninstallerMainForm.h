#pragma once
// The uninstaller's window: the installer's frame (heading panel, pages without tabs, button
// panel) over the uninstaller's logic, and the printing of its log.

#include <memory>

#include <QDialog>

#include "setup/uninstaller/Uninstaller.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace tarlo::setup {

// The log on the printer the user chooses; no printer at all is told apart.
class QtLogPrinter : public LogPrinter {
public:
    explicit QtLogPrinter(QWidget *parent) : parent_(parent) {}
    Outcome print(const std::string &title, const std::string &text) override;

private:
    QWidget *parent_;
};

class TfmUninstallerMainForm : public QDialog, private UninstallView {
public:
    // Creating the window runs `FormCreate`; check created() before showing it.
    TfmUninstallerMainForm(UninstallRun run, ui::UserInterface &ui, FileRemover &remover, QWidget *parent = nullptr);
    ~TfmUninstallerMainForm() override;

    bool created() const { return created_; }
    UninstallerMainForm &logic() { return logic_; }
    QPushButton *nextButton() const { return btNext_; }
    QPushButton *cancelButton() const { return btCancel_; }
    QPushButton *printButton() const { return btPrint_; }
    QProgressBar *bar() const { return bar_; }

private:
    void pageChanged() override;
    void setStatus(const std::string &text) override;
    void setBar(int position) override;
    void pause(int milliseconds) override;
    void closeWindow() override;
    void showFolders();
    void showEvent(QShowEvent *event) override;

    QtLogPrinter printer_;
    UninstallerMainForm logic_;
    bool created_ = false;
    QLabel *lblHeading_ = nullptr, *lblIntro_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QLabel *lblRemove_ = nullptr, *lblAppDir_ = nullptr, *lblDataDir_ = nullptr;
    QLabel *lblStatus_ = nullptr, *lblDone_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QPlainTextEdit *memo_ = nullptr;
    QPushButton *btPrint_ = nullptr, *btNext_ = nullptr, *btCancel_ = nullptr;
};

}  // namespace tarlo::setup
