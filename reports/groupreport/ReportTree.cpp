/*
 * Builds the choices a group report window offers, and turns some of them back into codes. Nothing
 * is kept between calls: each list is worked out from the arguments and constant tables. A
 * report's name picks the kind of subject tree, and that kind with the name yields the nodes; a
 * target comparison is then read back from its node's position, a subject group from its node's
 * text. The filter and report shape the groupings, and the text of the chosen grouping in turn
 * trims the orderings. Labels and positions therefore act as keys between these functions.
 */
#include "reports/groupreport/ReportTree.h"

#include <algorithm>
#include <array>

namespace tarlo::reports::groupreport {

namespace {

// Indexed by report kind, in step with the label array in `reportTree`; an empty name marks a
// heading. The list must have as many entries as `kReportTreeSize`: a shorter one still compiles
// but leaves null pointers, from which no std::string can be made.
constexpr std::array<const char *, kReportTreeSize> kReportNames = {
    "",                         // 0 heading
    "BasicRep",                 // 1
    "CategoryChangeReport",     // 2
    "",                         // 3 heading
    "ClassList",                // 4 (never shown)
    "DataReport",               // 5
    "TargetProgressReport",     // 6
    "",                         // 7 heading
    "CurrentRankingReport",     // 8
    "95thPercentileReport",     // 9
    "5thPercentileReport",      // 10
    "",                         // 11 heading
    "NegativeMovement",         // 12
    "PositiveMovement",         // 13
    "NegativeTargetThisYear",   // 14
    "PositiveTargetThisYear",   // 15
    "NegativeTargetYearPlus2",  // 16
    "PositiveTargetYearPlus2",  // 17
    "",                         // 18 heading
    "SubjectAverageHistoryGraph",
    "",  // 20 heading
    "MovementReport",
    "TargetReport",
    "",  // 23 heading
    "CohortSummaryPLevelGraph",
    "SummaryGraph",
    "EoksTargetSummary",
};

bool oneOf(std::string_view s, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), s) != names.end();
}

bool oneOf(int k, std::initializer_list<int> kinds) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); }

// The pupil number keeps the keys of namesakes apart. STR pads it to eight places, so that as text
// 42 (six spaces first) still sorts before 117 (five spaces first).
const char *const kNameOrder = "UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))";
const char *const kClassNameOrder = "UPPER(CLASS+SURNAME+FORENAME+STR(PUPIL_ID,8,0))";

}  // namespace

// An empty result means either a heading or a kind outside the table, so a caller cannot tell the
// two apart by the name alone.
std::string reportNameOfKind(int kind) {
    if (kind < 0 || kind >= kReportTreeSize) return {};
    return kReportNames[static_cast<std::size_t>(kind)];
}

// A node's kind is its fixed place in the tables, not its position in the returned list. With both
// sets of targets off, 8 of the 27 kinds drop out and 19 nodes remain; kind 5 then stands at
// position 4 and kind 7 at position 5.
std::vector<ReportNode> reportTree(const ReportTreeInputs &in) {
    const bool targets = in.currentTargetsOn || in.yearAheadTargetsOn;
    const std::string previousYear = (in.effectiveYear - 1).text(), currentYear = in.effectiveYear.text(),
                      nextYear = (in.effectiveYear + 1).text();
    // Labels are made for every kind, even those about to be removed, so that the kind can index
    // this array directly. An entry added or moved here needs the same change in `kReportNames`
    // and in the kind numbers tested below.
    std::array<std::string, kReportTreeSize> text = {
        in.misSims  ? "Basic pupil data (data from SIMS)"
        : in.misCtf ? "Basic pupil data (data from school MIS)"
                    : "Basic pupil data (contextual data)",
        "Basic pupil data report",
        "TARLO needs differ from needs on school MIS",
        targets ? "TARLO results and targets reports" : "TARLO results reports",
        "Data recording and checking sheets",
        targets ? "Results and targets report" : "Results report",
        "Target progress report",
        "TARLO moderation reports",
        "Current ranking report for selected aspect",
        "Current result exceeds 95th percentile report",
        "Current result below 5th percentile report",
        "TARLO data validation reports",
        "Current result below Summer " + previousYear + " result",
        "Current result >3 levels above Summer " + previousYear + " result",
        currentYear + " target below Summer " + previousYear + " result",
        currentYear + " target >3 levels above Summer " + previousYear + " result",
        nextYear + " target below Summer " + currentYear + " target",
        nextYear + " target >3 levels above Summer " + currentYear + " target",
        "TARLO pupil progress graph",
        "TARLO pupil progress graph",
        "TARLO analysis reports",
        "TARLO progress vs expectations report",
        "Target vs actual analysis " + previousYear + "-" + currentYear,
        "TARLO summary reports and graphs",
        "Current averages graph for a cohort",
        "Current outcome analysis graph",
        nextYear + " 'End of Key Stage' target summary report",
    };
    auto removed = [&](int kind) {
        if (kind == 4) return true;
        if (oneOf(kind, {6, 14, 15, 22})) return !in.currentTargetsOn;
        if (oneOf(kind, {16, 17, 26})) return !in.yearAheadTargetsOn;
        return false;
    };
    std::vector<ReportNode> nodes;
    for (int k = 0; k < kReportTreeSize; ++k)
        if (!removed(k)) nodes.push_back({k, text[static_cast<std::size_t>(k)], reportNameOfKind(k)});
    return nodes;
}

