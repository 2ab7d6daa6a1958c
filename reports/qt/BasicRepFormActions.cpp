#include "reports/qt/BasicRepFormActions.h"

#include "core/AppContext.h"
#include "reports/defs/TfmCategoryChangeReport.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::reports {

std::unique_ptr<ReportForm> basicReportForm(core::AppContext &ctx, ui::UserInterface &ui, QWidget *parent,
                                            BasicRepRequest request, BasicRepData data, BasicRepChecks checks) {
    auto form = std::make_shared<TfmBasicRep>(ctx, std::move(request), data, std::move(checks));
    return previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent, std::move(form));
}

void registerBasicReport(ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                         std::function<QWidget *()> parent) {
    dispatcher.registerForm<BasicReportRequest>(
        "TfmBasicRep", [&ctx, &ui, parent](const BasicReportRequest &call) -> std::unique_ptr<ReportForm> {
            BasicRepRequest request = basicRepRequestFrom(ctx, call);
            BasicRepData data = basicRepDataFor(ctx, request, call.yearTable);
            return basicReportForm(ctx, ui, parent ? parent() : nullptr, std::move(request), data);
        });
    dispatcher.registerForm<GroupFormRequest>(
        "TfmCategoryChangeReport", [&ctx, &ui, parent](const GroupFormRequest &call) -> std::unique_ptr<ReportForm> {
            auto form = std::make_shared<TfmCategoryChangeReport>(ctx, call.group);
            return previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent ? parent() : nullptr, std::move(form));
        });
}

}  // namespace tarlo::reports
