/*
 * Gives the start-up steps scoped access to tables and turns field values into text, numbers and
 * dates. OpenedTable closes only what it opened itself, so steps can nest on one component. The
 * readers work on the cursor's current record and do not move it; forEachRow does move it and
 * leaves it at the end.
 */
#include "shell/startup/TableAccess.h"

#include <charconv>
#include <cstdio>

#include "core/modules/TableComponent.h"

namespace tarlo::shell {

OpenedTable::OpenedTable(core::TableComponent &table) : table_(table)
{
    // When an outer guard already holds the table open, opened_ stays false and closing is left to
    // that outer guard.
    if (!table_.isOpen()) {
        table_.open();
        opened_ = true;
    }
}

OpenedTable::~OpenedTable()
{
    if (!opened_)
        return;
    // Also reached while an error of the step unwinds: a second error must not end the program.
    try {
        table_.close();
    } catch (...) {
    }
}

void forEachRow(dbf::Cursor &table, const std::function<void()> &visit)
{
    // Clearing the order drops any index left active. The visitor must leave the position alone,
    // because next() goes on from wherever the cursor then stands.
    table.setOrder("");
    table.first();
    while (!table.eof()) {
        visit();
        table.next();
    }
}

std::string fixedText(double value, int decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string out(buf, r.ptr);
    // Rounding can leave a signed zero: -0.001 with two decimals gives "-0.00", which becomes
    // "0.00". "-0.10" contains a 1 and keeps its sign.
    if (out.starts_with('-') && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string fieldText(const dbf::Cursor &table, std::string_view field)
{
    const int index = table.fieldIndex(field);
    const dbf::Value v = table.field(index);
    switch (v.type()) {
    case dbf::ValueType::Text: {
        std::string s = v.asText();
        // For text of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
        // whole text is erased.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    case dbf::ValueType::Number:
        return v.isBlank() ? std::string() : fixedText(v.asNumber(), table.fields().at(std::size_t(index)).decimals);
    case dbf::ValueType::Logical:
        return v.asLogical() ? "True" : "False";
    case dbf::ValueType::Date:
        return ukDateText(v.asDate());
    }
    return {};
}

std::string trimmedText(const dbf::Cursor &table, std::string_view field)
{
    std::string s = table.field(field).asText();
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
}

int integerField(const dbf::Cursor &table, std::string_view field)
{
    // The cast drops decimals towards zero: 17.9 gives 17.
    return static_cast<int>(table.field(field).asNumber());
}

bool logicalField(const dbf::Cursor &table, std::string_view field) { return table.field(field).asLogical(); }

std::string ukDateText(dbf::Date date)
{
    if (date.isBlank())
        return {};
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
    return buf;
}

dbf::Date parseUkDate(std::string_view text)
{
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return {};
    // A part counts only if the number fills its whole width, so "1 /05/2024" is refused because
    // reading stops at the blank.
    auto number = [&](std::size_t at, std::size_t len, int &out) {
        const auto r = std::from_chars(text.data() + at, text.data() + at + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + at + len;
    };
    int d = 0, m = 0, y = 0;
    if (!number(0, 2, d) || !number(3, 2, m) || !number(6, 4, y))
        return {};
    return dbf::Date::fromYmd(y, m, d);
}

} // namespace tarlo::shell
