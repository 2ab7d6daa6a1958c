#pragma once
// The movement report's preparation in the running program: its options dialog (which keeps its
// choices from one report to the next) and then CompData.dbf built for the group report window's
// pupils (PrepareMovementReport).

#include <functional>

#include "reports/dispatch/ReportRequests.h"

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports::groupreport {

std::function<Prepared(MovementReportRequest &)> movementReportPreparation(core::AppContext &ctx,
                                                                           ui::UserInterface &ui,
                                                                           std::function<QWidget *()> parent);

}  // namespace tarlo::reports::groupreport
