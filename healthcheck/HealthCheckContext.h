#pragma once
// The one place the health check takes its parts from the application context: its action and
// the tests hand the check what this returns.

#include "healthcheck/HealthCheck.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::healthcheck {

// The running program's tables and settings, and its target settings as they are now.
HealthCheckParts healthCheckParts(core::AppContext &ctx);

}  // namespace tarlo::healthcheck
