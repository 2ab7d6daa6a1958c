#pragma once
// The main window `TfmTarloMainForm` without its widgets: the pupil-data state and the menu
// rules over the real tables, the status banner, the title, the first-show and first-activation
// notices with an injectable clock, the exclusive-use action frame and the about box's lines.

#include <functional>
#include <string>
#include <vector>

#include "core/dbf/Value.h"
#include "core/tables/TableUtilities.h"
#include "shell/mainform/MenuRules.h"

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

struct StatusBanner {
    bool visible = false;
    std::string text;
    int height = 0;
};

// `UpdateSystemStatusBanner`: shown only for the system year, before the data is ready, and
// never before the first activation has finished.
StatusBanner systemStatusBanner(const core::AppContext &ctx, int pupilDataState);

// `UpdateApplicationTitle`.
std::string applicationTitle(const core::AppContext &ctx);

// The summer reminder to send the anonymised return (first show of the main window).
bool returnReminderDue(const core::AppContext &ctx, dbf::Date today);
std::string returnReminderText(const core::AppContext &ctx);
// The update prompt: the last check (LocalSettings.LASTUPDATE, blank when never) more than six
// days before today.
bool updateCheckDue(const core::AppContext &ctx, dbf::Date lastUpdate, dbf::Date today);

// The File menu's assessment import and export submenus, removed for the run by the first show.
struct FileMenuTrim {
    bool removeExport = false;
    bool removeImport = false;
};
FileMenuTrim fileMenuTrim(const core::AppContext &ctx);

// `ConfirmExclusiveUse`: true for every answer but No (closing the box is not a No).
bool ConfirmExclusiveUse(ui::UserInterface &ui);

// Frame X of the main window's actions.
struct ExclusiveAction {
    core::TDataAreas areas = core::daAll;
    std::string reason;
    bool checkIntegrity = false;
    std::string integrityCaption;
    std::string auditMethod;  // an AUD_ name; empty when the action writes no pupil data
};
struct ExclusiveFrameServices {
    std::function<bool(core::TDataAreas, const std::string &reason)> lock;
    std::function<bool(core::TDataAreas, const std::string &caption, std::string &report)> checkIntegrity;
    std::function<void()> unlock;
    std::function<void()> closeAll;
};
// The real lock, integrity check and module closing.
ExclusiveFrameServices standardFrameServices(core::AppContext &ctx, ui::UserInterface &ui);
// Runs `body` under the exclusive lock; the lock is released, every module closed and the audit
// method reset on the way out, also when `body` throws (the error then goes on). False when the
// body did not run.
bool runExclusiveFrame(core::AppContext &ctx, ui::UserInterface &ui, const ExclusiveAction &action,
                       const std::function<void()> &body, const ExclusiveFrameServices &services);

// `TfmAboutBox`'s lines, label then value.
std::vector<std::pair<std::string, std::string>> aboutBoxLines(const core::AppContext &ctx, const std::string &version);

class MainFormLogic {
public:
    using Today = std::function<dbf::Date()>;
    MainFormLogic(core::AppContext &ctx, ui::UserInterface &ui, Today today = {});

    // The first show: the File menu trim, the menu rules and the summer return reminder (whose
    // date is stored in SiteSettings.REMINDED).
    FileMenuTrim FormShowCode();
    // The first activation, once per run: the data-entry and update notices. `checkForUpdates`
    // runs the update action when the user asks for it.
    void FormActivate(const std::function<void()> &checkForUpdates);

    // `ConfigureMainMenus`: the pupil-data state from the tables, then the rules.
    const MenuConfiguration &ConfigureMainMenus();
    MenuInputs menuInputs() const;

    int PupilDataState = 0;
    bool CurrentYearHasPupils = false;
    const MenuConfiguration &configuration() const { return configuration_; }
    StatusBanner banner() const { return systemStatusBanner(ctx_, PupilDataState); }

private:
    bool exportSubmittable(const std::string &type);

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    Today today_;
    MenuConfiguration configuration_;
};

}  // namespace tarlo::shell
