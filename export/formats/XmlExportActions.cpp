#include "export/formats/XmlExportActions.h"

#include <QDialog>

#include "core/AppContext.h"
#include "core/actions/ActionRegistry.h"
#include "core/ui/UserInterface.h"
#include "export/common/TfmExportDirDlg.h"
#include "export/formats/FormatsContext.h"
#include "export/formats/TfmCtfExportReport.h"
#include "export/formats/XmlResultsExport.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::exports {

namespace {

void runXmlExport(XmlResultsParts parts, ui::UserInterface &ui, const XmlExportWindows &w, std::string_view kind) {
    XmlResultsServices services;
    services.exportFolderDialog = w.runExportDirDialog;
    services.validate = w.validate;
    services.clock = w.clock;
    services.previewReport = w.previewReport;
    services.configureMainMenus = w.configureMainMenus;
    XmlResultsExport run(std::move(parts), ui, services);
    run.ExportXmlResults(kind);
}

}  // namespace

void registerCtfExportReport(reports::ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                             std::function<QWidget *()> parent) {
    dispatcher.registerForm<reports::CtfExportReportRequest>(
        "TfmCtfExportReport",
        [&ctx, &ui, parent](const reports::CtfExportReportRequest &) -> std::unique_ptr<reports::ReportForm> {
            core::TableComponent &year = ctx.dmPupilData.taMinus0;
            auto tables = std::make_shared<const EoksTables>(readEoksSource(ctx.dmLookup),
                                                             ctx.years.EffectiveYear,
                                                             ctx.lookups.Levels);
            auto form = std::make_shared<TfmCtfExportReport>(ctfExportReportRequest(ctx), tables, year);
            return reports::previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                std::move(form));
        });
}

void registerXmlExportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                              XmlExportWindows windows) {
    if (!windows.clock) windows.clock = core::localDayNumberNow;
    if (!windows.runExportDirDialog)
        windows.runExportDirDialog = [p = windows.parent](ExportDirDlg &logic) {
            TfmExportDirDlg dialog(logic, p ? p() : nullptr);
            return dialog.exec() == QDialog::Accepted;
        };
    const auto today = [clock = windows.clock] { return core::dateOfDayNumber(clock()); };

    actions.setHandler("acExportAM7",
                       [&ctx, &ui, windows] { runXmlExport(xmlResultsParts(ctx), ui, windows, kExportAM7); });
    actions.setHandler(
        "acExportAM7EoKS", [&ctx, &ui, windows] { runXmlExport(xmlResultsParts(ctx), ui, windows, kExportEoksAM7); },
        [&ctx, &ui, today] { return EndOfKeyStageExportOpen(ctx.years, ctx.settings, ui, kExportEoksAM7, today()); });
    actions.setHandler(
        "acExportCtf", [&ctx, &ui, windows] { runXmlExport(xmlResultsParts(ctx), ui, windows, kExportEoksCtf); },
        [&ctx, &ui, today] { return EndOfKeyStageExportOpen(ctx.years, ctx.settings, ui, kExportEoksCtf, today()); });
}

}  // namespace tarlo::exports
