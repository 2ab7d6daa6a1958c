#pragma once
// The one place the progress feature takes its parts from the application context: its
// registration and the tests hand the tables, panels and reports what this returns.

#include "progress/ProgressParts.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::progress {

ProgressParts progressParts(core::AppContext &ctx);

}  // namespace tarlo::progress
