#pragma once
// The reports the error list opens in the running program. The duplicate-UPN report and the
// category reports of the pupil data checks are built here; the group report of the per-year
// lines and the imports' score reports come with their own subsystems, and until then their lines
// say so plainly.

#include <functional>
#include <string_view>

#include "validation/ErrorList.h"

namespace tarlo::core {
class AppContext;
}
namespace tarlo::reports {
class Report;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::validation {

// Previews ("Preview") or prints ("Print") a report.
using ReportOutput = std::function<void(reports::Report &report, std::string_view action)>;

class ErrorReportService : public ErrorCategoryReports {
public:
    ErrorReportService(core::AppContext &ctx, ui::UserInterface &ui, ReportOutput output)
        : ctx_(ctx), ui_(ui), output_(std::move(output)) {}

    void yearLineReport(const YearLineReport &r, std::string_view action, std::string_view line) override;
    void importScoreReport(const ImportScoreReport &r, std::string_view action, std::string_view line) override;
    void categoryErrorReport(const CategoryErrorReport &r, std::string_view action, std::string_view line) override;
    void duplicateUpnReport(const DuplicateUpnRequest &r, std::string_view action, std::string_view line) override;

private:
    void notAvailable(std::string_view line);

    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    ReportOutput output_;
};

}  // namespace tarlo::validation
