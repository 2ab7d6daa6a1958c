/*
 * Ties the acCompGraphNew1 action to its window: the handler first has the scope of the analysis
 * chosen, stops if that returns false, and otherwise fills the window's services and shows it. The
 * context and the user interface are captured by reference, so both must outlive the registered
 * handler.
 */
#include "graphs/qt/ComparisonActions.h"

#include <memory>
#include <string>

#include "core/AppContext.h"
#include "core/actions/ActionRegistry.h"
#include "graphs/qt/TfmCompGrphNew1.h"
#include "reports/groupreport/ScopeChooser.h"
#include "reports/groupreport/TfmGetSchoolNum3.h"

namespace tarlo::graphs::qt {

void registerComparisonActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                               ComparisonActionWindows windows) {
    // Shared, because the handler and the callbacks it makes each hold on to the same set of
    // functions.
    auto w = std::make_shared<ComparisonActionWindows>(std::move(windows));
    actions.setHandler("acCompGraphNew1", [&ctx, &ui, w] {
        auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
        if (!reports::groupreport::chooseAnalysisScope(ctx, ui, reports::groupreport::kComparisonScopeCaption,
                                                       reports::groupreport::qtScopeChooser(parent)))
            return;
        ComparisonWindowServices services;
        services.notAvailable = [w](const std::string &what) {
            if (w->notAvailable) w->notAvailable(what);
        };
        if (w->selectPupils) services.selectPupils = [w] { w->selectPupils("SELECTED"); };
        showComparisonWindow(ctx, ui, std::move(services), parent());
    });
}

}  // namespace tarlo::graphs::qt
