#pragma once
// The main window's backup actions given to the action registry, which runs them in their frame:
// `acBackup`, `acBackupRestore`, `acExportSystem` and `acImportSystem`.

#include <functional>
#include <string>

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}

namespace tarlo::backup {

class Backup;
class RestoreBackup;
class ImpExpGuestData;

struct BackupWindows {
    std::function<QWidget *()> parent;
    std::function<void()> configureMainMenus;
    std::function<void()> terminate;  // ends the program
    std::string homeFolder;           // where the guest dialog starts; empty: the user's home
    // The dialogs; tests replace them. Each gives true when it closed with OK.
    std::function<bool(Backup &)> runBackup;
    std::function<bool(RestoreBackup &)> runRestore;
    std::function<bool(ImpExpGuestData &)> runGuestData;
};

// The in-use message of a guest import that worked: the program must be restarted.
inline constexpr const char *kGuestImportRestartText =
    "In order to reflect the settings you have just imported from your MAIN installation of TARLO, this "
    "installation of TARLO must be closed and reopened.\r\rWhen you click 'OK', TARLO will close.  When you log "
    "back in to this TARLO installation, you will be able to access the data you have just imported.";

void registerBackupActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           BackupWindows windows);

}  // namespace tarlo::backup
