#include "healthcheck/HealthCheckContext.h"

#include "core/AppContext.h"
#include "core/pupildata/ContextBinding.h"

namespace tarlo::healthcheck {

HealthCheckParts healthCheckParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .auditTables = ctx.dmAudit,
            .years = ctx.years,
            .installation = ctx.installation,
            .settings = ctx.settings,
            .audit = ctx.audit,
            .targetChecks = core::targetCheckContext(ctx.targets, ctx.aspects, ctx.audit)};
}

}  // namespace tarlo::healthcheck
