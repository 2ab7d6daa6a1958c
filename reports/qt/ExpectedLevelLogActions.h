#pragma once
// The log report of an expected-level generation as the generation's summary asks for it:
// previewed, or printed without preview, over `parent`. A log without a pupil shows nothing.

#include <string>

class QWidget;

namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::table {
class ReportTable;
}

namespace tarlo::reports {

struct ReportFooterContext;

// `log` is the generation's log table (analysis::expectedLevelLogTable).
void runExpectedLevelLogReport(ui::UserInterface &ui, const std::string &savedReportsFolder, QWidget *parent,
                               table::ReportTable log, const std::string &fullSystemTitle,
                               const ReportFooterContext &footer, bool print);

}  // namespace tarlo::reports
