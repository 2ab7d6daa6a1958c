#pragma once
// The graph windows' short name for turning the logic's UTF-8 texts into Qt's.

#include <QString>

#include <string_view>

#include "platform/qt/QtText.h"

namespace tarlo::graphs::qt {

inline QString q(std::string_view s) { return ::tarlo::qt::toQString(s); }

}  // namespace tarlo::graphs::qt