// Both names of the target analysis lead to the same tree, so the nodes stay the same when the
// report's name switches between them. An unknown or empty name, such as a heading's, gets no
// tree.
SubjectTreeKind subjectTreeFor(std::string_view reportName) {
    if (reportName == "DataReport") return SubjectTreeKind::Years;
    if (reportName == "TargetProgressReport") return SubjectTreeKind::Comparisons;
    if (reportName == "TargetReport" || reportName == "SubjectTargetReport") return SubjectTreeKind::SubjectGroups;
    if (oneOf(reportName, {"RankingReport", "MovementReport", "CurrentRankingReport", "SummaryGraph",
                           "SubjectAverageHistoryGraph"}))
        return SubjectTreeKind::Aspects;
    return SubjectTreeKind::None;
}

// The tree is a flat list in display order: a node's parent is the nearest earlier node of smaller
// depth, so the order of the pushes is what forms the tree.
std::vector<SubjectNode> subjectTree(SubjectTreeKind kind, std::string_view reportName, const SubjectTreeInputs &in) {
    std::vector<SubjectNode> nodes;
    const std::string y = std::to_string(in.effectiveYear);
    const std::string yPrev = std::to_string(in.effectiveYear - 1);
    const std::string yNext = std::to_string(in.effectiveYear + 1);
    const bool releaseYear = in.effectiveYear == in.systemYear;
    switch (kind) {
    case SubjectTreeKind::None: break;
    case SubjectTreeKind::Years:
        nodes.push_back({releaseYear ? "current values" : "values at Summer " + y});
        // A node's position equals the number of years back. For effective year 2024, which is
        // also the system year, and two history years: "current values", then Summer 2023, then
        // Summer 2022.
        for (int back = 1; back <= in.historyYearCount; ++back)
            nodes.push_back({"values at Summer " + std::to_string(in.effectiveYear - back)});
        break;
    case SubjectTreeKind::Comparisons:
        // Each comparison needs the targets it names, and those from the current result also need
        // the effective year to be the system year. With both sets of targets on there are four
        // nodes in that year and two in any other; with both off the list is empty.
        if (in.currentTargetsOn) {
            nodes.push_back({"Summer " + yPrev + " result to Summer " + y + " target"});
            if (releaseYear) nodes.push_back({"Current result to Summer " + y + " target"});
        }
        if (in.currentTargetsOn && in.yearAheadTargetsOn)
            nodes.push_back({"Summer " + y + " target to Summer " + yNext + " target"});
        if (in.yearAheadTargetsOn && releaseYear) nodes.push_back({"Current result to Summer " + yNext + " target"});
        break;
    case SubjectTreeKind::SubjectGroups:
        nodes.push_back({"Each subject group and overall"});
        for (const char *t : {"Language and Literacy aspects", "Mathematics aspects", "Science aspects",
                              "Art, Citizen, Design, Geog and Hist", "Computing, MFL, Music and PE", "PSHE and RE",
                              "Personal and Social aspects"})
            nodes.push_back({t, 1});
        break;
    case SubjectTreeKind::Aspects: {
        // The ranking reports rank one aspect: the group nodes cannot be chosen for them.
        const bool groups = !(reportName == "CurrentRankingReport" || reportName == "RankingReport");
        auto group = [&](const char *t, int depth) { nodes.push_back({t, depth, groups}); };
        auto aspects = [&](std::initializer_list<const char *> names, int depth) {
            for (const char *n : names) nodes.push_back({n, depth});
        };
        group("Overall average", 0);
        group("Core subjects", 1);
        group("Language and Literacy", 2);
        aspects({"Reading", "Writing", "Speaking", "Listening"}, 3);
        group("Mathematics", 2);
        aspects({"Number", "Using and applying", "Shape, space and measure", "Handling data"}, 3);
        group("Science", 2);
        aspects({"Scientific enquiry", "Life processes and living things", "Materials and their properties",
                 "Physical processes"},
                3);
        group("Foundation subjects", 1);
        aspects({"Art and design", "Citizenship", "Design and technology", "Geography", "History", "Computing",
                 "Modern foreign language", "Music", "Physical education"},
                2);
        // Only a heading for the nodes below it: it cannot be chosen for any report, whereas the
        // other group nodes are barred only for the ranking reports.
        nodes.push_back({"Other subjects", 1, false});
        aspects({"PSHE", "Religious education"}, 2);
        group("Personal and Social Development", 2);
        aspects({"Interacting and working with others", "Independent and organisational skills", "Attention"}, 3);
        break;
    }
    }
    return nodes;
}

