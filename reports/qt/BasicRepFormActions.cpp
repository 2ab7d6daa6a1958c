/*
 * Registers two report forms with the dispatcher, each as a function that builds a definition for
 * a request and wraps it in a previewed form. Both functions keep a copy of the parts but only a
 * pointer to the folders and a reference to the user interface, so those must outlive the
 * registrations.
 */
#include "reports/qt/BasicRepFormActions.h"

#include "core/AppContext.h"
#include "reports/defs/ReportsContext.h"
#include "reports/defs/TfmCategoryChangeReport.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::reports {

void registerBasicReport(ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                         std::function<QWidget *()> parent) {
    const BasicRepParts parts = basicRepParts(ctx);
    const core::DataFolders *folders = &ctx.folders;
    dispatcher.registerForm<BasicReportRequest>(
        "TfmBasicRep", [parts, folders, &ui, parent](const BasicReportRequest &call) -> std::unique_ptr<ReportForm> {
            // The data is worked out from the request first, because the request is then moved
            // into the form.
            BasicRepRequest request = basicRepRequestFrom(parts, call);
            const BasicRepData data = basicRepDataFor(parts, request, call.yearTable);
            auto form = std::make_shared<TfmBasicRep>(parts, std::move(request), data);
            // The folder and the parent are looked up at each call, so later changes to them
            // count.
            return previewedReportForm(ui, folders->SavedReportsFolder, parent ? parent() : nullptr, std::move(form));
        });
    dispatcher.registerForm<GroupFormRequest>(
        "TfmCategoryChangeReport",
        [parts, folders, &ui, parent](const GroupFormRequest &call) -> std::unique_ptr<ReportForm> {
            auto form = std::make_shared<TfmCategoryChangeReport>(parts, call.group);
            return previewedReportForm(ui, folders->SavedReportsFolder, parent ? parent() : nullptr, std::move(form));
        });
}

}  // namespace tarlo::reports
