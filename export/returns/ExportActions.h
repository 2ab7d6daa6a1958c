#pragma once
// The main window's export actions given to the action registry: `acExportForLea`,
// `acExportAnonymisedData` and `acSubmitExportForLea`. Their frames (lock, reason) are declared
// with the standard actions.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/DayNumber.h"

class QWidget;

namespace tarlo::core {
class AppContext;
class MailComposer;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}

namespace tarlo::exports {

class ExportDirDlg;
class ReturnSubmission;

struct ExportWindows {
    std::function<QWidget *()> parent;
    std::function<void()> configureMainMenus;
    // ValidatePupilData over the current-year table in a mode.
    std::function<bool(std::string_view mode)> validate;
    // The unverified-targets report (RunNamedReport "UnverifiedTargets", preview).
    std::function<void()> unverifiedTargetsReport;
    // The e-mail hand-over; without one, the desktop's mail program through `mail`, and without
    // that this computer cannot send e-mail.
    std::shared_ptr<ReturnSubmission> submission;
    core::MailComposer *mail = nullptr;
    core::DayClock clock = core::localDayNumberNow;
    // The dialogs; tests replace them. Each gives true when it closed with OK (Continue).
    std::function<bool(ExportDirDlg &)> runExportDirDialog;
    std::function<bool(const std::string &introduction)> runUnverifiedTargetsDialog;
};

void registerExportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           ExportWindows windows);

// The program's one e-mail hand-over of the anonymised return: through the desktop's mail program
// (`mail`), its dialogs opening over `parent`; without `mail` this computer cannot send e-mail.
// The first activation looks up the mail program on it; the exports and the submission use it.
std::shared_ptr<ReturnSubmission> makeReturnSubmission(core::AppContext &ctx, ui::UserInterface &ui,
                                                       core::MailComposer *mail, std::function<QWidget *()> parent);

}  // namespace tarlo::exports
