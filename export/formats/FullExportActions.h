#pragma once
// The main window's `acExportHistoricData` given to the action registry: the Excel export of
// historic data (TfmFullExport). Its frame (the exclusive-use question, the lock of the audit and
// pupil data, the integrity check "Pre-export") is declared with the standard actions.

#include <functional>
#include <string_view>

class QWidget;

namespace tarlo::core {
class AppContext;
class AuditTrail;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}

namespace tarlo::exports {

struct FullExportWindows {
    std::function<QWidget *()> parent;
    // ValidatePupilData over the current-year table in a mode.
    std::function<bool(std::string_view mode)> validate;
    // The year tables' audit trail, through which the target check marks verified targets; null
    // while there is none.
    std::function<core::AuditTrail *()> auditTrail;
};

void registerFullExportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                               FullExportWindows windows);

}  // namespace tarlo::exports
