#pragma once
// `acUpdate` given to the main window's action registry: the update dialog, whose proxy values
// last while the program runs.

#include <functional>
#include <string>

class QWidget;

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

namespace tarlo::update {

// `version` is the running program's; `terminate` ends the program after a manual update was
// recorded; `parent` gives the window the dialog opens over.
void registerUpdateActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           core::DesktopOpener &opener, std::string version, std::function<void()> terminate,
                           std::function<QWidget *()> parent);

}  // namespace tarlo::update
