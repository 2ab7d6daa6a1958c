#include "progress/ProgressActions.h"

#include "progress/ProgressReportForms.h"
#include "progress/QtProgressPanel.h"

namespace tarlo::progress {

void registerProgress(reports::ReportDispatcher &reports, pupils::PupilFrames &pupilFrames, core::AppContext &ctx,
                      ui::UserInterface &ui, std::function<QWidget *()> parent) {
    registerProgressReports(reports, ctx, ui, std::move(parent));
    addProgressPanels(pupilFrames, ctx, ui);
}

}  // namespace tarlo::progress
