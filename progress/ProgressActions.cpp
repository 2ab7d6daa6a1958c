/*
 * Connects the progress feature to the program by taking its parts from the context once and
 * giving the same set to the report forms and the pupil panels.
 */
#include "progress/ProgressActions.h"

#include "progress/ProgressContext.h"
#include "progress/ProgressReportForms.h"
#include "progress/QtProgressPanel.h"

namespace tarlo::progress {

void registerProgress(reports::ReportDispatcher &reports, pupils::PupilFrames &pupilFrames, core::AppContext &ctx,
                      ui::UserInterface &ui, std::function<QWidget *()> parent) {
    const ProgressParts parts = progressParts(ctx);
    registerProgressReports(reports, parts, ui, std::move(parent));
    addProgressPanels(pupilFrames, parts, ui);
}

}  // namespace tarlo::progress
