#pragma once
// The pupil filter of the per-pupil window: the filters the list offers, the items of their
// condition combos and the xBase expression each choice gives. Every value taken from a list
// (a class, a need code, a school number) enters the expression as one quoted literal, so a
// class named 7"B selects exactly its pupils.

#include <string>
#include <string_view>
#include <vector>

#include "core/conversions/NcYears.h"
#include "pupils/PupilFrame.h"

namespace tarlo::pupils {

// The entries of the filter combo, in its order.
enum class PupilFilterKind : int {
    AllPupils = 0,
    KeyStageRange = 1,
    KeyStageEquals = 2,
    NcYearRange = 3,
    NcYearEquals = 4,
    ClassEquals = 5,
    LearningDifficulty = 6,
    OtherNeed = 7,
    PupilPremium = 8,
};
inline constexpr int kPupilFilterCount = 9;

inline bool isRangeFilter(PupilFilterKind kind) {
    return kind == PupilFilterKind::KeyStageRange || kind == PupilFilterKind::NcYearRange;
}

// The filter combo's items: the program's pupil-filter captions less "Custom filter..." (entry
// 1) and its last entry, then the premium-eligibility entry when the year has pupil-premium kinds.
std::vector<std::string> PupilFilterItems(const std::vector<std::string> &filterCaptions, bool premiumTypes,
                                          std::string_view previousYear, std::string_view currentYear);

// The lists the condition combos take their items from.
struct PupilFilterLists {
    std::vector<std::string> keyStages;             // the school's key stages, lowest first
    std::vector<std::string> ncYears;               // the school's NC years, lowest first
    std::vector<std::string> classes;               // the school's classes
    std::vector<std::string> learningDifficulties;  // learning-difficulty codes
    std::vector<std::string> otherNeeds;            // other-need codes
    std::vector<std::string> premiumTypes;          // the year's pupil-premium kinds
};

// The items of the condition combos for a filter (none for "All pupils").
std::vector<std::string> FilterConditionItems(PupilFilterKind kind, const PupilFilterLists &lists);

// One choice of filter: the condition combos' texts, and condition 1's index (the premium kind).
struct PupilFilterChoice {
    PupilFilterKind kind = PupilFilterKind::AllPupils;
    std::string condition1;
    std::string condition2;
    int condition1Index = -1;
};

// The expression selecting the school's pupils that the choice keeps. `schoolNumber` empty
// keeps every school's pupils (an empty literal is a prefix of every key).
std::string BuildPupilFilter(std::string_view schoolNumber, const PupilFilterChoice &choice,
                             const core::NcYearTable &ncYears);

// The query set on the current-year table: only pupils selected for assessment, narrowed by the
// filter expression.
std::string PupilQueryText(std::string_view filterExpression);

// The settings the basic-data frame's read-only rules follow besides the filter.
struct FilterRuleInputs {
    bool pupilDataEditable = false;
    bool misSims = false;  // the school's pupil records come from SIMS .net
    bool runningAsEarlierYear = false;
    bool ncYearXUsed = false;  // year groups outside the NC years are in use
};

// What the filter makes read-only on the basic-data frame: the class combo while the list is
// filtered by class (and while SIMS keeps the classes of the current year, or nothing may be
// edited), the year-group combo while it is filtered by key stage or NC year (and likewise), and
// the pupil-premium box of the kind filtered on.
FilterRules FilterRulesFor(PupilFilterKind kind, int condition1Index, const FilterRuleInputs &inputs);

}  // namespace tarlo::pupils
