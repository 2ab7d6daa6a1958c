/*
 * Picks tables, lists, folders and settings out of the AppContext into the aggregates that the
 * imports, wizards and source dialogs take; mappingWizardParts builds on assessmentParts, and
 * externalSourceParts adds two functions that reload lists.
 */
#include "import/assessment/AssessmentContext.h"

#include "core/AppContext.h"
#include "core/lookups/ListLoaders.h"
#include "core/lookups/LookupListBuilder.h"

namespace tarlo::imports::assessment {

AssessmentParts assessmentParts(core::AppContext &ctx) {
    return {.tables = {.pupilData = ctx.dmPupilData,
                       .years = ctx.years,
                       .lookups = ctx.lookups,
                       .aspectFields = ctx.aspects.AspectResultFields,
                       .yearTables = {ctx.dmPupilData, ctx.years, ctx.audit}},
            .imports = ctx.dmImport,
            .audit = ctx.audit,
            .importFolder = ctx.folders.ImportFolder,
            .tempFolder = ctx.folders.TempFolder,
            .modules = core::dataModuleSet(ctx),
            .importLog = {ctx.dmAudit, ctx.user, ctx.computer, ctx.audit, ctx.years}};
}

ExternalSourceParts externalSourceParts(core::AppContext &ctx) {
    // Copied into both reload functions below, because they are called after this function has
    // returned and its local is gone.
    const core::ListLoaderParts lists(ctx.dmPupilData, ctx.dmLookup, ctx.dmSettings, ctx.installation, ctx.settings,
                                      ctx.lookups, ctx.aspects);
    return {.settings = ctx.dmSettings,
            .lookups = ctx.lookups,
            .aspectFields = ctx.aspects.AspectResultFields,
            .definitiveSource = ctx.settings.DefinitiveSourceName,
            .reloadLinkedLists = [lists] { core::LoadExternalSourceFields(lists); },
            .reloadAspectFlags = [lists] { core::LoadExternalSourceAspectFlags(lists); }};
}

// The staging module is passed twice, inside assessment and as imports. Both must name the same
// ctx.dmImport, or the wizard would stage in one module and import from another.
MappingWizardParts mappingWizardParts(core::AppContext &ctx) {
    return {.assessment = assessmentParts(ctx),
            .imports = ctx.dmImport,
            .levels = ctx.dmLookup.taPData,
            .counter = ctx.dmSettings.taCounter};
}

}  // namespace tarlo::imports::assessment