// Matches the whole node text exactly, so a label reworded in `subjectTree` must be reworded here
// too, or its code comes back empty.
std::string SubjectGroupCodeOf(std::string_view nodeText) {
    static const std::pair<const char *, const char *> codes[] = {
        {"Each subject group and overall", "ALL"},
        {"Language and Literacy aspects", "LL"},
        {"Mathematics aspects", "MA"},
        {"Science aspects", "SCI"},
        {"Art, Citizen, Design, Geog and Hist", "FOUND1"},
        {"Computing, MFL, Music and PE", "FOUND2"},
        {"PSHE and RE", "OTHER"},
        {"Personal and Social aspects", "PS"},
    };
    for (const auto &[text, code] : codes)
        if (nodeText == text) return code;
    return {};
}

// Position 1 means the current result against this year's target in the release year, but this
// year's target against next year's otherwise. A position outside the table, such as -1 for no
// choice, falls back to last year's result against this year's target.
TargetProgressKind targetProgressKindAt(int position, bool effectiveIsReleaseYear) {
    using K = TargetProgressKind;
    // Both tables repeat the order in which `subjectTree` pushes the comparisons when both sets of
    // targets are on; a change to one order has to be made in the other.
    static const K notRelease[] = {K::LastYearResultToThisYearTarget, K::ThisYearTargetToNextYearTarget};
    static const K release[] = {K::LastYearResultToThisYearTarget, K::CurrentResultToThisYearTarget,
                                K::ThisYearTargetToNextYearTarget, K::CurrentResultToNextYearTarget};
    if (effectiveIsReleaseYear && position >= 0 && position < 4) return release[position];
    if (!effectiveIsReleaseYear && position >= 0 && position < 2) return notRelease[position];
    return K::LastYearResultToThisYearTarget;
}

