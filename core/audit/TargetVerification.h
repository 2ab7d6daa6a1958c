#pragma once
// The target check before an export with its write connected to the audit: pupils without an
// automatic target of the kind are marked verified under AUD_TargetsVerified, with their
// History rows.

#include <string_view>

#include "core/pupildata/ContextBinding.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AuditTrail;

// As CheckUnverifiedTargets of the conversions, writing through `audit`.
int CheckUnverifiedTargets(TargetCheckParts parts, ui::UserInterface &ui, AuditTrail &audit, int kind,
                           std::string_view mode);

}  // namespace tarlo::core
