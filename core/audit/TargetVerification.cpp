/*
 * Runs the target check with the audit trail's own verifier as its writer and passes back the
 * result.
 */
#include "core/audit/TargetVerification.h"

#include "core/audit/AuditTrail.h"
#include "core/pupildata/ContextBinding.h"

namespace tarlo::core {

int CheckUnverifiedTargets(TargetCheckParts parts, ui::UserInterface &ui, AuditTrail &audit, int kind,
                           std::string_view mode) {
    return CheckUnverifiedTargets(parts, ui, kind, mode, audit.targetVerifier());
}

}  // namespace tarlo::core
