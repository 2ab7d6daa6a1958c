#pragma once
// The one place the analyses take their parts out of the application context: the comparison
// windows' registration, the reports that run the engine, the tests and the benchmarks hand the
// analyses what these return. The narrower parts of a comparison are taken from its CompDataParts,
// so that a window holding those builds the rest from them.

#include "analysis/CompData.h"
#include "analysis/CompResults.h"
#include "analysis/CurrentYearSummaries.h"
#include "analysis/ThresholdDlg.h"
#include "analysis/ValueAdded.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::analysis {

CompDataParts compDataParts(core::AppContext &ctx);
SummaryParts summaryParts(core::AppContext &ctx);

CompResultsParts compResultsParts(const CompDataParts &parts);
ThresholdParts thresholdParts(const CompDataParts &parts);
ValueAddedParts valueAddedParts(const CompDataParts &parts);

}  // namespace tarlo::analysis
