#pragma once
// What the import and export logs read and stamp their rows with.

namespace tarlo::core {

class AppContext;
class TdmAudit;
struct AuditGlobals;
struct ComputerGlobals;
struct CurrentUser;
struct YearGlobals;

// The audit module's log tables, who writes (user, computer, the audit method in force) and the
// years an import is logged for.
struct AuditLogParts {
    AuditLogParts(TdmAudit &dmAudit, const CurrentUser &user, const ComputerGlobals &computer,
                  const AuditGlobals &audit, const YearGlobals &years)
        : dmAudit(dmAudit), user(user), computer(computer), audit(audit), years(years) {}

    TdmAudit &dmAudit;
    const CurrentUser &user;
    const ComputerGlobals &computer;
    const AuditGlobals &audit;
    const YearGlobals &years;
};
// The logs' parts of a program's context.
AuditLogParts auditLogParts(AppContext &ctx);

}  // namespace tarlo::core
