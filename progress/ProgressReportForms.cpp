#include "progress/ProgressReportForms.h"

#include <QWidget>

#include "core/AppContext.h"
#include "progress/TfmCurrentPupilTargetRep.h"
#include "progress/TfmEoksTargetSummary.h"
#include "progress/TfmPupilRep.h"
#include "reports/dispatch/ProgramReports.h"
#include "reports/qt/QtReportPreview.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::progress {

namespace {

// One run of a report form: previewed or printed, then freed by the dispatcher.
class RunForm : public reports::ReportForm {
public:
    RunForm(core::AppContext &ctx, ui::UserInterface &ui, std::function<QWidget *()> parent,
            std::function<reports::Report &()> report, std::shared_ptr<void> keep)
        : ctx_(ctx), ui_(ui), parent_(std::move(parent)), report_(std::move(report)), keep_(std::move(keep)) {}
    void preview() override {
        reports::previewReport(report_(), ui_, {.savedReportsFolder = ctx_.folders.SavedReportsFolder},
                               parent_ ? parent_() : nullptr);
    }
    void print() override { reports::printReportDirect(report_(), ui_); }

private:
    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    std::function<QWidget *()> parent_;
    std::function<reports::Report &()> report_;
    std::shared_ptr<void> keep_;
};

template <class Form>
std::unique_ptr<reports::ReportForm> pupilForm(core::AppContext &ctx, ui::UserInterface &ui,
                                               const std::function<QWidget *()> &parent, ProgressView view) {
    // The pupils the browser chose: taMinus0 in its selection and order.
    auto form = std::make_shared<Form>(
        contextReportRequest(ctx, view, std::make_unique<reports::CursorRows>(ctx.dmPupilData.taMinus0)));
    return std::make_unique<RunForm>(
        ctx, ui, parent, [form]() -> reports::Report & { return form->report(); }, form);
}

}  // namespace

std::unique_ptr<PupilProgressReport> currentPupilReport(core::AppContext &ctx, ProgressView view) {
    auto data = std::make_unique<reports::CurrentRecordRows>(ctx.dmPupilData.taMinus0);
    if (view == ProgressView::CurrentYear)
        return std::make_unique<TfmCurrentPupilTargetRep>(contextReportRequest(ctx, view, std::move(data)));
    return std::make_unique<TfmPupilRep>(contextReportRequest(ctx, ProgressView::Results, std::move(data)));
}

void registerProgressReports(reports::ProgramReports &reports, core::AppContext &ctx, ui::UserInterface &ui,
                             std::function<QWidget *()> parent) {
    reports::ReportDispatcher &d = reports.dispatcher();
    d.registerForm("TfmPupilRep", [&ctx, &ui, parent](const reports::ReportRun &) {
        return pupilForm<TfmPupilRep>(ctx, ui, parent, ProgressView::Results);
    });
    d.registerForm("TfmCurrentPupilTargetRep", [&ctx, &ui, parent](const reports::ReportRun &) {
        return pupilForm<TfmCurrentPupilTargetRep>(ctx, ui, parent, ProgressView::CurrentYear);
    });
    d.registerForm("TfmEoksTargetSummary",
                   [&ctx, &ui, parent](const reports::ReportRun &) -> std::unique_ptr<reports::ReportForm> {
                       auto form = std::make_shared<TfmEoksTargetSummary>(eoksRequest(ctx));
                       return std::make_unique<RunForm>(
                           ctx, ui, parent, [form]() -> reports::Report & { return form->report(); }, form);
                   });
}

}  // namespace tarlo::progress
