/*
 * Builds the program's report registry with the pupil reports already on it, and wraps the
 * evidence report's dialog in a callable.
 */
#include "reports/qt/ReportActions.h"

#include "reports/defs/ReportsContext.h"
#include "reports/qt/PupilReportForms.h"
#include "reports/qt/TfmEvidenceReportDialog.h"

namespace tarlo::reports {

std::shared_ptr<ProgramReports> makeProgramReports(core::AppContext &ctx, ui::UserInterface &ui,
                                                   std::function<QWidget *()> parent,
                                                   std::function<std::string(std::string_view action)> actionCaption) {
    auto reports = std::make_shared<ProgramReports>(ctx, ui);
    // The registered forms keep `ui` by reference, so it must outlive the returned reports.
    registerPupilReports(reports->dispatcher(), pupilReportParts(ctx), ui, std::move(parent), std::move(actionCaption));
    return reports;
}

std::function<bool(EvidenceReportDialogState &state, QWidget *parent)> evidenceReportDialog() {
    return [](EvidenceReportDialogState &state, QWidget *parent) {
        // A new dialog for each call; `state` is what connects it with the caller.
        TfmEvidenceReportDialog dialog(state, parent);
        return dialog.execute();
    };
}

}  // namespace tarlo::reports
