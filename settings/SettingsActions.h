#pragma once
// The main window's settings actions given to the action registry, which runs them in their
// frame: `acSetTarloYear`, `acOptions`, `acNoDataList`, and `acClassCodes` and
// `acMaintainUserQualTypes` once their editors are given.

#include <functional>

#include "settings/GetSchoolNum.h"
#include "settings/ListEditors.h"

class QWidget;

namespace tarlo::core {
class AppContext;
class YearView;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}

namespace tarlo::settings {

struct SettingsWindows {
    std::function<QWidget *()> parent;           // the window the dialogs open over
    std::function<core::YearView *()> yearView;  // the main window's view of the year
    std::function<void()> configureMainMenus;
    // Every editor is given by the program; a list without one has no handler for its action.
    ListEditors editors;
    // The options dialog's aspect choice of an external source (see SettingsRefresh).
    std::function<bool(const std::string &source)> selectAspects;
};

// Runs the real school choice (TfmGetSchoolNum) for chooseSchool, as a child of `parent` (which
// may give none): the settings actions' own, and the per-pupil window's on an LA installation.
RunSchoolDialog qtSchoolDialog(std::function<QWidget *()> parent = {});

void registerSettingsActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                             SettingsWindows windows);

}  // namespace tarlo::settings
