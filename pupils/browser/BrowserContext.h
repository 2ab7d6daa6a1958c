#pragma once
// The one place the pupil browser, the basic data dialog and the generation of expected levels
// take their parts from the application context: the browser's actions, the tests and the benchmarks hand the logic what this returns.

#include "pupils/browser/BrowserParts.h"
#include "pupils/browser/SetExpectedLevels.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::pupils {

BrowserParts browserParts(core::AppContext &ctx);
SetExpectedLevelsParts setExpectedLevelsParts(core::AppContext &ctx);

}  // namespace tarlo::pupils
