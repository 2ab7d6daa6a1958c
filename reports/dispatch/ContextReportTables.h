#pragma once
// The report tables of the application's data modules, as the report selection reads them.

#include "core/tables/TableUtilities.h"
#include "reports/dispatch/ReportDispatcher.h"

namespace tarlo::core {
class AppContext;
struct TargetFlags;
}

namespace tarlo::reports {

// What the report tables are opened from: every data module (with the years that say which
// earlier years there are) and the target flags that say whether last year's History is read.
// Both refer to the program's own objects, so parts made when the program starts open the years
// in force when a report runs.
struct ReportTableParts {
    core::DataModuleSet modules;
    const core::TargetFlags &targets;
};
ReportTableParts reportTableParts(core::AppContext &ctx);

class ContextReportTables : public ReportTables {
public:
    ContextReportTables(ReportTableParts parts, ui::UserInterface &ui) : parts_(parts), ui_(ui) {}

    bool open() override;
    void closeAll() override;

private:
    ReportTableParts parts_;
    ui::UserInterface &ui_;
};

// The message when ToPrint.dbf, a table of this user's own working folder, cannot be had
// exclusively: only another window or program of the same user can hold it.
inline constexpr const char *kToPrintInUseMessage =
    "Cannot open TOPRINT.DBF in exclusive mode. It is in use by another TARLO window or program on this "
    "computer - please close it and try again.";

}  // namespace tarlo::reports
