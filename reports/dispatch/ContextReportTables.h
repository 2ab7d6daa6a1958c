#pragma once
// The report tables of the application's data modules, as the report selection reads them.

#include "reports/dispatch/ReportDispatcher.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::reports {

class ContextReportTables : public ReportTables {
public:
    ContextReportTables(core::AppContext &ctx, ui::UserInterface &ui) : ctx_(ctx), ui_(ui) {}

    bool open() override;
    void closeAll() override;

private:
    core::AppContext &ctx_;
    ui::UserInterface &ui_;
};

// The message when ToPrint.dbf, a table of this user's own working folder, cannot be had
// exclusively: only another window or program of the same user can hold it.
inline constexpr const char *kToPrintInUseMessage =
    "Cannot open TOPRINT.DBF in exclusive mode. It is in use by another TARLO window or program on this "
    "computer - please close it and try again.";

}  // namespace tarlo::reports
