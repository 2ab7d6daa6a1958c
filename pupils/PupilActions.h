#pragma once
// The main window's actions that open the per-pupil window: `acBrowse`, `acLookUpVornId` and
// `acBrowseHistory`, given to the action registry, which runs them in their frame (the audit
// method set and reset around them). The window is made at its first use and kept.

#include <functional>

#include "audithistory/AuditHistoryActions.h"
#include "graphs/kinds/PupilDrillDown.h"
#include "pupils/PupilWindowParts.h"
#include "settings/GetSchoolNum.h"

class QWidget;

namespace tarlo::core {
class AppContext;
class PupilDataHandlers;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}

namespace tarlo::pupils {

struct PupilWindowServices {
    std::function<QWidget *()> parent;  // the main window, whose actions the launch disables
    // The pupil data module's handlers, which tell the window of pupil moves; may give null.
    std::function<core::PupilDataHandlers *()> handlers;
    // Panels and frames; an empty panel maker gives the window the standard panel
    // (QtPupilListPanel, QtPupilHeaderPanel).
    PupilWindowParts parts;
    // The audit history window, which the standard header panel opens over a need.
    audithistory::HistoryViewer history;
    // The school choice an LA installation makes before the window opens; without it the window
    // does not open there.
    settings::RunSchoolDialog schoolDialog;
};

// Registers the actions; returns how a chart's pupil list opens the same per-pupil window on
// taMinus0's current record (restricted by the list), to view or to edit current and historic data.
graphs::PupilDataOpener registerPupilActions(actions::ActionRegistry &actions, core::AppContext &ctx,
                                             ui::UserInterface &ui, PupilWindowServices services);

}  // namespace tarlo::pupils
