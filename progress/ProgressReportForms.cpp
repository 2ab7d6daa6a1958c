/*
 * Builds the progress reports by two routes: factories registered with the report dispatcher under
 * class names, and a direct call that returns the report for one pupil. The per-pupil routes both
 * pass the parts, a view, a row source and a basis need through contextReportRequest and construct
 * the form from the result. The registered route wraps the form for preview, while the direct one
 * hands the bare report to the caller, who then owns it.
 */
#include "progress/ProgressReportForms.h"

#include <QWidget>

#include "core/modules/TdmPupilData.h"
#include "progress/TfmCurrentPupilTargetRep.h"
#include "progress/TfmEoksTargetSummary.h"
#include "progress/TfmPupilRep.h"
#include "progress/TfmPupilTargetRep.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::progress {

namespace {

// Form and view come in separately, so the caller has to pair them correctly.
template <class Form>
std::unique_ptr<reports::ReportForm> pupilForm(const ProgressParts &parts, ui::UserInterface &ui,
                                               const std::function<QWidget *()> &parent, ProgressView view,
                                               const reports::PupilReportRequest &request) {
    // The pupils the browser chose: taMinus0 in its selection and order, on the basis need the
    // browser handed with the run.
    auto form = std::make_shared<Form>(contextReportRequest(
        parts, view, std::make_unique<reports::CursorRows>(parts.pupilData.taMinus0), request.group.basisNeed));
    // An empty std::function throws when called, so it is tested first. The parent is asked for
    // only when a form is made, not at registration.
    return reports::previewedReportForm(ui, parts.folders.SavedReportsFolder, parent ? parent() : nullptr, form);
}

}  // namespace

std::unique_ptr<PupilProgressReport> currentPupilReport(const ProgressParts &parts, ProgressView view,
                                                        const std::string &basisNeedChoice) {
    auto data = std::make_unique<reports::CurrentRecordRows>(parts.pupilData.taMinus0);
    if (view == ProgressView::CurrentYear)
        return std::make_unique<TfmCurrentPupilTargetRep>(
            contextReportRequest(parts, view, std::move(data), basisNeedChoice));
    if (view == ProgressView::Targets)
        return std::make_unique<TfmPupilTargetRep>(contextReportRequest(parts, view, std::move(data), basisNeedChoice));
    // Whatever view was not matched above ends here, and the request is given Results instead of
    // the argument so that form and data agree.
    return std::make_unique<TfmPupilRep>(
        contextReportRequest(parts, ProgressView::Results, std::move(data), basisNeedChoice));
}

void registerProgressReports(reports::ReportDispatcher &reports, const ProgressParts &parts, ui::UserInterface &ui,
                             std::function<QWidget *()> parent) {
    // The copied parts are a struct of references and ui is captured by reference, so the objects
    // behind both must outlive the registered factories.
    reports.registerForm<reports::PupilReportRequest>("TfmPupilRep", [parts, &ui, parent](const auto &request) {
        return pupilForm<TfmPupilRep>(parts, ui, parent, ProgressView::Results, request);
    });
    reports.registerForm<reports::PupilReportRequest>(
        "TfmCurrentPupilTargetRep", [parts, &ui, parent](const auto &request) {
            return pupilForm<TfmCurrentPupilTargetRep>(parts, ui, parent, ProgressView::CurrentYear, request);
        });
    reports.registerForm<reports::PupilReportRequest>("TfmPupilTargetRep", [parts, &ui, parent](const auto &request) {
        return pupilForm<TfmPupilTargetRep>(parts, ui, parent, ProgressView::Targets, request);
    });
    // The group request is ignored: the summary's own request is built from the parts afresh on
    // each call.
    reports.registerForm<reports::GroupFormRequest>("TfmEoksTargetSummary", [parts, &ui, parent](const auto &) {
        return reports::previewedReportForm(ui, parts.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                            std::make_shared<TfmEoksTargetSummary>(eoksRequest(parts)));
    });
}

}  // namespace tarlo::progress
