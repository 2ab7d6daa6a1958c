#pragma once
// The audit methods as the context holds them: METHOD_ID is the position of a method's name in
// AuditMethodList, and each flag list is in the same order.

#include <string_view>
#include <vector>

namespace tarlo::core {

class AppContext;
struct AuditGlobals;

// -1 when the list lacks the name.
int auditMethodId(const AuditGlobals &globals, std::string_view name);
// A method's flag; false for a METHOD_ID the list does not have.
bool methodFlag(const std::vector<bool> &flags, int methodId);

// Sets CurrentAuditMethod for its lifetime and restores the one before, also when an error
// ends the work early.
class AuditMethodScope {
public:
    AuditMethodScope(AuditGlobals &globals, int methodId);
    ~AuditMethodScope();
    AuditMethodScope(const AuditMethodScope &) = delete;
    AuditMethodScope &operator=(const AuditMethodScope &) = delete;

private:
    AuditGlobals &globals_;
    int previous_;
};

}  // namespace tarlo::core
