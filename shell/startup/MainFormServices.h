#pragma once
// Routines of the main window's unit that other parts of the program call: the workstation's name
// and the warning about a last System manager.

#include <string>

namespace tarlo::core {
class AppContext;
}

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

// The computer's name for display (its host name); the machine id identifies it.
std::string GetWorkstationName();

// The warning shown when exactly one live System manager account is left.
void WarnSingleSystemManager(core::AppContext &ctx, ui::UserInterface &ui, bool addMenuHint);

} // namespace tarlo::shell
