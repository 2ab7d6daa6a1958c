#pragma once
// The main window: menus and tool bar built from the action tables, the year banners and the
// status banner; what is shown and enabled comes from MainFormLogic, what an action does from
// the action registry.

#include <functional>
#include <map>
#include <string>

#include <QMainWindow>

#include "core/conversions/EffectiveYear.h"
#include "core/actions/ActionRegistry.h"
#include "shell/mainform/MainActions.h"
#include "shell/mainform/MainFormLogic.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;

namespace tarlo::shell {

// What the first show and the first activation ask of the machine, handed in by the program so
// that tests and end-to-end runs can stand in for the desktop. Unset: nothing is asked (a video
// program is taken to be there).
struct MachineChecks {
    std::function<bool()> videoPlayer;             // the desktop has a program that plays video
    std::function<void()> findDefaultMailClient;  // the return submission's look-up of the mail program
};

class TfmTarloMainForm : public QMainWindow, public core::YearView {
    Q_OBJECT
public:
    // Every menu item runs its action through `actions`; the window gives it its own handlers
    // (exit, about, web pages) and takes them back when it closes.
    TfmTarloMainForm(core::AppContext &ctx, ui::UserInterface &ui, actions::ActionRegistry &actions,
                     std::string version, QWidget *parent = nullptr);
    ~TfmTarloMainForm() override;

    MainFormLogic &logic() { return logic_; }
    // Before the window is first shown.
    void setMachineChecks(MachineChecks checks) { machine_ = std::move(checks); }
    QAction *action(const std::string &name) const;
    QMenu *menu(const std::string &name) const;
    QWidget *toolBarContainer() const { return paToolBarContainerMain_; }
    QLabel *statusLabel() const { return lblSystemStatus_; }
    QLabel *userLabel() const { return lblUser_; }
    QLabel *yearBannerTop() const { return lblYearBannerTop_; }
    QLabel *yearBannerBottom() const { return lblYearBannerBottom_; }
    QPushButton *splitFullReturnButton() const { return btSplitFullReturn_; }

    // Applies the menu rules and refreshes the banner and title.
    void ConfigureMainMenus();
    void UpdateSystemStatusBanner();
    void UpdateApplicationTitle() override;

    // What the window shows of the effective year.
    void setYearBanners(bool visible, const std::string &text) override;
    // The window keeps no group lists and no graph options of its own yet.
    void LoadSchoolGroupLists(bool, bool, bool) override {}
    void recreateProgressGraphOptions() override {}

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QMenu *buildMenu(QMenu *menu, const std::vector<MenuEntry> &entries);
    void registerWindowActions();
    void execute(const std::string &name);
    void applyConfiguration();
    void showAbout();
    void openWebPage(const std::string &name);
    void showNewsletterPrompt();
    void showWelcome();
    // `fill`: the whole available area of the window's screen; otherwise only back inside it.
    void placeOnAvailableArea(bool fill);

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    actions::ActionRegistry &registry_;
    std::string version_;
    MainFormLogic logic_;
    MachineChecks machine_;
    std::map<std::string, QAction *, std::less<>> actions_;
    std::map<std::string, QMenu *, std::less<>> menus_;
    QWidget *paToolBarContainerMain_ = nullptr;
    QToolBar *ActionToolBar1_ = nullptr;
    QLabel *lblYearBannerTop_ = nullptr;
    QLabel *lblYearBannerBottom_ = nullptr;
    QLabel *lblSystemStatus_ = nullptr;
    QPushButton *btSystemStatusInfo_ = nullptr;
    QPushButton *btSplitFullReturn_ = nullptr;
    QLabel *lblUser_ = nullptr;
    bool shown_ = false;
};

}  // namespace tarlo::shell
