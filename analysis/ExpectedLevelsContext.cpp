/*
 * Binds every part to the context's own object by reference, so the context must outlive the
 * parts, and whatever the generation writes through them changes the application's own state.
 */
#include "analysis/ExpectedLevelsContext.h"

#include "core/AppContext.h"

namespace tarlo::analysis {

ExpectedLevelParts expectedLevelParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .dmAudit = ctx.dmAudit,
            .comparative = ctx.dmComparative,
            .settingsTables = ctx.dmSettings,
            .targets = ctx.targets,
            .analysis = ctx.analysis,
            .years = ctx.years,
            .audit = ctx.audit,
            .user = ctx.user,
            .installation = ctx.installation,
            .lookups = ctx.lookups,
            .aspects = ctx.aspects};
}

}  // namespace tarlo::analysis
