#pragma once
// The columns of the CSV pupil files, school and LA, as their readers check them: names and order
// from the staging tables the files are loaded into (InterimCSV.dbf, InterimCSVLA.dbf), and for
// each column the most characters it may hold, whether it may be empty and the values it allows.
// The readers take their header, widths and value lists from here, and the build prints the same
// table into the CSV pupil data documents (tools/tarlo-csv-columns), so neither can drift
// from the other.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::imports::pupils {

enum class CsvPupilEdition { School, LaModule };

enum class CsvRequired {
    No,
    Yes,
    WhileOnRoll,  // needed while the pupil has no leaving date; a leaver's value is not read
};

struct CsvPupilColumn {
    std::string name;
    std::size_t width = 0;  // the most characters a value may hold, in any script
    CsvRequired required = CsvRequired::No;
    bool virtualSchoolOnly = false;  // the school's file has it only at a virtual school
    std::string rule;                // the values allowed, or the rule a value keeps
};

// Every column of the edition's file, in header order. Throws std::logic_error when a column of
// the staging table has no rule here.
std::vector<CsvPupilColumn> csvPupilColumnTable(CsvPupilEdition edition);

// "Yes", "No" or "While on roll".
std::string_view requiredText(CsvRequired required);

// The column names the header must carry, in order.
std::vector<std::string> csvPupilColumns(bool virtualSchool);
// The LA's file: the school number first, then every column of a virtual school's file.
std::vector<std::string> laCsvPupilColumns();

// A UPN, current or former, has exactly this many characters.
inline constexpr std::size_t kCsvUpnWidth = 13;
// A date is written YYYY-MM-DD: the characters read of a date column (what follows is not read).
inline constexpr std::size_t kCsvDateWidth = 10;

// The values the row checks accept (upper or lower case).
const std::vector<std::string> &csvGenderValues();
const std::vector<std::string> &csvTrueValues();
const std::vector<std::string> &csvFalseValues();
// The NC years staged as written; "1" to "14" besides them are the numbered years.
const std::vector<std::string> &csvKeptNcYears();
inline constexpr int kCsvLastNcYear = 14;
// The degrees of learning difficulty and the other categories of need the validation accepts.
const std::vector<std::string> &csvLearningDifficulties();
const std::vector<std::string> &csvOtherNeeds();
// The SEN status codes the validation accepts.
const std::vector<std::string> &csvSenStatuses();

// The provision values of the LA's file, in the order its reader keeps them.
std::vector<std::string> laProvisions();
// The provision values a virtual school's file may give, by the school type it stands for.
std::vector<std::string> acceptedProvisions(std::string_view schoolType);
// The school types whose provision values differ: the others take acceptedProvisions("").
const std::vector<std::string> &provisionSchoolTypes();

}  // namespace tarlo::imports::pupils
