#pragma once
// The progress reports in the running program: the report forms the dispatcher makes by class
// name ("TfmPupilRep", "TfmCurrentPupilTargetRep", "TfmPupilTargetRep", "TfmEoksTargetSummary"), previewed in the
// preview window or printed.

#include <functional>
#include <memory>

#include "progress/ProgressParts.h"
#include "progress/PupilProgressReport.h"

class QWidget;

namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::reports {
class ReportDispatcher;
}

namespace tarlo::progress {

void registerProgressReports(reports::ReportDispatcher &reports, const ProgressParts &parts, ui::UserInterface &ui,
                             std::function<QWidget *()> parent);

// The report of a view for the pupil on screen: one pass over taMinus0's current record, on the
// basis need the window shows.
std::unique_ptr<PupilProgressReport> currentPupilReport(const ProgressParts &parts, ProgressView view,
                                                        const std::string &basisNeedChoice);

}  // namespace tarlo::progress
