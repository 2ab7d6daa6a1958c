/*
 * Gathers, from the one application context, the parts that the exporters and return actions work
 * on. The functions build on each other: returnExportParts takes in exporterParts and
 * returnFileParts, and exporterParts takes in preparationParts, so a change to an inner one
 * reaches the outer ones too.
 */
#include "export/returns/ExportContext.h"

#include "core/AppContext.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::exports {

ExporterParts exporterParts(core::AppContext &ctx) {
    const core::DataModuleSet modules = core::dataModuleSet(ctx);
    // Designated initializers must keep the order in which the struct declares its fields, so a
    // new part goes in at its declared place.
    return {.pupilData = ctx.dmPupilData,
            .years = ctx.years,
            .folders = ctx.folders,
            .settingsTables = ctx.dmSettings,
            .installation = ctx.installation,
            .preparation = preparationParts(ctx),
            .tempFolder = ctx.folders.TempFolder,
            .tablePassword = ctx.tablePassword(),
            .archivePassword = ctx.archivePassword,
            .maintenance = core::tableMaintenanceParts(ctx),
            .modules = modules};
}

PreparationParts preparationParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData, .audit = ctx.audit, .lookups = ctx.lookups, .years = ctx.years};
}

ReturnFileParts returnFileParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .auditTables = ctx.dmAudit,
            .settingsTables = ctx.dmSettings,
            .years = ctx.years,
            .installation = ctx.installation,
            .settings = ctx.settings,
            .audit = ctx.audit,
            .aspects = ctx.aspects,
            .targets = ctx.targets,
            .lookups = ctx.lookups,
            .exportLog = {ctx.dmAudit, ctx.user, ctx.computer, ctx.audit, ctx.years}};
}

// The target checks are filled by position, so their order here must match the declaration.
ReturnExportParts returnExportParts(core::AppContext &ctx) {
    return {.exporter = exporterParts(ctx),
            .files = returnFileParts(ctx),
            .targetChecks = {ctx.targets, ctx.aspects, ctx.audit, ctx.dmPupilData, ctx.dmAudit}};
}

// The export log gets the same five parts in the same order as in returnFileParts; keep the two in
// step.
ReturnActionParts returnActionParts(core::AppContext &ctx) {
    return {.years = ctx.years,
            .settings = ctx.settings,
            .installation = ctx.installation,
            .exportLog = {ctx.dmAudit, ctx.user, ctx.computer, ctx.audit, ctx.years}};
}

}  // namespace tarlo::exports
