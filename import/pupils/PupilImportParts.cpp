/*
 * Gathers references into the application context into one struct for the pupil imports. Apart
 * from `modules`, which is built once and used for both the struct and the lock, the members
 * mostly alias the context, so it must outlive the result.
 */
#include "import/pupils/PupilImportParts.h"

#include "core/AppContext.h"

namespace tarlo::imports::pupils {

PupilImportParts pupilImportParts(core::AppContext &ctx) {
    const core::DataModuleSet modules = core::dataModuleSet(ctx);
    // Designated initialisers have to follow the order in which PupilImportParts declares its
    // members, so a new member goes in the same place in both.
    return {.dmImport = ctx.dmImport,
            .dmPupilData = ctx.dmPupilData,
            .dmSettings = ctx.dmSettings,
            .dmAudit = ctx.dmAudit,
            .folders = ctx.folders,
            .installation = ctx.installation,
            .years = ctx.years,
            .audit = ctx.audit,
            .settings = ctx.settings,
            .lookups = ctx.lookups,
            .aspects = ctx.aspects,
            .archivePassword = ctx.archivePassword,
            .modules = modules,
            .auditLog = {ctx.dmAudit, ctx.user, ctx.computer, ctx.audit, ctx.years},
            .maintenance = core::tableMaintenanceParts(ctx),
            .exclusiveUse = {{ctx.folders, ctx.flags, ctx.user, ctx.computer, ctx.dmLck}, modules},
            .listLoaders = {ctx.dmPupilData, ctx.dmLookup, ctx.dmSettings, ctx.installation, ctx.settings, ctx.lookups,
                            ctx.aspects}};
}

}  // namespace tarlo::imports::pupils
