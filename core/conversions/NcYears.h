#pragma once
// Year groups, NC years and key stages (NC_YEARS.dbf), and the NC year of a date of birth.
// Year groups are texts as the table's YEAR field gives them ("7", "-2").

#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/Value.h"

namespace tarlo::core {

struct NcYearRow {
    std::string ncYear;    // NC_YEAR: "N1", "R", "Y07"
    int yearGroup = 0;     // YEAR
    std::string keyStage;  // KEY_STAGE: "KS0" ... "KS5"
};

// The rows in table order. Searches ignore case, except KeyStageLastYearGroup's.
using NcYearTable = std::vector<NcYearRow>;

// Empty when the year group is not in the table.
std::string YearGroupToNcYear(const NcYearTable &years, std::string_view yearGroup);
// Right-aligned in 3 characters ("  7"); three blanks when the NC year is not in the table.
std::string NcYearToYearGroup(const NcYearTable &years, std::string_view ncYear);
// Empty when the year group is not in the table.
std::string YearGroupToKeyStage(const NcYearTable &years, std::string_view yearGroup);
// The first row's year group of that key stage, not padded; empty when none.
std::string KeyStageFirstYearGroup(const NcYearTable &years, std::string_view keyStage);
// The last row's year group of that key stage (exact match), right-aligned in 3 characters;
// empty when none.
std::string KeyStageLastYearGroup(const NcYearTable &years, std::string_view keyStage);

// The NC year text of a pupil born on `dob` in the academic year that ends in `effectiveYear`:
// n = E - birth year - 1, one less for a birthday from September on; 2 "N1", 3 "N2", 4 "R",
// 5..13 "Y01".."Y09", 14 on "Y10", "Y11" ...; anything else, and a blank date, "N/A".
std::string DobToNcYear(dbf::Date dob, int effectiveYear);

}  // namespace tarlo::core
