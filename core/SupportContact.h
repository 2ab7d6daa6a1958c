#pragma once
// The support provider named when an installation's settings name none.

namespace tarlo::core {

inline constexpr const char *kBuiltInSupportText =
    "For help with TARLO please contact Tarlo Support Services by e-mail at support@tarlo.example or by telephone "
    "on 01632 960 123.";

}  // namespace tarlo::core
