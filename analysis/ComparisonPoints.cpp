#include "analysis/ComparisonPoints.h"

#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"

namespace tarlo::analysis {

core::TableComponent &ComparisonPoint::table(const core::TdmPupilData &pupilData) const {
    return pupilData.taMinus(slot);
}

std::vector<YearChoice> YearChoiceList(const core::YearGlobals &years, const core::TargetFlags &targets) {
    const int history = years.HistoryYearCount;
    const int current = years.EffectiveYear;
    std::vector<YearChoice> out;
    for (int k = history; k >= 1; --k)
        out.push_back({"Summer " + std::to_string(current - k) + " (Result)", -k, k});
    // Running as an earlier year, its result is that summer's, not the current one.
    const bool installedYear = years.EffectiveYear == years.SystemYear;
    out.push_back({(installedYear ? "Current " : "Summer ") + std::to_string(current) + " (Result)", 0, 0});
    if (targets.CurrentTargetsOn) out.push_back({"Summer " + std::to_string(current) + " (Target)", 1, 0});
    // The year-ahead item is always offset 2, whether or not the current-year item stands before it.
    if (targets.YearAheadTargetsOn) out.push_back({"Summer " + std::to_string(current + 1) + " (Target)", 2, 0});
    return out;
}

ComparisonPoint comparisonPointOf(const YearChoice &choice) {
    ComparisonPoint p;
    p.offset = choice.offset;
    p.slot = choice.slot;
    p.label = choice.text;
    return p;
}

}  // namespace tarlo::analysis
