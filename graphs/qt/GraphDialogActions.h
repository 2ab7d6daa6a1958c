#pragma once
// The graphs' option dialogs as the windows of other features are handed them: makers that show a
// dialog over a parent, so that no other folder names the dialogs' classes.

#include <functional>

class QWidget;

namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::graphs {
class ProgressGraphOptions;
}

namespace tarlo::graphs::qt {

// Shows the progress graphs' options over `parent` as the options say (for a printed graph or for
// the per-pupil window); true when the user confirmed them.
using ProgressOptionsDialog = std::function<bool(ProgressGraphOptions &options, QWidget *parent)>;
ProgressOptionsDialog progressOptionsDialog(ui::UserInterface &ui);

}  // namespace tarlo::graphs::qt
