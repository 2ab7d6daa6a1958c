#pragma once
// `acDiagnostics` given to the main window's action registry: the diagnostics window hosted by
// the main program, over its context and its data-folder reader.

#include <functional>

class QWidget;

namespace tarlo::core {
class AppContext;
class MailComposer;
}
namespace tarlo::actions {
class ActionRegistry;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::diagnostics {

void registerDiagnosticsActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                core::MailComposer &mail, std::function<void()> terminate,
                                std::function<QWidget *()> parent);

}  // namespace tarlo::diagnostics
