#pragma once
// The checks of the main window's creation that come before the load: the start-up settings,
// the files left by earlier updates, and the outcome of an update started in the previous run.

#include <string>
#include <string_view>

namespace tarlo::core {
class TdmSettings;
struct DataFolders;
}

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

// True when every start-up setting is present and valid; otherwise the list of faults has been
// shown, all at once.
bool ValidateStartupSettings(core::TdmSettings &settingsTables, ui::UserInterface &ui);

// Deletes the files earlier updates left in the program folder and the data tree, and puts
// delivered per-LA and per-scoring-scheme system files in place of the current ones (kept with
// ".bak"). Only files named explicitly are deleted. A rename that fails is reported and throws
// StartupRefused. `runningVersion` is the program's version ("2.6.0.0").
void TidyUpAfterUpdate(const core::DataFolders &folders, core::TdmSettings &settingsTables, ui::UserInterface &ui,
                       std::string_view runningVersion);

// Confirms or records the outcome of an update started in the previous run and stores the
// running version in LocalSettings.LAST_VER. An engine error is reported and start-up goes on.
void CheckUpdateCompletion(core::TdmSettings &settingsTables, ui::UserInterface &ui, std::string_view runningVersion);

// "2.6.0.0" -> "2600"
std::string versionDigits(std::string_view version);

}  // namespace tarlo::shell
