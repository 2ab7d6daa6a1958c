/*
 * Binds the running application's parts to the structs of references that the pupil browser and
 * the expected levels action work on. Since BrowserParts copies no table or list, the result must
 * not outlive the context it was taken from.
 */
#include "pupils/browser/BrowserContext.h"

#include "analysis/ExpectedLevelsContext.h"
#include "core/AppContext.h"

namespace tarlo::pupils {

BrowserParts browserParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .temporary = ctx.dmTemporary,
            .lookupTables = ctx.dmLookup,
            .settingsTables = ctx.dmSettings,
            .dmAudit = ctx.dmAudit,
            .installation = ctx.installation,
            .pupilSelection = ctx.pupilSelection,
            .lookups = ctx.lookups,
            .aspects = ctx.aspects,
            .years = ctx.years,
            .user = ctx.user,
            .settings = ctx.settings,
            .analysis = ctx.analysis,
            .targets = ctx.targets};
}

SetExpectedLevelsParts setExpectedLevelsParts(core::AppContext &ctx) {
    // Filled by position, so the order has to follow the struct: levels, temporary, modules,
    // folders.
    return {analysis::expectedLevelParts(ctx), ctx.dmTemporary, core::dataModuleSet(ctx), ctx.folders};
}

}  // namespace tarlo::pupils
