#pragma once
// Rebuilding the pupil data from the full table of the anonymised returns (FULL.DBF): one row
// per pupil with its details, its needs in the return's last year and, for every aspect, its
// score in each of the years 2000 to 2012 (the aspect's export field name + "_S" + the year's
// two digits). Each row becomes a pupil numbered 10000000 + its row number, with a record in
// each of those years' tables: the year's results as the nearest NC levels, and in 2012 the
// pupil on roll and selected with the return's school, year group and needs.
//
// The pupil data is replaced, not merged: the register, every year table and the tables that
// hang off a pupil (notes, evidence, qualifications, Key Stage 4) are emptied first, so that no
// record is left pointing at a pupil that is gone. The audit trail is kept. It runs with the
// installation to itself, under the system lock, after a restore point of the pupil data;
// a failure part-way puts the restore point back. The year tables are those the effective year
// binds, so the years line up only when it is 2012: any other year is refused.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/maintenance/BulkWriteSteps.h"

namespace tarlo::core {
class TdmPupilData;
class TdmSchoolDataReturns;
struct LookupLists;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::returns {

inline constexpr const char *kFullReturnFileName = "FULL.DBF";
inline constexpr int kFullReturnFirstYear = 2000;
inline constexpr int kFullReturnLastYear = 2012;
inline constexpr double kFullReturnFirstPupilId = 10000000;

// What the rebuild uses of the program's data: put together from the context once, by the action
// that runs it (ReturnsContext.h).
struct FullReturnParts {
    core::TdmPupilData &pupilData;
    core::TdmSchoolDataReturns &returns;  // the full table opens under the returns' table password
    const core::YearGlobals &years;
    const core::LookupLists &lookups;              // the aspects' export fields, the levels
    const std::vector<std::string> &aspectFields;  // the result field of every aspect, in aspect order
    // The system lock for the installation to itself (core::LockForExclusiveUse), and the data
    // modules closed before it is taken, before the restore point is put back and when it is let go.
    core::ExclusiveUseParts exclusiveUse;
};

// The full table in `folder` (its name in any case), or an empty text when it has none.
std::string findFullReturnTable(const std::string &folder);

// Replaces the pupil data by the pupils of the full table in `folder` (the current folder, where
// the analysis tools leave it). `steps` gives the exclusive-use question, the restore point and
// its putting back; `beforeRecord` is called before each pupil. Tells the user of every outcome;
// true when the pupil data was rebuilt.
bool SplitFullReturn(const FullReturnParts &parts, ui::UserInterface &ui, const std::string &folder,
                     const core::BulkWriteSteps &steps);

}  // namespace tarlo::imports::returns
