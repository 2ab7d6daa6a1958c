/*
 * Turns a choice in the pupil filter into combo items, an xBase expression and read-only rules.
 * The position of an entry in the filter combo is the numeric value of its PupilFilterKind, and
 * the functions here depend on that match. BuildPupilFilter gives one parenthesised condition,
 * which PupilQueryText can then join to the SELECTED test.
 */
#include "pupils/PupilFilter.h"

#include "core/dbf/expr/Expression.h"

namespace tarlo::pupils {

namespace {

constexpr int kClassWidth = 10;  // CLASS of the year tables

std::string quoted(std::string_view text) { return dbf::expr::quoteLiteral(text); }

}  // namespace

std::vector<std::string> PupilFilterItems(const std::vector<std::string> &filterCaptions, bool premiumTypes,
                                          std::string_view previousYear, std::string_view currentYear) {
    std::vector<std::string> items;
    // Dropping entry 1 and stopping at eight items leaves index 8, PupilPremium, for the entry
    // added below. That holds only if at least nine captions come in; with fewer, the later entry
    // would move up.
    for (std::size_t i = 0; i < filterCaptions.size() && items.size() < kPupilFilterCount - 1; ++i)
        if (i != 1) items.push_back(filterCaptions[i]);
    // Captioned here, so that it names the years in force after an effective-year change.
    if (premiumTypes)
        items.push_back("Pupils eligible in " + std::string(previousYear) + "/" + std::string(currentYear) + " for");
    return items;
}

std::vector<std::string> FilterConditionItems(PupilFilterKind kind, const PupilFilterLists &lists) {
    switch (kind) {
    case PupilFilterKind::AllPupils: return {};
    case PupilFilterKind::KeyStageRange:
    case PupilFilterKind::KeyStageEquals: return lists.keyStages;
    case PupilFilterKind::NcYearRange:
    case PupilFilterKind::NcYearEquals: return lists.ncYears;
    case PupilFilterKind::ClassEquals: return lists.classes;
    case PupilFilterKind::LearningDifficulty: return lists.learningDifficulties;
    case PupilFilterKind::OtherNeed: return lists.otherNeeds;
    case PupilFilterKind::PupilPremium: return lists.premiumTypes;
    }
    return {};
}

std::string BuildPupilFilter(std::string_view schoolNumber, const PupilFilterChoice &choice,
                             const core::NcYearTable &ncYears) {
    // The parenthesis opened here is closed by each case of the switch, directly or through
    // yearRange, so a new case must close it too.
    std::string e = "( QKeyVal(\"SCHOOL_NUM\")=" + quoted(schoolNumber);
    // Both bounds are inclusive and enter as unquoted text. A low bound above the high one gives a
    // condition that no pupil meets.
    auto yearRange = [&](const std::string &low, const std::string &high) {
        return "(YEAR_GRP >=" + low + ").and.(YEAR_GRP <=" + high + ") )";
    };
    const std::string &c1 = choice.condition1;
    switch (choice.kind) {
    case PupilFilterKind::AllPupils: e += " )"; break;
    case PupilFilterKind::KeyStageRange:
        e += " .and." + yearRange(core::KeyStageFirstYearGroup(ncYears, c1),
                                  core::KeyStageLastYearGroup(ncYears, choice.condition2));
        break;
    case PupilFilterKind::KeyStageEquals:
        e += ".and." + yearRange(core::KeyStageFirstYearGroup(ncYears, c1), core::KeyStageLastYearGroup(ncYears, c1));
        break;
    case PupilFilterKind::NcYearRange:
        e += ".and." +
             yearRange(core::NcYearToYearGroup(ncYears, c1), core::NcYearToYearGroup(ncYears, choice.condition2));
        break;
    case PupilFilterKind::NcYearEquals: e += ".and.(YEAR_GRP =" + core::NcYearToYearGroup(ncYears, c1) + ") )"; break;
    case PupilFilterKind::ClassEquals: {
        std::string padded = c1;
        // An index key matches on its leading characters, so the class is filled with blanks to
        // the full field width. Class "7" becomes "7" and nine blanks, which keeps it from also
        // selecting "7B".
        if (padded.size() < kClassWidth) padded.append(kClassWidth - padded.size(), ' ');
        e += ".and.QKeyVal(\"CLASS\")=" + quoted(padded) + " )";
        break;
    }
    case PupilFilterKind::LearningDifficulty: e += ".and.QKeyVal(\"LEARN_DIFF\")=" + quoted(c1) + " )"; break;
    case PupilFilterKind::OtherNeed:
        // The inner parentheses hold the two need columns together; without them the .or. could
        // let in pupils of other schools.
        e += ".and.( ( OTHERNEED1=" + quoted(c1) + " ).or.( OTHERNEED2=" + quoted(c1) + " ) ) )";
        break;
    // The combo index counts from 0 and the columns from 1, so index 0 tests PUPPREM1.
    case PupilFilterKind::PupilPremium: e += ".and.PUPPREM" + std::to_string(choice.condition1Index + 1) + " )"; break;
    }
    return e;
}

std::string PupilQueryText(std::string_view filterExpression) {
    if (filterExpression.empty()) return "SELECTED";
    return "SELECTED.and." + std::string(filterExpression);
}

FilterRules FilterRulesFor(PupilFilterKind kind, int condition1Index, const FilterRuleInputs &inputs) {
    const int k = static_cast<int>(kind);
    FilterRules rules;
    rules.filter = k;
    // SIMS locks the class only for the current year; running as an earlier year lifts that lock,
    // but not the one from the filter or from data that may not be edited.
    rules.classReadOnly = kind == PupilFilterKind::ClassEquals || (inputs.misSims && !inputs.runningAsEarlierYear) ||
                          !inputs.pupilDataEditable;
    // Kinds 1 to 4 are the key stage and NC year filters, so renumbering the enum would break this
    // test. Unlike the class, the year group stays open under SIMS when ncYearXUsed is set.
    rules.yearGroupReadOnly = (k >= 1 && k <= 4) || !inputs.pupilDataEditable ||
                              (!inputs.runningAsEarlierYear && inputs.misSims && !inputs.ncYearXUsed);
    rules.readOnlyPremium = kind == PupilFilterKind::PupilPremium ? condition1Index : -1;
    return rules;
}

}  // namespace tarlo::pupils
