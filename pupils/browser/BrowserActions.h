#pragma once
// The main window's actions that open the pupil browser, given to the action registry, which
// runs them in their frames.

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace tarlo::core {
class AppContext;
class PupilDataHandlers;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}

namespace tarlo::pupils {

struct BrowserParts;

struct BrowserWindows {
    std::function<QWidget *()> parent;                    // of the browser
    std::function<bool()> verifyUser;                     // `ConfirmIdentity` "VerifyUser"
    std::function<core::PupilDataHandlers *()> handlers;  // the pupil tables' checks
    // RunNamedReport of the program's dispatcher with the action "Preview", for the browser's
    // print mode (`acSinglePupilReport`); empty: that action is left as it is.
    std::function<void(const std::string &report, const std::string &basisNeed)> runReport;
    // ValidatePupilData in mode "Report" over the pupils ticked, when the print mode's box asks for
    // it; false when the report is abandoned.
    std::function<bool(const std::string &report)> validateForReport;
    // ValidatePupilData over the current-year table in a mode; the pupil transfer export runs it
    // in "TransferPupilExport" (without it the export goes on unvalidated).
    std::function<bool(std::string_view mode)> validate;
    // The evidence form as the program gives it (mode text, year, source file; true when saved),
    // for the add-evidence mode; empty: the form without its Details and file launching.
    std::function<bool(const std::string &mode, const std::string &year, const std::string &file)> evidenceForm;
    // The report the print mode opens preset to (the pupil import's follow-up asks for the data
    // recording sheets); empty or absent: none.
    std::function<std::string()> presetReport;
};

// The browser in mode "CustomFilter" over the current year (ToPrint.dbf held exclusively by the
// caller), listing the pupils that meet `baseCondition` for the user to tick; the ticks come
// back in the pupil selection's CustomSelection (BrowserParts::pupilSelection). Report and analysis
// windows open it to pick pupils.
void selectCustomPupils(const BrowserParts &parts, ui::UserInterface &ui, const std::string &baseCondition,
                        QWidget *parent);
// selectCustomPupils over the browser's parts, built once here for the windows that open it.
using CustomPupilSelector = std::function<void(const std::string &baseCondition, QWidget *parent)>;
CustomPupilSelector customPupilSelector(core::AppContext &ctx, ui::UserInterface &ui);

void registerBrowserActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                            BrowserWindows windows);

}  // namespace tarlo::pupils
