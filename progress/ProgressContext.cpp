/*
 * Bundles the context's tables, settings and services into one ProgressParts. Code that writes
 * through the parts, as to the analysis settings, changes the context itself, which must outlive
 * them.
 */
#include "progress/ProgressContext.h"

#include "core/AppContext.h"

namespace tarlo::progress {

ProgressParts progressParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .comparative = ctx.dmComparative,
            .dmAudit = ctx.dmAudit,
            .years = ctx.years,
            .audit = ctx.audit,
            .aspects = ctx.aspects,
            .lookups = ctx.lookups,
            .targets = ctx.targets,
            .analysis = ctx.analysis,
            .user = ctx.user,
            .installation = ctx.installation,
            .folders = ctx.folders};
}

}  // namespace tarlo::progress
