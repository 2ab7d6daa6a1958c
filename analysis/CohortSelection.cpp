/*
 * Translates a pupil selection into a filter expression and a caption, and puts it on the
 * current-year table. The expression grows in layers: the kind's own test, then the SELECTED flag,
 * then the outer restriction in front. applyCohortSelection uses either that expression or the set
 * of ticked records, and clears the other, so one selection does not mix with the last.
 */
#include "analysis/CohortSelection.h"

#include <algorithm>

#include "core/LookupLists.h"
#include "core/base/Text.h"
#include "core/conversions/NcYears.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/expr/Expression.h"

namespace tarlo::analysis {

// PupilPremium is the last kind and marks the upper bound: 9 gives PupilPremium, while 10 and -1
// give All. A kind added after it would need this bound changed.
CohortFilter cohortFilterAt(int index) {
    return index >= 0 && index <= static_cast<int>(CohortFilter::PupilPremium) ? static_cast<CohortFilter>(index)
                                                                                 : CohortFilter::All;
}

bool cohortFilterHasValue(CohortFilter filter) { return filter != CohortFilter::All && filter != CohortFilter::Custom; }

bool cohortFilterIsRange(CohortFilter filter) {
    return filter == CohortFilter::KeyStageRange || filter == CohortFilter::NcYearRange;
}

namespace {

// A key stage or NC year the NC year table does not know has no year group: no pupil passes.
constexpr const char *kNoPupil = ".F.";

// A year group of blanks alone counts as unknown too.
bool known(const std::string &yearGroup) { return !core::trimmed(yearGroup).empty(); }

// The bounds go in unquoted because YEAR_GRP is compared with numbers: "3" and "6" give (
// (YEAR_GRP >=3).and.(YEAR_GRP <=6) ). An unknown bound would leave the expression incomplete, so
// it gives the constant false instead. If low is above high, no pupil passes.
std::string yearGroupRange(const std::string &low, const std::string &high) {
    if (!known(low) || !known(high)) return kNoPupil;
    return "( (YEAR_GRP >=" + low + ").and.(YEAR_GRP <=" + high + ") )";
}

// The selection's own test; empty for all pupils and for the browser's.
std::string ownTest(const CohortSelection &s, const core::LookupLists &lookups, const std::string &schoolNumber) {
    const core::NcYearTable &years = lookups.NcYears;
    auto quoted = [](const std::string &v) { return dbf::expr::quoteLiteral(v); };
    switch (s.filter) {
    case CohortFilter::KeyStageRange:
        // Runs from the first year of the starting key stage to the last year of the ending one,
        // so both stages are covered in full.
        return yearGroupRange(core::KeyStageFirstYearGroup(years, s.from), core::KeyStageLastYearGroup(years, s.to));
    case CohortFilter::KeyStage:
        return yearGroupRange(core::KeyStageFirstYearGroup(years, s.from), core::KeyStageLastYearGroup(years, s.from));
    case CohortFilter::NcYearRange:
        return yearGroupRange(core::NcYearToYearGroup(years, s.from), core::NcYearToYearGroup(years, s.to));
    case CohortFilter::NcYear: {
        const std::string yearGroup = core::NcYearToYearGroup(years, s.from);
        return known(yearGroup) ? "(YEAR_GRP =" + yearGroup + ")" : kNoPupil;
    }
    // The class is padded to ten characters before it is quoted, so "3A" is compared with eight
    // blanks after it.
    case CohortFilter::Class: return "( QKeyVal(\"CLASS\")=" + quoted(core::padRight(s.from, 10)) + " )";
    case CohortFilter::LearnDifficulty: return "( QKeyVal(\"LEARN_DIFF\")=" + quoted(s.from) + " )";
    case CohortFilter::OtherNeed:
        // The outer brackets keep the .or. together when .and.SELECTED is added behind it.
        return "( ( OTHERNEED1=" + quoted(s.from) + " ).or.( OTHERNEED2=" + quoted(s.from) + " ) )";
    case CohortFilter::PupilPremium: {
        // The types are the year table's PUPPREM1..PUPPREM4 in the lookups' order.
        const auto &types = lookups.PupilPremiumTypes;
        const auto it = std::find(types.begin(), types.end(), s.from);
        // Without this check an unknown type would give a field number one past the list, such as
        // PUPPREM5 for four types.
        if (it == types.end()) return kNoPupil;
        // The position counts from 0 and the fields from 1, so the third type tests PUPPREM3.
        return "( QKeyVal(\"SCHOOL_NUM\")=" + quoted(schoolNumber) + ".and.PUPPREM" +
               std::to_string(it - types.begin() + 1) + " )";
    }
    case CohortFilter::All:
    case CohortFilter::Custom: break;
    }
    return {};
}

}  // namespace

std::string cohortSelectionTest(const CohortSelection &s, const core::LookupLists &lookups,
                                const std::string &schoolNumber) {
    const std::string own = ownTest(s, lookups, schoolNumber);
    // An empty own test must not leave a leading .and., so the flag then stands alone.
    return own.empty() ? "SELECTED" : own + ".and.SELECTED";
}

std::string cohortSelectionCondition(const CohortSelection &s, const core::LookupLists &lookups,
                                     const std::string &schoolNumber) {
    const std::string test = cohortSelectionTest(s, lookups, schoolNumber);
    // `within` is joined as it stands, so a condition containing .or. must bring its own brackets.
    return s.within.empty() ? test : s.within + ".and." + test;
}

// A key stage range from "KS1" to "KS2" with the kind caption "Key Stage" and the scope " for all
// schools" gives "Key Stage KS1 to KS2 for all schools". The scope caption brings its own leading
// space.
std::string cohortSelectionCaption(const CohortSelection &s, const std::string &kindCaption,
                                   const std::string &scopeCaption) {
    std::string caption = kindCaption;
    if (cohortFilterHasValue(s.filter)) caption += " " + (s.from.empty() ? std::string("Null") : s.from);
    if (cohortFilterIsRange(s.filter)) caption += " to " + s.to;
    return caption + scopeCaption;
}

int applyCohortSelection(dbf::Cursor &year, const CohortSelection &s, const core::LookupLists &lookups,
                         const std::string &schoolNumber) {
    // Custom without ticked records takes the other branch, where its own test is empty and only
    // `within` and SELECTED apply.
    if (s.filter == CohortFilter::Custom && s.custom && !s.custom->empty()) {
        // With the filter cleared, the ticked records alone decide; neither `within` nor SELECTED
        // is tested for them.
        year.clearFilter();
        year.setSelection(*s.custom);
    } else {
        // Ticked records from an earlier custom run would otherwise still restrict the table along
        // with the new filter.
        year.clearSelection();
        year.setFilter(cohortSelectionCondition(s, lookups, schoolNumber));
    }
    year.first();
    return static_cast<int>(year.count());
}

}  // namespace tarlo::analysis
