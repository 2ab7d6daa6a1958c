/*
 * Supplies the wording that analyses and grouped reports print, and settles which category of need
 * an analysis works with. The notes are copied from a constant table into AnalysisSettings once
 * and read from there by note and need; reading before that gives empty strings. Group headings
 * are worked out afresh for each call from the record at the cursor, the group field and the
 * lookup lists. SetBasisNeed writes its key into the same AnalysisSettings, so the latest choice
 * applies to everything that shares the object.
 */
#include "core/analysis/AnalysisServices.h"

#include "core/AppContext.h"
#include "core/base/Text.h"
#include "core/modules/TableAccess.h"

namespace tarlo::core {

namespace {

struct NotePair {
    AnalysisNote note;
    const char *ignoring;
    const char *specified;
};

// Every AnalysisNote needs a row here, or its two texts stay empty. The order of the rows does not
// matter, since the slot is worked out from the enum value. The last row uses its pair
// differently: level counts first, quartile comparisons second.
constexpr NotePair kNotes[] = {
    {AnalysisNote::AverageAttainment,
     "Comparisons against average attainment values, ignoring category of need, can only be shown if the pupil has a "
     "score and if an average attainment value for the subject exists for pupils of the same NC Year.  Average "
     "attainment values are based on a three year rolling average, 2015-2019.",
     "Comparisons against average attainment values can only be shown if the pupil has a score and if an average "
     "attainment value for the subject exists for pupils of the same NC Year and basis category of need.  Average "
     "attainment values are based on a three year rolling average, 2015-2019."},
    {AnalysisNote::ExpectedProgress,
     "Expected progress values for each subject are based on percentile data for the years 2015-2019, and take "
     "account of the pupil's NC Year and prior attainment level for that year only, ignoring category of need.  "
     "'OOR' indicates prior attainment out of range.",
     "Expected progress values for each subject are based on percentile data for the years 2015-2019 for the "
     "specified category of need, and take account of the pupil's NC Year and prior attainment level for that year.  "
     "'OOR' indicates prior attainment out of range for category of need."},
    {AnalysisNote::ProgressPoints,
     "Progress points represent the track of expected progress over time based on the pupil's starting NC Year and "
     "attainment level only, and are based on the percentile trend lines for the years 2015-2019, ignoring category "
     "of need.",
     "Progress points represent the track of expected progress over time based on the pupil's starting NC Year and "
     "attainment level, and are based on the percentile trend lines for the years 2015-2019 for the specified "
     "category of need."},
    {AnalysisNote::Percentiles,
     "Percentiles data for each subject and NC Year, ignoring category of need, are based on assessment data for the "
     "years 2015-2019.",
     "Percentiles data for each subject, category of need and NC Year are based on assessment data for the years "
     "2015-2019."},
    {AnalysisNote::PercentileDifferences,
     "Differences in percentiles for each subject are based on percentile data for the years 2015-2019, and take "
     "account of the pupil's NC Year and attainment level in both the starting and ending year, ignoring category of "
     "need.",
     "Differences in percentiles for each subject are based on percentile data for the years 2015-2019 for the "
     "specified category of need, and take account of the pupil's NC Year and attainment level in both the starting "
     "and ending year."},
    {AnalysisNote::LevelDifferences,
     "Differences in levels for each subject are derived from expected progress values based on percentile data for "
     "the years 2015-2019, and take account of the pupil's NC Year and attainment level in the starting year, "
     "ignoring category of need.",
     "Differences in levels for each subject are derived from expected progress values based on percentile data for "
     "the years 2015-2019 for the specified category of need, and take account of the pupil's NC Year and attainment "
     "level in the starting year."},
    {AnalysisNote::ValueAddedMedians,
     "Value added medians for each subject are based on percentile data for the years 2015-2019, and take account of "
     "the pupil's NC Year and attainment level in the starting year, ignoring category of need.",
     "Value added medians for each subject are based on percentile data for the years 2015-2019 for the specified "
     "category of need, and take account of the pupil's NC Year and attainment level in the starting year."},
    {AnalysisNote::ProgressionMaterials,
     "Numbers of levels progress are based on whole levels, in accordance with the Progression Materials 2010-11.",
     "Comparisons of progress against quartiles are based on the quartiles published in the Progression Materials "
     "2010-11 for combinations of levels of prior attainment and subject for a specific Key Stage transition."},
};

// The texts lie in pairs, the one ignoring need at the even slot. Percentiles is 3, so its texts
// are at 6 and 7; ProgressionMaterials is 7 and takes 14 and 15, the end of the 16 slots. A new
// note must therefore raise kAnalysisNoteCount too.
std::size_t noteIndex(AnalysisNote note, bool specified) {
    return static_cast<std::size_t>(2 * static_cast<int>(note) + (specified ? 1 : 0));
}

// A logical as the group value holds it (its text form).
bool truthOf(std::string_view text) {
    // The match is exact, so the text must be trimmed already; anything not listed, such as "F" or
    // an empty text, counts as false.
    for (std::string_view yes : {"T", "Y", ".T.", "TRUE", "True", "true", "t", "y"})
        if (text == yes) return true;
    return false;
}

}  // namespace

void SetAnalysisNoteTexts(AnalysisSettings &analysis) {
    for (const NotePair &n : kNotes) {
        analysis.AnalysisNoteTexts[noteIndex(n.note, false)] = n.ignoring;
        analysis.AnalysisNoteTexts[noteIndex(n.note, true)] = n.specified;
    }
}

// The reference points into `analysis`, so it must not outlive that object, and its text changes
// if the notes are set again.
const std::string &AnalysisNoteText(const AnalysisSettings &analysis, AnalysisNote note, bool specifiedNeed) {
    return analysis.AnalysisNoteTexts[noteIndex(note, specifiedNeed)];
}

GroupHeadingParts groupHeadingParts(const AppContext &ctx) { return {ctx.lookups, ctx.dmPupilData}; }

// Tries the known group fields one after another, each with its own wording for a blank value, and
// takes whatever is left for a result field. A new kind of group field must be tested before that
// last part, or it would be read as a subject's result code.
std::string GroupHeadingText(GroupHeadingParts parts, const dbf::Cursor &record, std::string_view field,
                             bool useGroupVal, std::string_view reportName) {
    const std::string f(field);
    // No group field means no grouping, hence no heading.
    if (f.empty()) return {};
    // Grouped data can carry its value in GROUP_VAL as text; otherwise the value comes from the
    // named field. Both helpers are lambdas, so a field is read only in the branch that matches.
    auto text = [&] { return trimmedText(record, useGroupVal ? "GROUP_VAL" : f); };
    auto truth = [&] { return useGroupVal ? truthOf(trimmedText(record, "GROUP_VAL")) : logicalField(record, f); };

    if (f == "KEY_STAGE") {
        const std::string v = text();
        return v.empty() ? "Pupils with no Key Stage value" : "Key Stage " + v;
    }
    if (f == "FSM")
        return truth() ? "Pupils entitled to Free School Meals" : "Pupils not entitled to Free School Meals";
    if (f == "CLASS") {
        const std::string v = text();
        return v.empty() ? "Pupils with no Class value" : "Class " + v;
    }
    if (f == "LEARN_DIFF") {
        const std::string v = text();
        return v.empty() ? "Pupils with no Degree of learning difficulty" : "Degree of learning difficulty " + v;
    }
    // This group is recognised by the text of the premium filter, not by a fixed field name, so it
    // has to be tested before the fallback that reads `f` as a field.
    if (!parts.lookups.PupilPremiumFilterText.empty() && f == parts.lookups.PupilPremiumFilterText) {
        // In GROUP_VAL "A" stands for eligible and any other value for not eligible. Without a
        // group value, the filter expression is compiled and evaluated against the current record
        // on each call.
        const bool eligible = useGroupVal
                                  ? trimmedText(record, "GROUP_VAL") == "A"
                                  : record.evaluate(record.compile(parts.lookups.PupilPremiumFilter)).asLogical();
        return eligible ? "Pupils eligible for pupil premium" : "Pupils not eligible for pupil premium";
    }
    if (f == "SEN_STATUS") {
        const std::string v = text();
        // The stored code is looked up in the list of long names, so the heading shows the name
        // alone; the ethnicity heading below shows code and name.
        return v.empty() ? "Pupils with no SEN Status" : listValue(parts.lookups.SenStatusLongNames, v);
    }
    if (f == "NC_YEAR") {
        const std::string v = text();
        return v.empty() ? "Pupils with no NC Year value" : "NC Year " + v;
    }
    if (f == "IN_CARE") return truth() ? "Pupils in LA care" : "Pupils not in LA care";
    if (f == "ETHNICITY") {
        const std::string v = text();
        return v.empty() ? "Pupils with no ethnicity data"
                         : "Ethnic code " + v + ", " + listValue(parts.lookups.EthnicityCategories, v);
    }
    if (f == "FIRST_LANG") {
        const std::string v = text();
        return v.empty() ? "Pupils with no first language data" : listValue(parts.lookups.LanguageNames, v);
    }

    // A result field of an aspect or subject.
    const std::string subject = SubjectCodeToName(parts.lookups.Subjects, f);
    // The code is read from the result field itself, also when useGroupVal is set; 0 stands for no
    // result.
    const int code = integerField(record, f);
    if (code == 0) return "Pupils with no result for '" + subject + "'";
    if (reportName == "RankingReport") {
        // The ranking report names the level from the table one step back, while the no-result
        // test above used the current record. That table is read at the position it already has,
        // so the caller must have placed it on the same pupil.
        const TableComponent &previous = parts.dmPupilData.taMinus(1);
        // A closed or empty table cannot be read, so the code falls back to 0 and the level name
        // is looked up for that.
        const int previousCode = previous.isOpen() && !previous.isEmpty() ? integerField(previous, f) : 0;
        return "Result for '" + subject + "': " + LevelNameOfCode(parts.lookups.Levels, previousCode);
    }
    if (reportName == "CurrentRankingReport")
        return "Result for '" + subject + "': " + LevelNameOfCode(parts.lookups.Levels, code);
    // Other reports get no heading for a result group, only the no-result text above.
    return {};
}

// Decides in this order: need ignored by setting or choice, then an explicit code, then the
// pupil's own needs. The returned reference is the stored key itself, so the next call changes
// what it shows.
const std::string &SetBasisNeed(AnalysisSettings &analysis, std::string_view choice, const dbf::Cursor &record) {
    std::string key;
    // The setting outranks the choice: with 0, even an explicit need code gives "ANY".
    if (analysis.BasisNeedSetting == 0 || choice == "Ignore") {
        key = "ANY";
    } else if (choice != "Default") {
        // An explicit choice is taken as it is, without checking that such a need code exists.
        key = std::string(choice);
    } else {
        // Stays in force when none of the three fields names a need. The fields are tried in order
        // of precedence: with LEARN_DIFF "None", OTHERNEED1 blank and OTHERNEED2 "XYZ", the first
        // two are passed over and the key becomes "XYZ".
        key = "ANY";
        for (const char *field : {"LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"}) {
            const std::string need = trimmedText(record, field);
            if (!need.empty() && need != "None") {
                key = need;
                break;
            }
        }
    }
    // Short keys are filled up to five characters, so "ANY" is stored with two trailing spaces;
    // code comparing against the key must pad its own value the same way.
    analysis.BasisNeedKey = padRight(key, 5);
    return analysis.BasisNeedKey;
}

}  // namespace tarlo::core
