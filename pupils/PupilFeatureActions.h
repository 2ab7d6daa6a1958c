#pragma once
// The pupil features in the running program, put together where the program registers them: the
// per-pupil window with its frames (year data with its evidence page, the chart pages, basic
// data, Key Stage 4; frames of features above this folder come in `frames`), the pupil browser
// and basic data dialog, and the evidence views they share. The settings lists' class and
// qualification-type editors are given from here too.

#include <functional>
#include <string>
#include <string_view>

#include "audithistory/AuditHistoryActions.h"
#include "graphs/kinds/PupilDrillDown.h"
#include "pupils/PupilWindowParts.h"
#include "settings/ListEditors.h"

class QWidget;

namespace tarlo::core {
class AppContext;
class AuditTrail;
class DesktopOpener;
class PupilDataHandlers;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}

namespace tarlo::pupils {

struct PupilFeatureServices {
    std::function<QWidget *()> parent;  // the main window
    // The pupil data module's handlers and the year tables' audit trail, once start-up has made
    // them; either may give null.
    std::function<core::PupilDataHandlers *()> handlers;
    std::function<core::AuditTrail *()> auditTrail;
    // Opens evidence files with the desktop's applications; without it there are no evidence
    // views (no evidence page, browser or listings).
    core::DesktopOpener *opener = nullptr;
    std::function<void(int context)> help;  // help by context, for the chart pages' menus
    std::function<bool()> verifyUser;       // `ConfirmIdentity` "VerifyUser"
    // The audit history window over a value of the year data or a need.
    audithistory::HistoryViewer history;
    // The named-report dispatcher's preview, and the validation the browser's print mode asks
    // for (see BrowserWindows).
    std::function<void(const std::string &report, const std::string &basisNeed)> runReport;
    std::function<bool(const std::string &report)> validateForReport;
    // The report the browser's print mode opens preset to (see BrowserWindows).
    std::function<std::string()> presetReport;
    // ValidatePupilData over the current-year table in a mode (the pupil transfer export's).
    std::function<bool(std::string_view mode)> validate;
    // Frames that other features give the window's slots (the progress panels).
    PupilFrames frames;
};

// Returns how the charts' pupil lists open the per-pupil window (see registerPupilActions).
graphs::PupilDataOpener registerPupilFeatures(actions::ActionRegistry &actions, core::AppContext &ctx,
                                              ui::UserInterface &ui, PupilFeatureServices services);

// `TfmClassDlg` and `TfmUserQualTypeDlg` as the settings lists open them.
settings::ListEditors pupilListEditors(core::AppContext &ctx, ui::UserInterface &ui, std::function<QWidget *()> parent);

}  // namespace tarlo::pupils
