#pragma once
// The key stage transition window's run: when a choice, the thresholds or a closed drill-down ask
// for the charts again, the window runs the progress engine and the group summaries with the
// options it holds and hands the query and the result to the logic to be described. Without Qt,
// so that the tests and the benchmarks do what the window does.

#include "analysis/CohortAnalysis.h"
#include "analysis/GuidanceOptions.h"
#include "graphs/kinds/ProgressionGuidance.h"

namespace tarlo::graphs {

inline void runGuidanceAnalysis(ProgressionGuidance &logic, ui::UserInterface &ui,
                                const analysis::GuidanceOptions &options) {
    const analysis::CohortQuery query = options.query();
    // The engine itself tells the user of reference data it could not use.
    logic.describe(query, analysis::runCohortAnalysis(logic.parts(), ui, query));
}

}  // namespace tarlo::graphs
