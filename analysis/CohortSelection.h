#pragma once
// The pupils an analysis window compares, as its selection boxes chose them: all selected pupils,
// the pupils ticked in the browser, a key stage or NC year (or a range of them), a class, a
// learning difficulty, an other need or a pupil premium type. The comparison and the guidance
// windows hold one, change it from their boxes, and put it on the current-year table before each
// run (applyCohortSelection); the condition and the caption are written here once for both.
//
//   CohortSelection s;
//   s.filter = CohortFilter::LearnDifficulty;
//   s.from = "SLD";
//   s.within = cohortScope(installation).condition;
//   const int pupils = applyCohortSelection(year, s, lookups, installation.SchoolNumber);

#include <optional>
#include <string>

#include "core/dbf/cursor/RecordSet.h"

namespace tarlo::core {
struct LookupLists;
}
namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::analysis {

// The kinds of selection, in the order of the comparison window's full list of captions
// (LookupLists::PupilFilterCaptions).
enum class CohortFilter {
    All = 0,
    Custom,
    KeyStageRange,
    KeyStage,
    NcYearRange,
    NcYear,
    Class,
    LearnDifficulty,
    OtherNeed,
    PupilPremium
};

// The kind behind item `index` of the full list of captions; All when out of the list.
CohortFilter cohortFilterAt(int index);
// A value to choose (key stage, NC year, class, need, pupil premium type) and, for a range, an end.
bool cohortFilterHasValue(CohortFilter filter);
bool cohortFilterIsRange(CohortFilter filter);

struct CohortSelection {
    CohortFilter filter = CohortFilter::All;
    // The chosen value and, for a range, the value it runs to: a key stage ("KS2"), an NC year
    // ("Y05"), a class, a learning difficulty or other need code, a pupil premium type.
    std::string from, to;
    // What the window restricts the pupils to before the selection: the installation's scope,
    // the guidance window's NC year. Empty: nothing.
    std::string within;
    // With Custom: the records of the current-year table ticked in the browser; none (or an empty
    // set) compares all selected pupils.
    std::optional<dbf::RecordSet> custom;
};

// The selection's own test and the pupils selected for assessment, without `within`. Every chosen
// value enters as one quoted literal or a number looked up in the NC year table; a pupil premium
// type not among the lookups' types passes no pupil.
std::string cohortSelectionTest(const CohortSelection &s, const core::LookupLists &lookups,
                                const std::string &schoolNumber);
// The condition on the current-year table: `within`, then the selection's test.
std::string cohortSelectionCondition(const CohortSelection &s, const core::LookupLists &lookups,
                                     const std::string &schoolNumber);

// The caption of the selection in titles and drill-downs: the kind's caption as the window lists
// it, the chosen value ("Null" for none), " to " the range's end, then the scope's caption.
std::string cohortSelectionCaption(const CohortSelection &s, const std::string &kindCaption,
                                   const std::string &scopeCaption);

// Puts the selection on the current-year table: the browser's records for a custom selection
// that holds any, otherwise the rows that pass the condition. Returns the pupils it holds; the
// table is left on its first record.
int applyCohortSelection(dbf::Cursor &year, const CohortSelection &s, const core::LookupLists &lookups,
                         const std::string &schoolNumber);

}  // namespace tarlo::analysis
