/*
 * Finds audit methods by list position, reads their flags and switches the current method for a
 * scope. The -1 of a failed search can go straight to methodFlag, which answers false.
 */
#include "core/pupildata/AuditMethods.h"

#include <algorithm>

#include "core/GlobalVariables.h"

namespace tarlo::core {

int auditMethodId(const AuditGlobals &globals, std::string_view name) {
    const auto &list = globals.AuditMethodList;
    const auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool methodFlag(const std::vector<bool> &flags, int methodId) {
    // The bounds are tested before the element is read: with three flags, ids -1 and 3 both give
    // false.
    return methodId >= 0 && static_cast<std::size_t>(methodId) < flags.size() &&
           flags[static_cast<std::size_t>(methodId)];
}

// previous_ is saved before the body overwrites the global, so nested scopes unwind to the outer
// method.
AuditMethodScope::AuditMethodScope(AuditGlobals &globals, int methodId)
    : globals_(globals), previous_(globals.CurrentAuditMethod) {
    globals_.CurrentAuditMethod = methodId;
}

AuditMethodScope::~AuditMethodScope() { globals_.CurrentAuditMethod = previous_; }

}  // namespace tarlo::core
