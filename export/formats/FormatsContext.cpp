#include "export/formats/FormatsContext.h"

#include "core/AppContext.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::exports {

FullExportParts fullExportParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .auditTables = ctx.dmAudit,
            .years = ctx.years,
            .lookups = ctx.lookups,
            .audit = ctx.audit,
            .targets = ctx.targets,
            .savedReportsFolder = ctx.folders.SavedReportsFolder,
            .preparation = preparationParts(ctx),
            .modules = core::dataModuleSet(ctx)};
}

XmlResultsParts xmlResultsParts(core::AppContext &ctx) {
    return {.exporter = exporterParts(ctx),
            .lookupTables = ctx.dmLookup,
            .settingsTables = ctx.dmSettings,
            .lookups = ctx.lookups,
            .aspectFields = ctx.aspects.AspectResultFields,
            .settings = ctx.settings};
}

CtfExportReportRequest ctfExportReportRequest(const core::AppContext &ctx) {
    CtfExportReportRequest q;
    q.appTitle = ctx.years.fullSystemTitle();
    q.helpLine = ctx.settings.SupportHelpLine;
    q.helpTech = ctx.settings.SupportHelpTech;
    q.helpOper = ctx.settings.SupportHelpOper;
    q.ncYears = &ctx.lookups.NcYears;
    q.levels = &ctx.lookups.Levels;
    q.footer = reports::footerContextFrom(ctx.user, ctx.installation, ctx.years);
    return q;
}

}  // namespace tarlo::exports
