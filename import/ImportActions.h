#pragma once
// The main window's import actions given to the action registry: the school pupil import from a
// CSV file (`acCSVPupilImport`), the LA's pupil import from its CSV file
// (`acLaModuleCSVPupilImport`), the pupil transfer import (`acPupilTransferImport`), the
// assessment imports (import/assessment/AssessmentActions.h) and the Tools menu's four XML file
// viewers (`acCTFViewer`, `acCTFDataViewer`, `acBSQViewer`, `acBareOnlineViewer`). Their frames
// are declared with the standard actions. The pupil imports preview their UPN matching reports
// themselves, from the rows each matching shows.

#include <functional>
#include <string>
#include <string_view>

#include "core/dbf/Value.h"

class QWidget;

namespace tarlo::core {
class AppContext;
struct EditCapture;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}
namespace tarlo::reports {
class ReportDispatcher;
}
namespace tarlo::validation {
class ValidationWindows;
}

namespace tarlo::imports {

struct ImportWindows {
    std::function<QWidget *()> parent;
    reports::ReportDispatcher *reports = nullptr;
    // The error list and the UPN matching dialog; without them the pupil import has no handler.
    validation::ValidationWindows *validation = nullptr;
    std::function<void()> configureMainMenus;
    // The main window's pupil data state (0 to 3) as its menus compute it.
    std::function<int()> pupilDataState;
    std::function<bool(dbf::Date lastUpdate, dbf::Date today)> updateCheckDue;
    std::function<void()> checkForUpdates;
    std::function<void(std::string_view kind, std::string_view report)> showReportSelection;
    std::function<void()> selectForAssessment;
    // A main-window action's caption, and running an action (the guidance note of the question
    // before the import).
    std::function<std::string(std::string_view action)> actionCaption;
    std::function<void(std::string_view action)> runAction;
    // The audit trail's capture of the edit under way: the assessment imports flag the results
    // they write in it.
    std::function<core::EditCapture *()> editCapture;
};

void registerImportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           ImportWindows windows);

}  // namespace tarlo::imports