// "No grouping required" always comes first with an empty expression, so index 0 means no grouping
// whatever the filter. The positions of the others shift with the filter and report, so an index
// kept from an earlier list may point to a different condition.
std::vector<GroupCondition> groupConditions(int filterKind, std::string_view reportName, bool unselectedIncluded,
                                            const std::string &premiumGroupExpression) {
    const int k = filterKind;
    std::vector<GroupCondition> items{{"No grouping required", ""}};
    // The three school groupings narrow with the filter: kinds 3 and 4 lose Key Stage, kind 5
    // keeps only Class, and a kind in none of these lists, such as 1, gets none of them.
    if (oneOf(k, {0, 2, 7, 8, 9})) items.push_back({"Key Stage", "KEY_STAGE"});
    if (oneOf(k, {0, 2, 3, 4, 7, 8, 9})) items.push_back({"NC Year", "NC_YEAR"});
    if (oneOf(k, {0, 2, 3, 4, 5, 7, 8, 9})) items.push_back({"Class", "CLASS"});
    if (k != kFilterLearningDifficulty && !(reportName == "BasicRep" && unselectedIncluded))
        items.push_back({"Degree of learning difficulty", "LEARN_DIFF"});
    if (k != kFilterPupilPremium) items.push_back({"Eligible for pupil premium", premiumGroupExpression});
    if (reportName == "MovementReport") items.push_back({"Gender", "SEX"});
    items.push_back({"SEN status", "SEN_STATUS"});
    items.push_back({"Entitled to free school meals", "FSM"});
    items.push_back({"In LA care", "IN_CARE"});
    items.push_back({"Ethnicity", "ETHNICITY"});
    items.push_back({"First language", "FIRST_LANG"});
    return items;
}

// `groupText` is compared with the labels made by `groupConditions`, so the two must stay worded
// alike. Levels at or above the chosen group are left out: grouped by "NC Year", a DataReport with
// filter kind 2 offers name, class then name, and learning difficulty then name.
std::vector<Ordering> orderings(std::string_view groupText, std::string_view reportName, int filterKind) {
    const bool byClass = groupText == "Class", byNcYear = groupText == "NC Year", byKeyStage = groupText == "Key Stage";
    std::vector<Ordering> items{{"Name", kNameOrder, ""}};
    // The third value names a field that sorts ahead of the key expression. Class needs none, as
    // `kClassNameOrder` already begins with it.
    if (!byClass && !byNcYear && !byKeyStage) items.push_back({"Key Stage, then name", kNameOrder, "KEY_STAGE"});
    if (!byClass && !byNcYear) {
        items.push_back({"NC Year, then name", kNameOrder, "NC_YEAR"});
        items.push_back({"NC Year, then Class, then name", kClassNameOrder, "NC_YEAR"});
    }
    if (!byClass) items.push_back({"Class, then name", kClassNameOrder, ""});
    if (reportName != "BasicRep" && oneOf(filterKind, {0, 2, 3, 4, 5}))
        items.push_back(
            {"Degree of learning difficulty, then name", "LEARN_DIFF+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))", ""});
    return items;
}

// Independent of the subject tree: the percentile reports and the cohort graph use a basis of need
// although `subjectTreeFor` gives them no subjects.
bool usesBasisNeed(std::string_view reportName) {
    // The target analysis is "SubjectTargetReport" while its first subject node is chosen: it
    // compares against expectations all the same.
    return oneOf(reportName,
                 {"95thPercentileReport", "5thPercentileReport", "SubjectAverageHistoryGraph", "MovementReport",
                  "TargetReport", "SubjectTargetReport", "CohortSummaryPLevelGraph", "SummaryGraph"});
}

// "Ignore" closes every list that is not empty, but its index runs from 0 to 2, so it should be
// found by its text or as the last item. With a setting of 0 or less it is the only item.
std::vector<std::string> basisNeedItems(std::string_view reportName, int basisNeedSetting, int filterKind,
                                        std::string_view condition1) {
    if (!usesBasisNeed(reportName)) return {};
    std::vector<std::string> items;
    if (basisNeedSetting > 0) {
        // A chosen learning difficulty takes the place of "Default", while a chosen other need is
        // added after it: the first gives the difficulty and "Ignore", the second "Default", the
        // need and "Ignore". A condition of "None" leaves just "Default" and "Ignore".
        if (filterKind == kFilterLearningDifficulty && condition1 != "None")
            items.push_back(std::string(condition1));
        else
            items.push_back("Default");
        if (filterKind == kFilterOtherNeed && condition1 != "None") items.push_back(std::string(condition1));
    }
    items.push_back("Ignore");
    return items;
}

}  // namespace tarlo::reports::groupreport
