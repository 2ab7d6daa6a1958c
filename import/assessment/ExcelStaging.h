#pragma once
// The staging rows of the Excel/CSV wizard: one row per data row of the sheet, the pupil's
// identity from the linked identity columns and, for each of the 26 aspects, the score of the
// level the row's value is linked to. Subject columns are spread over their aspects first and
// aspect columns after them, so a column of the aspect itself always wins; RE and MFL are the
// nearest NC point to the average of their parts unless linked themselves.
//
// A value that no level is linked to gives no score: it writes nothing, so a subject's score
// spread over an aspect stays.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/dbf/Value.h"
#include "import/assessment/ImportGrid.h"

namespace tarlo::core {
class LevelTable;
class TableComponent;
}  // namespace tarlo::core

namespace tarlo::imports::assessment {

// The staging table's aspect fields.
inline constexpr std::array<const char *, 26> kStagedAspects = {
    "READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE", "DATA", "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ART", "CITIZEN", "DESIGN", "GEOGRAPHY", "HISTORY", "ICT",
    "MFL", "MUSIC", "PE", "PSHE", "RE", "INTERACT", "INDEPEND", "ATTENTION"};

struct StagedScores {
    int row = 0;  // the grid row it came from
    std::string upn, surname, forename, sex;
    std::optional<dbf::Date> dob;
    std::map<std::string, double> scores;  // aspect -> score; absent when nothing was staged
};

struct ExcelStagingInput {
    const ImportGrid *grid = nullptr;
    int firstDataRow = 0;
    // Target field -> its column (ColumnOfCaption); fields without a column are left out.
    std::map<std::string, int> columns;
    // The score of a trimmed cell text: the score of the level linked to it; nothing when the
    // value has no row or no level.
    std::function<std::optional<double>(const std::string &value)> scoreOf;
    // NearestTableScore on the NC scale.
    std::function<double(double)> nearestNc;
};

// The rows, or none at all when UPN has no column. A row whose UPN cell is blank is left out: the
// matching finds pupils by UPN only.
std::vector<StagedScores> buildExcelStagedScores(const ExcelStagingInput &input);

// "dd/mm/yyyy" (one- or two-digit day and month) as a date; nothing for an impossible date.
std::optional<dbf::Date> parseDayMonthYear(const std::string &text);
// "F"/"FEMALE" -> "F", "M"/"MALE" -> "M" in any case; empty otherwise.
std::string sexCode(const std::string &text);

// The column of a heading in the heading row: the last cell equal to it (trimmed, without regard
// to case); -1 when none (ColumnOfCaption).
int columnOfHeading(const ImportGrid &grid, int headingRow, const std::string &heading);

// The pupil a staged UPN names: PUPIL_ID and the stored identity.
struct StagedPupil {
    double pupilId = 0;
    std::string upn, surname, forename, sex;
    dbf::Value dob;
    std::string className;  // the year table's CLASS; written only when given
};
using PupilByUpn = std::function<std::optional<StagedPupil>(const std::string &upn)>;

// Empties the staging table (InterimCTF, open exclusively) and appends the rows: identity, YEAR,
// the pupil's TARLO_* values when a 13-character UPN is on Pupils.dbf, and the scores. An identity
// text wider than its field, or one a spreadsheet would run as a formula, refuses the whole file
// (ImportError naming row and heading) before the table is touched.
void writeStagingRows(core::TableComponent &staging, const std::vector<StagedScores> &rows,
                      const std::string &importYear, const PupilByUpn &pupil);

}  // namespace tarlo::imports::assessment
