/*
 * Connects the results-file exports and their preview report to the program.
 * registerXmlExportActions fills in missing window callbacks, then gives the registry one handler
 * per action; each handler builds a fresh XmlResultsExport through runXmlExport.
 * registerCtfExportReport gives the dispatcher a factory for the report form. The references the
 * lambdas hold to the context's tables, folders and settings must stay valid as long as the
 * handlers do.
 */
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

// parts comes by value because the constructor moves from it, which leaves the copy held by the
// action handler intact for the next run.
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
    // Taken once at registration and kept by value in the factory, while the year table, lookups,
    // folders and ui are held by reference.
    const reports::ReportRequestSources sources = reports::reportRequestSources(ctx);
    core::TableComponent &year = ctx.dmPupilData.taMinus0;
    core::TdmLookup &lookupTables = ctx.dmLookup;
    const core::DataFolders &folders = ctx.folders;
    dispatcher.registerForm<reports::CtfExportReportRequest>(
        "TfmCtfExportReport",
        [sources, &year, &lookupTables, &folders, &ui,
         parent](const reports::CtfExportReportRequest &) -> std::unique_ptr<reports::ReportForm> {
            // The tables are built anew for each request, so a later preview reads the lookups as
            // they then stand.
            auto tables = std::make_shared<const EoksTables>(readEoksSource(lookupTables), sources.years.EffectiveYear,
                                                             sources.lookups.Levels);
            auto form = std::make_shared<TfmCtfExportReport>(ctfExportReportRequest(sources), tables, year);
            return reports::previewedReportForm(ui, folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                std::move(form));
        });
}

void registerXmlExportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                              XmlExportWindows windows) {
    if (!windows.clock) windows.clock = core::localDayNumberNow;
    // The default captures only a copy of parent, since the function is itself stored in windows.
    if (!windows.runExportDirDialog)
        windows.runExportDirDialog = [p = windows.parent](ExportDirDlg &logic) {
            TfmExportDirDlg dialog(logic, p ? p() : nullptr);
            return dialog.exec() == QDialog::Accepted;
        };
    // Reads the clock when called, so a program left open overnight tests the export date against
    // the new day.
    const auto today = [clock = windows.clock] { return core::dateOfDayNumber(clock()); };

    // What the exports work on, built once: references to the program's tables, folders and settings.
    const XmlResultsParts results = xmlResultsParts(ctx);
    const core::YearGlobals &years = ctx.years;
    const core::SettingsGlobals &settings = ctx.settings;

    // This action has no opening check; the two below pass EndOfKeyStageExportOpen as a third
    // argument.
    actions.setHandler("acExportAM7", [results, &ui, windows] { runXmlExport(results, ui, windows, kExportAM7); });
    actions.setHandler(
        "acExportAM7EoKS", [results, &ui, windows] { runXmlExport(results, ui, windows, kExportEoksAM7); },
        [&years, &settings, &ui, today] {
            return EndOfKeyStageExportOpen(years, settings, ui, kExportEoksAM7, today());
        });
    actions.setHandler(
        "acExportCtf", [results, &ui, windows] { runXmlExport(results, ui, windows, kExportEoksCtf); },
        [&years, &settings, &ui, today] {
            return EndOfKeyStageExportOpen(years, settings, ui, kExportEoksCtf, today());
        });
}

}  // namespace tarlo::exports
