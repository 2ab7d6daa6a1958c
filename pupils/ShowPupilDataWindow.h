#pragma once
// `ShowPupilDataWindow` and the three actions that use it (`acBrowse`, `acLookUpVornId`,
// `acBrowseHistory`): the LA school choice, the tables of the per-pupil window in their order,
// the access the user's role gives, the window shown modally, and the clean-up on every path.
// What needs the screen (the school dialog, the window, the cursor, the main window's actions)
// comes in through PupilWindowLaunch, so tests run the routine without a display.

#include <functional>
#include <string>

#include "core/tables/TableUtilities.h"
#include "pupils/PupilFrame.h"
#include "settings/GetSchoolNum.h"

namespace tarlo::core {
struct CurrentUser;
struct InstallationFlags;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

struct PupilWindowLaunch {
    // acBrowse and acBrowseHistory enabled or not.
    std::function<void(bool enabled)> enableBrowseActions;
    // The hourglass while the window is prepared.
    std::function<void(bool busy)> busyCursor;
    // The LA school choice dialog (Cancel gives false).
    settings::RunSchoolDialog runSchoolDialog;
    // Shows the per-pupil window modally with these modes, returning when it closes.
    std::function<void(const PupilWindowModes &modes)> showWindow;
    // How long a hint stays up (ms).
    std::function<void(int ms)> setHintHidePause;
    std::function<void()> focusMainWindow;
    // CloseAllDataModules; the real one when empty.
    std::function<void()> closeAll;
};

// What opening the window reads: every data module (all are closed when it ends), the school
// chosen, the target flags that decide which history is opened, and the user's role.
struct PupilWindowTables {
    core::DataModuleSet modules;
    core::InstallationFlags &installation;
    const core::TargetFlags &targets;
    const core::CurrentUser &user;
};

// The access a role gives: "Edit" for an Administrator, "Teacher" for a Teacher, "View" else.
std::string pupilDataAccessFor(const std::string &role);

// The tables of the per-pupil window, opened in the order the window expects (also used by the
// window's tests).
void openPupilWindowTables(const PupilWindowTables &tables, bool vornIdLookup);

void ShowPupilDataWindow(const PupilWindowTables &tables, ui::UserInterface &ui, const PupilWindowLaunch &launch,
                         bool historicEdit, bool vornIdLookup);

inline constexpr const char *kMaintainDataCaption = "Maintain TARLO assessment data";
inline constexpr const char *kDisplayDataCaption = "Display TARLO assessment data";
inline constexpr const char *kConfiguringForm = "Configuring form - please wait";
inline constexpr const char *kHistoryNotSetUp =
    "In order to edit historic data, you must first specify the earliest year for which you wish to edit or display "
    "data by selecting the menu option 'Options | TARLO configuration options' and selecting the appropriate value "
    "for the item 'Earliest year for which assessment data is available for use in TARLO'";
inline constexpr const char *kHistoricEditWarning =
    "This menu option allows results and targets to be added, edited and deleted for every year for which the "
    "display of TARLO data is enabled.\r\rPlease be careful to ensure that any changes of data you make are being "
    "applied to the correct year.";

// acBrowseHistory's questions before its frame: the information when no earlier year is set up
// (false: the action ends without a lock), else the warning (true: the action goes on).
bool confirmHistoricEdit(const core::YearGlobals &years, ui::UserInterface &ui);

}  // namespace tarlo::pupils
