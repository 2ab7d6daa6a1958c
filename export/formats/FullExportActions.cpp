/*
 * Registers the handler that opens the Excel export dialog. The references to tables and settings
 * are gathered once at registration and copied into the handler, so what they refer to must
 * outlive the registry entry. Each run then builds new services, a new FullExport and a new dialog
 * on the stack, and blocks in exec until the dialog closes.
 */
#include "export/formats/FullExportActions.h"

#include "core/AppContext.h"
#include "core/base/Year.h"
#include "core/actions/ActionRegistry.h"
#include "core/audit/TargetVerification.h"
#include "core/pupildata/ContextBinding.h"
#include "core/ui/UserInterface.h"
#include "export/formats/FormatsContext.h"
#include "export/formats/FullExport.h"
#include "export/formats/TfmFullExport.h"
#include "reports/defs/ReportsContext.h"
#include "reports/qt/UnverifiedTargetReportForm.h"

namespace tarlo::exports {

void registerFullExportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                               FullExportWindows windows) {
    // What the export works on, built once: references to the program's tables, folders and settings.
    const FullExportParts parts = fullExportParts(ctx);
    const core::TargetCheckParts targetChecks = core::targetCheckParts(ctx);
    const reports::ReportRequestSources sources = reports::reportRequestSources(ctx);
    actions.setHandler("acExportHistoricData", [parts, targetChecks, sources, &ui, w = std::move(windows)] {
        QWidget *parent = w.parent ? w.parent() : nullptr;
        FullExportServices services;
        services.validate = w.validate;
        // The audit trail is asked for at each check, not at registration, since it may be absent
        // at one time and present at another. Capturing targetChecks by reference works because
        // the handler's closure outlives this modal run.
        services.checkUnverifiedTargets = [&targetChecks, &ui, audit = w.auditTrail](int kind) {
            core::AuditTrail *trail = audit ? audit() : nullptr;
            return trail ? core::CheckUnverifiedTargets(targetChecks, ui, *trail, kind, "ExportFull")
                         : core::CheckUnverifiedTargets(targetChecks, ui, kind, "ExportFull");
        };
        services.previewUnverifiedTargets = [&parts, &sources, &ui, parent](int kind, core::Year year) {
            reports::previewUnverifiedTargetReport(parts.pupilData.taMinus0,
                                                   reports::unverifiedTargetReportRequest(sources, year), kind,
                                                   parts.savedReportsFolder, ui, parent);
        };
        // Declared before the dialog, so it is destroyed after the dialog that works on it.
        FullExport logic(parts, ui, std::move(services));
        TfmFullExport dialog(logic, parent);
        dialog.exec();
    });
}

}  // namespace tarlo::exports
