#pragma once
// The main window's results-file actions given to the action registry: `acExportAM7`,
// `acExportAM7EoKS` and `acExportCtf`. Their frames (exclusive use of the pupil data, the lock
// reasons) are declared with the standard actions. The two End of Key Stage actions first keep
// to the key-stage export date (unless running as an earlier year) and explain the export.

#include <functional>
#include <string>
#include <string_view>

#include "core/base/DayNumber.h"
#include "export/formats/EndOfKeyStageGate.h"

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
namespace tarlo::reports {
class ReportDispatcher;
}

namespace tarlo::exports {

class ExportDirDlg;

struct XmlExportWindows {
    std::function<QWidget *()> parent;
    std::function<void()> configureMainMenus;
    // ValidatePupilData over the current-year table in a mode.
    std::function<bool(std::string_view mode)> validate;
    // RunNamedReport "CtfExportReport" as a preview.
    std::function<void()> previewReport;
    core::DayClock clock = core::localDayNumberNow;
    // The export folder dialog; tests replace it. True when it closed with OK.
    std::function<bool(ExportDirDlg &)> runExportDirDialog;
};

// TfmCtfExportReport on the named-report dispatcher, for "CtfExportReport": previewed over the
// current-year table as the export ordered it.
void registerCtfExportReport(reports::ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                             std::function<QWidget *()> parent);

void registerXmlExportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                              XmlExportWindows windows);

}  // namespace tarlo::exports
