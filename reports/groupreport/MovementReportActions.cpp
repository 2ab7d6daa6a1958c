/*
 * Returns a callable that shows the movement report's options and, once they are accepted, hands
 * them to PrepareMovementReport with the request.
 */
#include "reports/groupreport/MovementReportActions.h"

#include <memory>

#include "analysis/ComparisonPoints.h"
#include "core/AppContext.h"
#include "reports/groupreport/GroupReportContext.h"
#include "reports/groupreport/MovementReport.h"
#include "reports/groupreport/MovementReportDialog.h"
#include "reports/groupreport/TfmMovementReportDialog.h"

namespace tarlo::reports::groupreport {

std::function<Prepared(MovementReportRequest &)> movementReportPreparation(core::AppContext &ctx,
                                                                           ui::UserInterface &ui,
                                                                           std::function<QWidget *()> parent) {
    // One dialog for the program's run; another year list (another effective year) starts it afresh.
    auto dialog = std::make_shared<std::unique_ptr<MovementReportDialog>>();
    // The outer shared_ptr lets copies of the callable share one dialog. The years, targets and ui
    // are held by address, so they must outlive it.
    return [programYears = &ctx.years, targets = &ctx.targets, parts = movementReportParts(ctx), &ui, parent,
            dialog](MovementReportRequest &request) {
        // The list is built again on each run, and its size and texts are compared in order, so a
        // single changed caption discards the earlier choices.
        std::vector<analysis::YearChoice> years = analysis::YearChoiceList(*programYears, *targets);
        bool same = *dialog && (*dialog)->years().size() == years.size();
        for (std::size_t i = 0; same && i < years.size(); ++i) same = (*dialog)->years()[i].text == years[i].text;
        if (!same) *dialog = std::make_unique<MovementReportDialog>(ui, std::move(years));
        // Stopping here leaves the request unfilled, while the dialog object stays for the next
        // run.
        if (!showMovementReportDialog(**dialog, parent ? parent() : nullptr)) return Prepared::stop();
        return PrepareMovementReport(parts, ui, **dialog, request);
    };
}

}  // namespace tarlo::reports::groupreport
