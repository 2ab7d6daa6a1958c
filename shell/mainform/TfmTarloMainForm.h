#pragma once
// The main window: menus and tool bar built from the action tables, the year banners and the
// status banner; what is shown and enabled comes from MainFormLogic.

#include <map>
#include <string>

#include <QDialog>
#include <QMainWindow>

#include "shell/login/QtLogin.h"
#include "shell/mainform/MainActions.h"
#include "shell/mainform/MainFormLogic.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;

namespace tarlo::shell {

// `TfmNewsletterSubscriptionDialog`: Continue, Escape and the close box all try to save the
// choice; the prompt closes only once `save` has accepted one.
class QtNewsletterDialog : public QDialog {
public:
    // `openExamples` follows the link to the resource centre.
    QtNewsletterDialog(std::function<bool(NewsletterChoice)> save, std::function<void()> openExamples = {},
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

// `TfmWelcome`. At the first activation it closes, by OK or otherwise, only while its box is
// ticked, and then calls `onClosed` once (which opens the guidance note).
class QtWelcomeDialog : public QDialog {
public:
    QtWelcomeDialog(const WelcomeNotice &notice, std::function<void()> onClosed, QWidget *parent = nullptr);
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool mayClose() const;

    bool firstActivation_;
    std::function<void()> onClosed_;
    QCheckBox *chkConfirm_ = nullptr;
    bool closed_ = false;
};

class TfmTarloMainForm : public QMainWindow {
    Q_OBJECT
public:
    TfmTarloMainForm(core::AppContext &ctx, ui::UserInterface &ui, LoginSession &session, LoginHost &host,
                     std::string version, QWidget *parent = nullptr);

    MainFormLogic &logic() { return logic_; }
    QAction *action(const std::string &name) const;
    QMenu *menu(const std::string &name) const;
    QWidget *toolBarContainer() const { return paToolBarContainerMain_; }
    QLabel *statusLabel() const { return lblSystemStatus_; }

    // Applies the menu rules and refreshes the banner and title.
    void ConfigureMainMenus();
    void UpdateSystemStatusBanner();
    void UpdateApplicationTitle();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QMenu *buildMenu(QMenu *menu, const std::vector<MenuEntry> &entries);
    void execute(const std::string &name);
    void applyConfiguration();
    void showAbout();
    void showNewsletterPrompt();
    void showWelcome();
    void changePassword();
    void maintainUsers();

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    LoginSession &session_;
    LoginHost &host_;
    std::string version_;
    MainFormLogic logic_;
    std::map<std::string, QAction *, std::less<>> actions_;
    std::map<std::string, QMenu *, std::less<>> menus_;
    QWidget *paToolBarContainerMain_ = nullptr;
    QToolBar *ActionToolBar1_ = nullptr;
    QLabel *lblSystemStatus_ = nullptr;
    QPushButton *btSystemStatusInfo_ = nullptr;
    bool shown_ = false;
};

}  // namespace tarlo::shell
