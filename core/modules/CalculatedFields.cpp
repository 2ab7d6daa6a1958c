#include "core/modules/CalculatedFields.h"

#include <array>
#include <cstdio>

namespace tarlo::core {

namespace {

std::string textOf(const dbf::Cursor &table, const char *field) {
    std::string s = table.field(field).asText();
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace

std::string pupilFullName(const dbf::Cursor &table, bool vornModule) {
    if (vornModule) return textOf(table, "SURNAME");
    return textOf(table, "SURNAME") + ", " + textOf(table, "FORENAME");
}

std::string userFullName(const dbf::Cursor &table) {
    return textOf(table, "FORENAME") + " " + textOf(table, "SURNAME");
}

std::string dayMonthYear(dbf::Date date) {
    static constexpr std::array<const char *, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (date.isBlank()) return {};
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d %s %04d", d, kMonths[static_cast<std::size_t>(m - 1)], y);
    return buf;
}

std::string noteDates(const dbf::Cursor &table) {
    std::string out = "Created:\r" + dayMonthYear(table.field("CREATED").asDate());
    const dbf::Date updated = table.field("UPDATED").asDate();
    if (!updated.isBlank()) out += "\rUpdated:\r" + dayMonthYear(updated);
    return out;
}

}  // namespace tarlo::core
