#pragma once
// The record tests of the moderation and data-validation reports: which pupils a group report
// lists. Each test is a pure function of one pupil's level codes (this year's results and
// targets, last year's results) and, for the percentile reports, the percentile rows of the
// pupil's age and basis of need. A test runs over the 26 aspects in order and accepts the pupil
// at the first aspect that meets its condition.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"

namespace tarlo::reports::groupreport {

struct PercentileRow {
    double pct5 = 0;
    double pct95 = 0;
};

// A pupil's categories of need: the census's (PLASCNEED1-3) and those the analyses use.
struct PupilNeeds {
    std::string census[3];
    std::string learnDiff, otherNeed1, otherNeed2;
};

// One pupil as the tests see it. Codes of 0 or less mean no value.
struct PupilCodes {
    core::PerAspect<int> current{};                // this year's results
    core::PerAspect<int> target1{};                // this year's targets (_T1)
    core::PerAspect<int> target2{};                // next year's targets (_T2)
    std::optional<core::PerAspect<int>> previous;  // last year's results; none without a record
    PupilNeeds needs;                               // read for the category-change test only
};

struct RecordTestServices {
    std::function<double(int code)> scoreOfCode;
    // The percentile row of an aspect for the pupil's basis of need and year group; none when
    // there is no such row.
    std::function<std::optional<PercentileRow>(int aspect)> percentile;
    // The learning difficulty codes (PMLD, SLD, MLD, None) and other need codes (None, ASD, ...).
    const std::vector<std::string> *learningDifficultyCodes = nullptr;
    const std::vector<std::string> *otherNeedCodes = nullptr;
};

using RecordTest = bool (*)(const PupilCodes &, const RecordTestServices &);

bool IsNegativeMovement(const PupilCodes &p, const RecordTestServices &s);
bool IsPositiveMovement(const PupilCodes &p, const RecordTestServices &s);
bool IsNegativeTargetThisYear(const PupilCodes &p, const RecordTestServices &s);
bool IsPositiveTargetThisYear(const PupilCodes &p, const RecordTestServices &s);
bool IsNegativeTargetYearPlus2(const PupilCodes &p, const RecordTestServices &s);
bool IsPositiveTargetYearPlus2(const PupilCodes &p, const RecordTestServices &s);
bool IsAbove95thPercentile(const PupilCodes &p, const RecordTestServices &s);
bool IsBelow5thPercentile(const PupilCodes &p, const RecordTestServices &s);

// The analysis needs differ from those the census needs give: the first census code that is a
// learning difficulty, else "None"; the first and second that are other needs, else "None". Values
// are compared trimmed and without regard to case; codes in neither list are passed over.
bool IsCategoryChanged(const PupilNeeds &needs, const std::vector<std::string> &learningDifficultyCodes,
                       const std::vector<std::string> &otherNeedCodes);
bool IsCategoryChanged(const PupilCodes &p, const RecordTestServices &s);

// The test of a report kind (its place in the report tree); null when every record passes.
RecordTest recordTestOfKind(int kind);
// The kinds whose test reads last year's results.
bool testReadsPreviousYear(int kind);
// The kinds whose test reads the categories of need.
bool testReadsNeeds(int kind);
// The kinds whose test reads the percentile rows.
bool testReadsPercentiles(int kind);

// What the user is told when no pupil passes the test of the report; empty for reports
// without a test. y-1, y and y+1 are the previous, current and next year.
std::string noPupilsPassMessage(const std::string &reportName, const std::string &previousYear,
                                const std::string &currentYear, const std::string &nextYear);

}  // namespace tarlo::reports::groupreport
