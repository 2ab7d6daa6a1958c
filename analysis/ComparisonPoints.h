#pragma once
// The two points a progress comparison runs between (start and end), and the year-choice list
// from which the analysis windows set them. The engine, the group summaries, the transition
// matrix and the spread graph all read the same points; the window that owns them hands them on.

#include <string>
#include <vector>

namespace tarlo::core {
struct YearGlobals;
struct TargetFlags;
class TdmPupilData;
class TableComponent;
}  // namespace tarlo::core

namespace tarlo::analysis {

// One point of a comparison. `offset` 0 or less is the result -offset years back (0 the current
// result); 1 the current-year target (prefix + "_T1"); 2 the year-ahead target (prefix + "_T2").
// `slot` names the year table, taMinus(slot): the result's year, or 0 for both kinds of target.
struct ComparisonPoint {
    int offset = 0;
    int slot = 0;
    std::string label;     // the year-choice item the point came from
    std::string keyStage;  // set by windows that choose by key stage ("KS2"); empty otherwise

    // The pupil's year group at this point, from the current-year YEAR_GRP.
    int yearGroup(int currentYearGroup) const {
        return offset <= 0 ? currentYearGroup + offset : offset == 1 ? currentYearGroup : currentYearGroup + 1;
    }
    core::TableComponent &table(const core::TdmPupilData &pupilData) const;
};

struct ComparisonPoints {
    ComparisonPoint start;
    ComparisonPoint end;
};

struct YearChoice {
    std::string text;  // "Summer 2009 (Result)", "Current 2011 (Result)", "Summer 2012 (Target)"
    int offset = 0;
    int slot = 0;
};

// The items of the start and end year lists, the same in every analysis window: one result per
// history year, oldest first, the current result, then the current-year target and the
// year-ahead target when those targets are on.
std::vector<YearChoice> YearChoiceList(const core::YearGlobals &years, const core::TargetFlags &targets);

ComparisonPoint comparisonPointOf(const YearChoice &choice);

}  // namespace tarlo::analysis
