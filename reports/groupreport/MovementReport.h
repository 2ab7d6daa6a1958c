#pragma once
// The movement report's run, without Qt: what the dispatcher does for "MovementReport" once its
// options dialog closed with OK (CompData.dbf held exclusively and filled for the chosen points,
// ordered by group and band, the report's texts and grouping set), and the report's inputs as the
// running program holds them.

#include <string>

#include "reports/defs/TfmMovementReport.h"
#include "reports/dispatch/ReportRequests.h"

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports::groupreport {

class MovementReportDialog;

inline constexpr const char *kCompDataRefused =
    "Cannot open COMPDATA.DBF in exclusive mode - process aborted. Please ensure no other users are running TARLO";

// Opens CompData.dbf exclusively (a refusal is told and ends the run), builds it for the dialog's
// choices over the current year as the group report window filtered and grouped it (the
// request's `group`), orders it and fills the request's texts and grouping ("GROUP_VAL" or none);
// what is handed back afterwards closes CompData.dbf.
Prepared PrepareMovementReport(core::AppContext &ctx, ui::UserInterface &ui, const MovementReportDialog &dialog,
                               MovementReportRequest &request);

}  // namespace tarlo::reports::groupreport
