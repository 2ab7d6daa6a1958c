#pragma once
// The reports the error list opens in the running program. The duplicate-UPN report and the
// category reports of the pupil data checks are built here; the group report of the per-year
// lines and the imports' score reports come with their own subsystems, and until then their lines
// say so plainly.

#include <functional>
#include <string_view>

#include "reports/defs/BasicRepParts.h"
#include "validation/ErrorList.h"
#include "validation/Validate.h"

namespace tarlo::core {
class TdmLookup;
struct DataFolders;
}  // namespace tarlo::core
namespace tarlo::reports {
class Report;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::validation {

// Previews ("Preview") or prints ("Print") a report.
using ReportOutput = std::function<void(reports::Report &report, std::string_view action)>;

// What the reports read: the basic report's tables, years, lists and flags (the year tables, the
// staging tables and the LA's imported returns among them), and the schools a category check knows.
struct ErrorReportParts {
    reports::BasicRepParts basicRep;
    core::TdmLookup &lookupTables;
};

// What the validation's windows read: the validation's own parts, the reports' and the folder
// whose reports a preview saves into.
struct ValidationWindowParts {
    ValidationParts validation;
    ErrorReportParts reports;
    const core::DataFolders &folders;
};

class ErrorReportService : public ErrorCategoryReports {
public:
    ErrorReportService(ErrorReportParts parts, ui::UserInterface &ui, ReportOutput output)
        : parts_(std::move(parts)), ui_(ui), output_(std::move(output)) {}

    void yearLineReport(const YearLineReport &r, std::string_view action, std::string_view line) override;
    void importScoreReport(const ImportScoreReport &r, std::string_view action, std::string_view line) override;
    void categoryErrorReport(const CategoryErrorReport &r, std::string_view action, std::string_view line) override;
    void duplicateUpnReport(const DuplicateUpnRequest &r, std::string_view action, std::string_view line) override;

private:
    void notAvailable(std::string_view line);

    ErrorReportParts parts_;
    ui::UserInterface &ui_;
    ReportOutput output_;
};

}  // namespace tarlo::validation
