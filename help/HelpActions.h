#pragma once
// The Help menu's actions given to the main window's action registry: the help contents and
// search, the guidance and reference documents this version ships, and the support text.

#include <functional>

namespace tarlo::core {
class AppContext;
class DesktopOpener;
}
namespace tarlo::actions {
class ActionRegistry;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::help {

class QtHelpSystem;

void registerHelpActions(actions::ActionRegistry &actions, const core::AppContext &ctx, ui::UserInterface &ui,
                         QtHelpSystem &help, core::DesktopOpener &opener);

// Help by context through `help`, for the windows of other features that offer it.
std::function<void(int context)> contextHelp(QtHelpSystem &help);

}  // namespace tarlo::help
