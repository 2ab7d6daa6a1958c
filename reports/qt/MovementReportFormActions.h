#pragma once
// The progress analysis (movement) report's form in the running program: the dispatcher's
// "TfmMovementReport" previewed or printed after the preparation the group report window's
// options give it, and the same report over a CompData.dbf another window built.

#include <functional>
#include <memory>
#include <string>

#include "reports/defs/TfmMovementReport.h"
#include "reports/defs/TfmProgressionGuidanceReport.h"
#include "reports/dispatch/ReportRequests.h"

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

class ReportDispatcher;

// Registers the form with its preparation (the options dialog and CompData.dbf's build).
void registerMovementReport(ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                            std::function<QWidget *()> parent,
                            std::function<Prepared(MovementReportRequest &)> prepare);

// The report over CompData.dbf (taCompData) as it stands (its order and filter decide the rows),
// for the comparison-of-progress window's report actions: call preview() on it. The preview saves
// reports into `savedReportsFolder`.
std::unique_ptr<ReportForm> movementReportForm(dbf::Cursor &compData, const std::string &savedReportsFolder,
                                               ui::UserInterface &ui, QWidget *parent, MovementReportInputs inputs);

// The key stage transition report over CompData.dbf as it stands.
std::unique_ptr<ReportForm> progressionGuidanceReportForm(dbf::Cursor &compData, const std::string &savedReportsFolder,
                                                          ui::UserInterface &ui, QWidget *parent,
                                                          GuidanceReportInputs inputs);

}  // namespace tarlo::reports
