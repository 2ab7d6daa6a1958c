/*
 * Decides which pupils the moderation and validation reports list, and words the message for when
 * none qualify. A report kind is looked up in recordTestOfKind, and the test found there is run on
 * one pupil's codes with the scores, percentiles and need lists supplied as services. The
 * testReads functions tell, by the same kind numbers, what data a test needs, so they have to
 * change together with the lookup table. Most tests share anyAspect, which compares two sets of
 * codes aspect by aspect.
 */
#include "reports/groupreport/RecordTests.h"

#include "core/base/Text.h"
#include "reports/defs/CategoryChange.h"

#include <map>

namespace tarlo::reports::groupreport {

namespace {

// True at the first aspect where both codes hold a value and `meets` holds for them.
template <class Meets>
bool anyAspect(const core::PerAspect<int> &later, const core::PerAspect<int> &earlier, Meets meets) {
    for (int i = 0; i < core::kAspectCount; ++i) {
        const int a = later[static_cast<std::size_t>(i)], b = earlier[static_cast<std::size_t>(i)];
        // An aspect with no value on either side proves nothing, so it is passed over and cannot
        // count as a fall to 0.
        if (a <= 0 || b <= 0) continue;
        if (meets(a, b)) return true;
    }
    return false;
}

// Falls are judged on the codes themselves, whereas the rises below are judged on the scores of
// the codes.
bool lower(int later, int earlier) { return later < earlier; }

}  // namespace

bool IsNegativeMovement(const PupilCodes &p, const RecordTestServices &) {
    // Without last year's record the && stops before the optional is read, and the pupil fails the
    // test.
    return p.previous && anyAspect(p.current, *p.previous, lower);
}

bool IsPositiveMovement(const PupilCodes &p, const RecordTestServices &s) {
    // A rise of exactly 3 is enough: with a previous score of 10, a current score of 13 passes and
    // 12 does not.
    return p.previous && anyAspect(p.current, *p.previous,
                                   [&](int cur, int prev) { return s.scoreOfCode(cur) >= s.scoreOfCode(prev) + 3; });
}

bool IsNegativeTargetThisYear(const PupilCodes &p, const RecordTestServices &) {
    return p.previous && anyAspect(p.target1, *p.previous, lower);
}

bool IsPositiveTargetThisYear(const PupilCodes &p, const RecordTestServices &s) {
    return p.previous && anyAspect(p.target1, *p.previous,
                                   [&](int t1, int prev) { return s.scoreOfCode(t1) >= s.scoreOfCode(prev) + 3; });
}

// Both sets are targets held in the pupil's own codes, so this test and the next work without last
// year's record.
bool IsNegativeTargetYearPlus2(const PupilCodes &p, const RecordTestServices &) {
    return anyAspect(p.target2, p.target1, lower);
}

bool IsPositiveTargetYearPlus2(const PupilCodes &p, const RecordTestServices &s) {
    return anyAspect(p.target2, p.target1, [&](int t2, int t1) { return s.scoreOfCode(t2) >= s.scoreOfCode(t1) + 3; });
}

bool IsAbove95thPercentile(const PupilCodes &p, const RecordTestServices &s) {
    for (int i = 0; i < core::kAspectCount; ++i) {
        const std::optional<PercentileRow> row = s.percentile(i);
        if (!row) continue;
        // The comparison is strict, so a score equal to the 95th percentile does not pass. An
        // aspect without a percentile row is skipped.
        if (s.scoreOfCode(p.current[static_cast<std::size_t>(i)]) > row->pct95) return true;
    }
    return false;
}

bool IsBelow5thPercentile(const PupilCodes &p, const RecordTestServices &s) {
    for (int i = 0; i < core::kAspectCount; ++i) {
        const int cur = p.current[static_cast<std::size_t>(i)];
        // A missing result has to be skipped before scoring, or it could be taken for a very low
        // one.
        if (cur <= 0) continue;
        const std::optional<PercentileRow> row = s.percentile(i);
        if (!row) continue;
        if (s.scoreOfCode(cur) < row->pct5) return true;
    }
    return false;
}

bool IsCategoryChanged(const PupilNeeds &n, const std::vector<std::string> &ld, const std::vector<std::string> &other) {
    return needsDifferFromCensus({n.census[0], n.census[1], n.census[2]}, {n.learnDiff, n.otherNeed1, n.otherNeed2}, ld,
                                 other);
}

bool IsCategoryChanged(const PupilCodes &p, const RecordTestServices &s) {
    // An absent code list is read as an empty one. The vector is static and const like the lists,
    // so the choice below binds to it without copying.
    static const std::vector<std::string> none;
    const PupilNeeds &n = p.needs;
    return needsDifferFromCensus({n.census[0], n.census[1], n.census[2]}, {n.learnDiff, n.otherNeed1, n.otherNeed2},
                                 s.learningDifficultyCodes ? *s.learningDifficultyCodes : none,
                                 s.otherNeedCodes ? *s.otherNeedCodes : none);
}

RecordTest recordTestOfKind(int kind) {
    // The RecordTest type of the map picks the IsCategoryChanged overload that takes PupilCodes.
    // Kinds missing from the map give null, which callers must treat as every pupil passing.
    static const std::map<int, RecordTest> tests = {
        {2, IsCategoryChanged},
        {9, IsAbove95thPercentile},      {10, IsBelow5thPercentile},      {12, IsNegativeMovement},
        {13, IsPositiveMovement},        {14, IsNegativeTargetThisYear},  {15, IsPositiveTargetThisYear},
        {16, IsNegativeTargetYearPlus2}, {17, IsPositiveTargetYearPlus2},
    };
    const auto it = tests.find(kind);
    return it == tests.end() ? nullptr : it->second;
}

// Kinds 12 to 15 read the previous results; 16 and 17 compare this year's targets with next year's
// and are left out.
bool testReadsPreviousYear(int kind) { return kind >= 12 && kind <= 15; }

bool testReadsPercentiles(int kind) { return kind == 9 || kind == 10; }

bool testReadsNeeds(int kind) { return kind == 2; }

// The message is chosen by report name, not by kind, so a renamed report would get the empty text.
// The years arrive as previous, current and next: for 2023, 2024 and 2025, NegativeTargetYearPlus2
// speaks of a target for Summer 2025 lower than the one for Summer 2024.
std::string noPupilsPassMessage(const std::string &reportName, const std::string &y1, const std::string &y,
                                const std::string &yp1) {
    const std::string lead = "None of the pupils matching the criteria you have selected have ";
    if (reportName == "NegativeMovement")
        return lead + "a current result for any aspect that is lower than the the corresponding result for Summer " +
               y1;
    if (reportName == "PositiveMovement")
        return lead +
               "a current result for any aspect that is 3 or more outcome levels higher than the corresponding result "
               "for Summer " +
               y1;
    if (reportName == "NegativeTargetThisYear")
        return lead + "a current target for Summer " + y +
               " for any aspect that is lower than the corresponding result for " + "Summer " + y1;
    if (reportName == "PositiveTargetThisYear")
        return lead + "a current target for Summer " + y +
               " for any aspect this is 3 or more ouctome levels higher than " +
               " the corresponding result for Summer " + y1;
    if (reportName == "NegativeTargetYearPlus2")
        return lead + "a current target for Summer " + yp1 +
               " for any aspect that is lower than the corresponding current " + "target for Summer " + y;
    if (reportName == "PositiveTargetYearPlus2")
        return lead + "a current target for Summer " + yp1 +
               " for any aspect that is 3 or more outcome levels higher than " +
               "the corresponding current target for Summer " + y;
    if (reportName == "CategoryChangeReport")
        return lead +
               "TARLO needs that differ from the needs recorded in your school MIS at the time of the most recent "
               "refresh of data in TARLO.";
    if (reportName == "95thPercentileReport")
        return lead +
               "current results that exceed the 95th percentile for the subject for pupils of the same age and basis "
               "category of need.";
    if (reportName == "5thPercentileReport")
        return lead +
               "current results that are below the 5th percentile for the subject for pupils of the same age and basis "
               "category of need.";
    return {};
}

}  // namespace tarlo::reports::groupreport
