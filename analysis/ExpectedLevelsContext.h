#pragma once
// The one place expected-level generation takes its parts from the application context: the
// browser's actions, the tests and the benchmarks hand the generation what this returns.

#include "analysis/ExpectedLevels.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::analysis {

ExpectedLevelParts expectedLevelParts(core::AppContext &ctx);

}  // namespace tarlo::analysis
