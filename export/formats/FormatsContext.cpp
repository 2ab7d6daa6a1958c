/*
 * Picks out of the application context the parts that each export works with. The two exporter
 * functions use designated initialisers, which must follow the order in which the structs declare
 * their members. The report function starts from the report sources instead and fills its request
 * field by field.
 */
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

CtfExportReportRequest ctfExportReportRequest(const reports::ReportRequestSources &sources) {
    CtfExportReportRequest q;
    q.appTitle = sources.years.fullSystemTitle();
    q.helpLine = sources.settings.SupportHelpLine;
    q.helpTech = sources.settings.SupportHelpTech;
    q.helpOper = sources.settings.SupportHelpOper;
    // The request stores only the addresses of these two lists, so the lookups object must outlive
    // it.
    q.ncYears = &sources.lookups.NcYears;
    q.levels = &sources.lookups.Levels;
    q.footer = reports::footerContextFrom(sources.user, sources.installation, sources.years);
    return q;
}

}  // namespace tarlo::exports
