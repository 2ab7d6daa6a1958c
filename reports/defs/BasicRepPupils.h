#pragma once
// The pupils of a basic group report, read once: the one row source every layout of the report
// builds its table from. Each pupil comes with what places it in the report's groups (sex,
// grouping value and heading, selection, school) and its values as the layouts print them
// (texts trimmed, dates as dates, ticks as flags). No Qt: tests and the table builders read the
// rows without a display.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/dbf/Value.h"
#include "reports/defs/BasicRepParts.h"
#include "reports/defs/BasicRepTexts.h"

namespace tarlo::core {
class TableComponent;
}  // namespace tarlo::core

namespace tarlo::reports {

// What the rows are read from.
struct BasicRepData {
    core::TableComponent *dataSet = nullptr;    // the rows
    core::TableComponent *yearTable = nullptr;  // the values of "DataReport" and the error-list names
    core::TableComponent *lastYear = nullptr;   // last year's results (movement and target rows)
    bool interim = false;                       // the import's staging table (dmImport.taInterim)
    bool currentYearTable = true;               // the data set is the current year table
};

// The record and cell checks of the error-list names, given by the validation that lists them.
struct BasicRepChecks {
    // Whether the year table's current record passes (kind 0 results, 1 current-year targets,
    // 2 year-ahead targets).
    std::function<bool(int kind)> valid;
    std::function<bool(int kind)> complete;
    // Whether a stored code is one of the aspect's scale.
    std::function<bool(int aspect, const std::string &code)> validCode;
};

// What a pupil's P-level rows read, by aspect (in the order of the aspect list); codes are 0 where
// there is none.
struct BasicRepAspects {
    core::PerAspect<int> result{}, target1{}, target2{};  // the data set's record
    core::PerAspect<int> lastResult{};                    // last year's record of the pupil
    // The year table's record of the pupil (the values of "DataReport", the error lists' checks):
    // by kind (0 results, 1 current-year targets, 2 year-ahead targets) the code, the value as
    // stored, and whether that is a code of the aspect's scale.
    bool inYearTable = false;
    std::array<core::PerAspect<int>, 3> yearCode{};
    std::array<core::PerAspect<std::string>, 3> yearStored{};
    std::array<core::PerAspect<bool>, 3> yearCodeValid{};
    // The error lists' record checks by kind.
    std::array<bool, 3> yearValid{true, true, true}, yearComplete{true, true, true};
    // Generated targets nobody has verified, when the report looks for them.
    core::PerAspect<bool> autoTarget1{}, autoTarget2{};
    bool autoTargetsLooked = false;
    // The 5th and 95th percentile scores of the pupil's basis need, aspect and year group.
    core::PerAspect<std::optional<std::pair<double, double>>> percentiles{};
};

// A score averaged over the aspects of a subject group, and how many aspects counted.
struct BasicRepAverage {
    int count = 0;
    double average = 0;  // 0 when nothing counts
};
// What the subject groups' analysis reads, by subject group (in the order of the group list).
struct BasicRepSubjectAverages {
    std::array<BasicRepAverage, 7> lastResult{}, target{}, result{};
};

struct BasicRepPupil {
    // Where the pupil stands in the report's groups.
    std::string sex;           // "M", "F" or blank
    std::string groupKey;      // the grouping field's value; blank without grouping
    std::string groupHeading;  // "Class 4A"
    bool selected = true;      // selected for TARLO assessment
    std::string schoolNumber;  // the DfE number (LA exports list several schools)

    // The values, as printed.
    std::string fullname;
    std::string listName;   // the P-level layouts' name (the staging table's surname, forename)
    std::string provision;  // the SEN provision's first letter
    std::string ncYear;  // "Y05", from the year group (the staging table's own NC year)
    std::string cls, adno, sexCode;
    std::string sen;  // the SEN status's abbreviation
    std::array<std::string, 3> plascNeeds;
    std::string firstLanguage, ethnicity;
    std::string learnDiff, otherNeed1, otherNeed2;
    dbf::Date dob, doa, dol;
    bool arrivalUnknown = false;  // no date of arrival, or one before 1991
    bool freeSchoolMeals = false, inCare = false;
    std::array<bool, 4> premium{};  // the year's pupil premium kinds, in their order

    // Read for the P-level layouts and the analysis of a subject group's aspects only.
    BasicRepAspects aspects;
    // Read for the analysis of the subject groups only.
    BasicRepSubjectAverages subjects;
};

// The pupils of the data set in its order and filter (the group report window's working index),
// the table left on the last one. None when the data set is closed.
// The aspects are read for the names that print the P-level layout; the checks are those of the
// error-list names.
std::vector<BasicRepPupil> readBasicRepPupils(const BasicRepParts &parts, const BasicRepRequest &r,
                                              const BasicRepData &d, const BasicRepChecks &checks = {});

// The names that print the P-level layout (26 aspect cells a pupil, target rows under them).
bool isPLevelName(std::string_view name);
// The kind of values an error-list name checks: 0 results, 1 current-year targets, 2 year-ahead.
int errorListKind(std::string_view name);

}  // namespace tarlo::reports
