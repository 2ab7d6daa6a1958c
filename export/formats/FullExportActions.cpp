#include "export/formats/FullExportActions.h"

#include "core/AppContext.h"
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
    actions.setHandler("acExportHistoricData", [&ctx, &ui, w = std::move(windows)] {
        QWidget *parent = w.parent ? w.parent() : nullptr;
        FullExportServices services;
        services.validate = w.validate;
        services.checkUnverifiedTargets = [&ctx, &ui, audit = w.auditTrail](int kind) {
            core::AuditTrail *trail = audit ? audit() : nullptr;
            return trail ? core::CheckUnverifiedTargets(core::targetCheckParts(ctx), ui, *trail, kind, "ExportFull")
                         : core::CheckUnverifiedTargets(core::targetCheckParts(ctx), ui, kind, "ExportFull");
        };
        services.previewUnverifiedTargets = [&ctx, &ui, parent](int kind, const std::string &year) {
            reports::previewUnverifiedTargetReport(ctx.dmPupilData.taMinus0,
                                                   reports::unverifiedTargetReportRequest(ctx, year), kind,
                                                   ctx.folders.SavedReportsFolder, ui, parent);
        };
        FullExport logic(fullExportParts(ctx), ui, std::move(services));
        TfmFullExport dialog(logic, parent);
        dialog.exec();
    });
}

}  // namespace tarlo::exports
