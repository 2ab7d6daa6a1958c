/*
 * Binds the logs' parts to the program's context, which must outlive them.
 */
#include "core/audit/AuditLogParts.h"

#include "core/AppContext.h"

namespace tarlo::core {

AuditLogParts auditLogParts(AppContext &ctx) { return {ctx.dmAudit, ctx.user, ctx.computer, ctx.audit, ctx.years}; }

}  // namespace tarlo::core
