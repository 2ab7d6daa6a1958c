#pragma once
// The main window's actions of the group reports and the analyses over many schools: Reports |
// Reports and graphs about groups of pupils opens the group report window over the
// report tables; the comparison, progression guidance, percentile and value-added launchers take
// their scope step (LA and Vorn modules) before their windows.

#include <functional>
#include <string>
#include <string_view>

#include "reports/dispatch/GroupReportRequest.h"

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

namespace tarlo::reports::groupreport {

struct GroupReportWindows {
    std::function<QWidget *()> parent;
    // RunNamedReport of the program's dispatcher with the scaled-axes flag, the window's request
    // and "Preview"; empty: `acMultiPupilReport` is left as it is.
    std::function<void(const std::string &report, const std::string &subject, const GroupReportRequest &request)>
        runReport;
    // ValidatePupilData over the current year in mode "Report", its error reports headed for
    // the request's pupils.
    std::function<bool(const std::string &report, const GroupReportRequest &request)> validateForReport;
    // The pupil browser in mode "CustomFilter" over the current year, joined to the condition.
    std::function<void(const std::string &baseCondition)> selectPupils;
    // The report name the specification opens preset to (the pupil import's follow-up asks for
    // "BasicRep"); empty or absent: none.
    std::function<std::string()> presetReport;
};

void registerGroupReportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                GroupReportWindows windows);

}  // namespace tarlo::reports::groupreport
