/*
 * Registers the health check's handler, which turns the window callbacks into services and runs
 * the check.
 */
#include "healthcheck/HealthCheckActions.h"

#include "core/actions/ActionRegistry.h"
#include "healthcheck/HealthCheckContext.h"
#include "healthcheck/TfmHealthCheck.h"

namespace tarlo::healthcheck {

void registerHealthCheckActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                HealthCheckWindows windows) {
    const HealthCheckParts parts = healthCheckParts(ctx);
    // The handler owns its copy of the callbacks, but `parts` holds references and `ui` is
    // captured by reference, so both the context and `ui` must outlive it.
    actions.setHandler("acTarloHealthCheck", [parts, &ui, w = std::move(windows)] {
        HealthCheckServices services;
        services.validate = w.validate;
        services.clock = w.clock;
        services.show = w.show ? w.show : [&w](const HealthCheckResults &results) {
            TfmHealthCheck dialog(results, w.unverifiedTargetsReport, w.parent ? w.parent() : nullptr);
            dialog.exec();
        };
        RunHealthCheck(parts, ui, services);
    });
}

}  // namespace tarlo::healthcheck
