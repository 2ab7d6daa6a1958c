#pragma once
// The main window's import actions given to the action registry. So far the Tools menu's four
// XML file viewers: `acCTFViewer`, `acCTFDataViewer`, `acBSQViewer`, `acBareOnlineViewer`. Their
// frames are declared with the standard actions.

#include <functional>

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

namespace tarlo::imports {

struct ImportWindows {
    std::function<QWidget *()> parent;
};

void registerImportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           ImportWindows windows);

}  // namespace tarlo::imports
