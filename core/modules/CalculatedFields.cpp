/*
 * Builds display texts from the record a cursor stands on, without moving it or writing to it;
 * noteDates relies on dayMonthYear for its dates.
 */
#include "core/modules/CalculatedFields.h"

#include <array>
#include <cstdio>

#include "core/base/CursorReading.h"

namespace tarlo::core {

std::string pupilFullName(const dbf::Cursor &table, bool vornModule) {
    if (vornModule) return rightTrimmedText(table, "SURNAME");
    return rightTrimmedText(table, "SURNAME") + ", " + rightTrimmedText(table, "FORENAME");
}

std::string userFullName(const dbf::Cursor &table) {
    return rightTrimmedText(table, "FORENAME") + " " + rightTrimmedText(table, "SURNAME");
}

std::string dayMonthYear(dbf::Date date) {
    static constexpr std::array<const char *, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Tested before the month is used as an index, so a blank date gives an empty text.
    if (date.isBlank()) return {};
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    char buf[16];
    // Months count from 1 and the array from 0: 5 March 2024 reads kMonths[2] and gives "05 Mar
    // 2024".
    std::snprintf(buf, sizeof buf, "%02d %s %04d", d, kMonths[static_cast<std::size_t>(m - 1)], y);
    return buf;
}

std::string noteDates(const dbf::Cursor &table) {
    std::string out = "Created:\r" + dayMonthYear(table.field("CREATED").asDate());
    const dbf::Date updated = table.field("UPDATED").asDate();
    // The second heading appears only with a date, whereas "Created:" stays even when its date is
    // blank.
    if (!updated.isBlank()) out += "\rUpdated:\r" + dayMonthYear(updated);
    return out;
}

}  // namespace tarlo::core
