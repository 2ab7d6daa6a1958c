#pragma once
// `acTarloHealthCheck` given to the action registry; its exclusive frame (ask, lock, reindex and
// integrity check, then closing every module and unlocking) is declared with the standard actions.

#include <functional>
#include <string_view>

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}

namespace tarlo::healthcheck {

struct HealthCheckResults;

struct HealthCheckWindows {
    std::function<QWidget *()> parent;
    // ValidatePupilData over the current-year table in a mode.
    std::function<bool(std::string_view mode)> validate;
    // The unverified-targets report (RunNamedReport "UnverifiedTargets", preview).
    std::function<void()> unverifiedTargetsReport;
    std::function<double()> clock;
    // Shows the dialog; tests replace it. Empty: TfmHealthCheck, modal.
    std::function<void(const HealthCheckResults &)> show;
};

void registerHealthCheckActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                HealthCheckWindows windows);

}  // namespace tarlo::healthcheck
