#pragma once
// The movement report's run, without Qt: what the dispatcher does for "MovementReport" once its
// options dialog closed with OK (CompData.dbf held exclusively and filled for the chosen points,
// ordered by group and band, the report's texts and grouping set), and the report's inputs as the
// running program holds them.

#include <functional>
#include <string>

#include "reports/defs/TfmMovementReport.h"
#include "reports/dispatch/ReportRequests.h"

namespace tarlo::analysis {
struct CompDataRequest;
struct ComparisonPoints;
}  // namespace tarlo::analysis
namespace tarlo::core {
class TableComponent;
struct InstallationFlags;
struct LookupLists;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::analysis {
struct CohortRequest;
}

namespace tarlo::reports::groupreport {

class MovementReportDialog;

inline constexpr const char *kCompDataRefused =
    "Cannot open COMPDATA.DBF in exclusive mode - process aborted. Please ensure no other users are running TARLO";

// What the run reads and fills: CompData.dbf, the subject names and the school in force, and the
// cohort analysis that fills CompData.dbf with the pupils' rows over the current year as the
// group report window filtered it.
struct MovementReportParts {
    core::TableComponent &compData;
    const core::LookupLists &lookups;
    const core::InstallationFlags &installation;
    std::function<void(ui::UserInterface &ui, const analysis::CohortRequest &request)> runCohort;
};

// Opens CompData.dbf exclusively (a refusal is told and ends the run), builds it for the dialog's
// choices over the current year as the group report window filtered and grouped it (the
// request's `group`), orders it and fills the request's texts and grouping ("GROUP_VAL" or none);
// what is handed back afterwards closes CompData.dbf.
Prepared PrepareMovementReport(const MovementReportParts &parts, ui::UserInterface &ui,
                               const MovementReportDialog &dialog, MovementReportRequest &request);

}  // namespace tarlo::reports::groupreport
