/*
 * Binds the export and submission actions to the code that runs them, and fills in the dialogs,
 * e-mail hand-over and clock that the caller left out. registerExportActions completes its own
 * copy of the windows first, because the handlers then capture copies of it; those copies share
 * one submission object through its shared pointer. The export parts are gathered once and copied
 * into the handlers, while `ui` is held by reference and so must outlive them. Both return exports
 * go through runReturnExport, which builds a new ReturnExport for each run; the Vorn export sets
 * up its exporter in its own handler.
 */
#include "export/returns/ExportActions.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QUrl>

#include "core/AppContext.h"
#include "core/actions/ActionRegistry.h"
#include "core/desktop/WebPage.h"
#include "core/ui/UserInterface.h"
#include "export/common/EmailSubmission.h"
#include "export/common/ReturnSubmission.h"
#include "export/common/TfmExportAnonEmailDlg.h"
#include "export/common/TfmExportAnonEmailWizard.h"
#include "export/common/TfmExportDirDlg.h"
#include "export/common/TfmUnverifiedTargetsDialog.h"
#include "export/returns/ExportContext.h"
#include "export/returns/ReturnActions.h"
#include "export/returns/ReturnExport.h"
#include "export/returns/VornExport.h"

namespace tarlo::exports {

std::shared_ptr<ReturnSubmission> makeReturnSubmission(core::AppContext &ctx, ui::UserInterface &ui,
                                                       core::MailComposer *mail, std::function<QWidget *()> parent) {
    if (!mail) return std::make_shared<NoEmailSubmission>(ui);
    EmailSubmissionServices s;
    s.mail = mail;
    // The callback asks `parent` for the window each time the dialog opens, so it need not exist
    // when the submission is made. An empty function or a null result gives a dialog without a
    // parent.
    s.modeDialog = [parent](AnonEmailDlg &logic) {
        TfmExportAnonEmailDlg dialog(logic, parent ? parent() : nullptr);
        return dialog.exec() == QDialog::Accepted;
    };
    // The wizard callback is stored and runs after this function has returned. It refers to the
    // context's folders and to `ui`, so both must live as long as the submission.
    const core::DataFolders &folders = ctx.folders;
    s.manualWizard = [&folders, &ui, parent](const std::string &archive, const ReturnEmailTexts &texts) {
        AnonEmailWizard logic(texts, archive, [](const std::string &text) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        });
        TfmExportAnonEmailWizard wizard(
            logic, ui,
            [&folders, &ui] {
                // The address is looked up when the user asks for the guidance. An empty site
                // address is passed on empty, so that the path alone never goes out as an address.
                const std::string site = core::webSiteAddress(folders);
                core::OpenWebPage(ui, "Opening the guidance on sending your data return",
                                  site.empty() ? site : site + "/data-returns", [](const std::string &address) {
                                      return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
                                  });
            },
            parent ? parent() : nullptr);
        return wizard.exec() == QDialog::Accepted;
    };
    return std::make_shared<EmailSubmission>(EmailReturnParts{ctx.folders, ctx.installation, ctx.years}, ui,
                                             std::move(s));
}

namespace {

// Fills only what is empty, so a dialog or submission set by the caller stays in place. The
// lambdas copy `parent` and the report function and do not refer to `w`, which is gone once
// registration ends; both must therefore be set before this call.
void fillDialogs(ExportWindows &w, core::AppContext &ctx, ui::UserInterface &ui) {
    if (!w.submission) w.submission = makeReturnSubmission(ctx, ui, w.mail, w.parent);
    if (!w.clock) w.clock = core::localDayNumberNow;
    if (!w.runExportDirDialog)
        w.runExportDirDialog = [p = w.parent](ExportDirDlg &logic) {
            TfmExportDirDlg dialog(logic, p ? p() : nullptr);
            return dialog.exec() == QDialog::Accepted;
        };
    if (!w.runUnverifiedTargetsDialog)
        w.runUnverifiedTargetsDialog = [p = w.parent, report = w.unverifiedTargetsReport](const std::string &intro) {
            TfmUnverifiedTargetsDialog dialog(intro, report, p ? p() : nullptr);
            return dialog.exec() == QDialog::Accepted;
        };
}

// Dereferences `w.submission`, so fillDialogs must have run on these windows. `parts` comes by
// value: the handler keeps its own copy for the next run, and this one is moved into the export.
void runReturnExport(ReturnExportParts parts, ui::UserInterface &ui, const ExportWindows &w, std::string_view mode) {
    ReturnExportServices services;
    services.exportFolderDialog = w.runExportDirDialog;
    services.validate = w.validate;
    services.clock = w.clock;
    services.unverifiedTargetsDialog = w.runUnverifiedTargetsDialog;
    services.configureMainMenus = w.configureMainMenus;
    ReturnExport run(std::move(parts), ui, *w.submission, services);
    run.ExportDbfData(mode);
}

}  // namespace

void registerExportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           ExportWindows windows) {
    // Has to come before the lambdas below, which copy `windows` or its clock as they stand at
    // that moment.
    fillDialogs(windows, ctx, ui);
    // Reads the clock at each call, so a program left running past midnight works with the new
    // date.
    const auto today = [clock = windows.clock] { return core::dateOfDayNumber(clock()); };
    // What the exports work on, built once: references to the program's tables, folders and settings.
    const ReturnActionParts returns = returnActionParts(ctx);
    const ReturnExportParts returnExport = returnExportParts(ctx);
    const ExporterParts exporter = exporterParts(ctx);

    actions.setHandler("acExportForLea", [returns, returnExport, &ui, windows, today] {
        const std::string_view mode = LaExportMode(returns, ui, today());
        runReturnExport(returnExport, ui, windows, mode);
    });
    // The last function passes the current date to AnonymisedExportOpen whenever it is called, so
    // its answer is not fixed at registration.
    actions.setHandler(
        "acExportAnonymisedData",
        [returnExport, &ui, windows] { runReturnExport(returnExport, ui, windows, kExportAnon); },
        [returns, &ui, today] { return AnonymisedExportOpen(returns, ui, today()); });
    actions.setHandler("acSubmitExportForLea", [returns, &ui] { SubmitExportForLea(returns, ui); });
    actions.setHandler("acSubmitExportAnon", [returns, &ui, windows] {
        SubmitAnonExport(returns, ui, *windows.submission, windows.clock ? windows.clock() : core::localDayNumberNow());
    });
    actions.setHandler("acExportToVorn", [exporter, &ui, windows] {
        // Declared first and so destroyed last: the progress display's scope covers the whole run,
        // including the setting up of the exporter.
        ui::ProgressScope shown(ui.progress(),
                                {.caption = kVornExportCaption,
                                 .status = "Exporting anonymised TARLO data for transfer to Vorn Module - please wait"});
        ExporterServices services;
        services.exportFolderDialog = windows.runExportDirDialog;
        services.validate = windows.validate;
        services.clock = windows.clock;
        VornExport run(exporter, ui, services, windows.configureMainMenus);
        run.ExportVornData();
    });
}

}  // namespace tarlo::exports
