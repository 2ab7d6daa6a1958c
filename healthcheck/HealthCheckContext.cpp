/*
 * Binds the check's inputs to the application context's own members; they are references, so the
 * context must outlive the returned parts.
 */
#include "healthcheck/HealthCheckContext.h"

#include "core/AppContext.h"

namespace tarlo::healthcheck {

HealthCheckParts healthCheckParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .auditTables = ctx.dmAudit,
            .years = ctx.years,
            .installation = ctx.installation,
            .settings = ctx.settings,
            .audit = ctx.audit,
            .targets = ctx.targets,
            .aspects = ctx.aspects};
}

}  // namespace tarlo::healthcheck
