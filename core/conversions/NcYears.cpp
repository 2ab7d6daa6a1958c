/*
 * Translates between year groups, NC years and key stages by scanning a table in order, and works
 * out an NC year from a date of birth without it. The scans return the first matching row, except
 * KeyStageLastYearGroup, which keeps the last.
 */
#include "core/conversions/NcYears.h"

#include "core/base/Text.h"

namespace tarlo::core {

namespace {

const NcYearRow *byYearGroup(const NcYearTable &years, std::string_view yearGroup) {
    for (const NcYearRow &row : years)
        if (equalsIgnoringCase(std::to_string(row.yearGroup), yearGroup)) return &row;
    return nullptr;
}

}  // namespace

std::string YearGroupToNcYear(const NcYearTable &years, std::string_view yearGroup) {
    const NcYearRow *row = byYearGroup(years, yearGroup);
    return row ? row->ncYear : std::string();
}

std::string NcYearToYearGroup(const NcYearTable &years, std::string_view ncYear) {
    for (const NcYearRow &row : years)
        if (equalsIgnoringCase(row.ncYear, ncYear)) return padLeft(std::to_string(row.yearGroup), 3);
    // A miss has the same width as a padded year group.
    return "   ";
}

std::string YearGroupToKeyStage(const NcYearTable &years, std::string_view yearGroup) {
    const NcYearRow *row = byYearGroup(years, yearGroup);
    return row ? row->keyStage : std::string();
}

std::string KeyStageFirstYearGroup(const NcYearTable &years, std::string_view keyStage) {
    for (const NcYearRow &row : years)
        if (equalsIgnoringCase(row.keyStage, keyStage)) return std::to_string(row.yearGroup);
    return {};
}

std::string KeyStageLastYearGroup(const NcYearTable &years, std::string_view keyStage) {
    std::string last;
    // Runs through the whole table so that later matches replace earlier ones; the result is the
    // highest year group only if the rows ascend.
    for (const NcYearRow &row : years)
        if (row.keyStage == keyStage) last = padLeft(std::to_string(row.yearGroup), 3);
    return last;
}

std::string DobToNcYear(dbf::Date dob, int effectiveYear) {
    if (dob.isBlank()) return "N/A";
    int year = 0, month = 0, day = 0;
    dob.toYmd(year, month, day);
    // n becomes the age in full years on 31 August of E-1. For E 2024, a birth in May 2013 gives
    // 10 and so Y06; one in October 2013 drops to 9 and so Y05.
    int n = effectiveYear - year - 1;
    if (month >= 9) --n;
    switch (n) {
    case 2: return "N1";
    case 3: return "N2";
    case 4: return "R";
    default: break;
    }
    // The split keeps two digits: 13 gives Y09 and 14 gives Y10. Ages below 2 fall through to
    // "N/A".
    if (n >= 5 && n <= 13) return "Y0" + std::to_string(n - 4);
    if (n >= 14) return "Y" + std::to_string(n - 4);
    return "N/A";
}

}  // namespace tarlo::core
