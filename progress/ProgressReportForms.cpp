#include "progress/ProgressReportForms.h"

#include <QWidget>

#include "core/AppContext.h"
#include "progress/TfmCurrentPupilTargetRep.h"
#include "progress/TfmEoksTargetSummary.h"
#include "progress/TfmPupilRep.h"
#include "progress/TfmPupilTargetRep.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::progress {

namespace {

template <class Form>
std::unique_ptr<reports::ReportForm> pupilForm(core::AppContext &ctx, ui::UserInterface &ui,
                                               const std::function<QWidget *()> &parent, ProgressView view) {
    // The pupils the browser chose: taMinus0 in its selection and order, on the browser's basis need.
    auto form = std::make_shared<Form>(contextReportRequest(
        ctx, view, std::make_unique<reports::CursorRows>(ctx.dmPupilData.taMinus0), ctx.pupilSelection.BasisNeedChoice));
    return reports::previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent ? parent() : nullptr, form);
}

}  // namespace

std::unique_ptr<PupilProgressReport> currentPupilReport(core::AppContext &ctx, ProgressView view,
                                                        const std::string &basisNeedChoice) {
    auto data = std::make_unique<reports::CurrentRecordRows>(ctx.dmPupilData.taMinus0);
    if (view == ProgressView::CurrentYear)
        return std::make_unique<TfmCurrentPupilTargetRep>(
            contextReportRequest(ctx, view, std::move(data), basisNeedChoice));
    if (view == ProgressView::Targets)
        return std::make_unique<TfmPupilTargetRep>(contextReportRequest(ctx, view, std::move(data), basisNeedChoice));
    return std::make_unique<TfmPupilRep>(
        contextReportRequest(ctx, ProgressView::Results, std::move(data), basisNeedChoice));
}

void registerProgressReports(reports::ReportDispatcher &reports, core::AppContext &ctx, ui::UserInterface &ui,
                             std::function<QWidget *()> parent) {
    reports.registerForm<reports::PupilReportRequest>("TfmPupilRep", [&ctx, &ui, parent](const auto &) {
        return pupilForm<TfmPupilRep>(ctx, ui, parent, ProgressView::Results);
    });
    reports.registerForm<reports::PupilReportRequest>("TfmCurrentPupilTargetRep", [&ctx, &ui, parent](const auto &) {
        return pupilForm<TfmCurrentPupilTargetRep>(ctx, ui, parent, ProgressView::CurrentYear);
    });
    reports.registerForm<reports::PupilReportRequest>("TfmPupilTargetRep", [&ctx, &ui, parent](const auto &) {
        return pupilForm<TfmPupilTargetRep>(ctx, ui, parent, ProgressView::Targets);
    });
    reports.registerForm<reports::GroupFormRequest>("TfmEoksTargetSummary", [&ctx, &ui, parent](const auto &) {
        return reports::previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                            std::make_shared<TfmEoksTargetSummary>(eoksRequest(ctx)));
    });
}

}  // namespace tarlo::progress
