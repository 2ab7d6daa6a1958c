#pragma once
// The comparison window's run: when a choice, the thresholds or a closed drill-down ask for the
// graph again, the window runs the cohort analysis of the options it holds and hands the query and
// the result to the logic to be described. Without Qt, so that the tests and the benchmarks do
// what the window does.

#include <string>

#include "analysis/CohortAnalysis.h"
#include "analysis/ComparisonOptions.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/CompGrphNew1.h"

namespace tarlo::graphs {

// The analysis of the options' query, described by the logic.
inline void runComparisonAnalysis(CompGrphNew1 &logic, ui::UserInterface &ui,
                                  const analysis::ComparisonOptions &options) {
    const analysis::CohortQuery query = options.query();
    // The engine itself tells the user of reference data it could not use.
    logic.describe(options, query, analysis::runCohortAnalysis(logic.parts(), ui, query));
}

// The graph again when `wanted`: run and described when every choice is made, cleared (and what
// is missing told) otherwise.
inline void drawComparison(CompGrphNew1 &logic, ui::UserInterface &ui, const analysis::ComparisonOptions &options,
                           bool wanted = true) {
    if (wanted && logic.readyToDraw(options)) runComparisonAnalysis(logic, ui, options);
}

// A point the user chose in the "from" (`startBox`) or "to" box, item `index`: checked; when the
// points stand, the caution on a current result told, then the graph again.
inline void pointChosenByUser(CompGrphNew1 &logic, ui::UserInterface &ui, const analysis::ComparisonOptions &options,
                              bool startBox, int index) {
    if (!logic.pointChosen(options, startBox)) return;
    const std::string caution = options.currentPointCaution(startBox, index);
    if (!caution.empty()) ui.inform(ui::MessageKind::Warning, caution, CompGrphNew1::helpContext());
    drawComparison(logic, ui, options);
}

}  // namespace tarlo::graphs
