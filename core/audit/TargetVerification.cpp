#include "core/audit/TargetVerification.h"

#include "core/audit/AuditTrail.h"
#include "core/pupildata/ContextBinding.h"

namespace tarlo::core {

int CheckUnverifiedTargets(AppContext &ctx, ui::UserInterface &ui, AuditTrail &audit, int kind, std::string_view mode) {
    return CheckUnverifiedTargets(ctx, ui, kind, mode, audit.targetVerifier());
}

}  // namespace tarlo::core
