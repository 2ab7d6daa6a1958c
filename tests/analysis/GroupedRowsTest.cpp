// The walk the reports over CompData.dbf share: where groups and bands begin and end as the rows
// come, and the cursor put back on its record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/GroupedRows.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::analysis::test {
namespace {

struct WalkCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> rows;  // group, band
    bool banded;
    std::string trace;
};

// What the walk said, row by row: "G(x)" a group begins, "B(x)" a band, "/B" and "/G" they end,
// "r" a row.
std::string walkTrace(const WalkCase &c, std::uint32_t startAt, std::uint32_t &endedAt) {
    dbf::test::TempDir dir;
    const std::string path = dir.file("Rows.dbf");
    dbf::Cursor::create(path, {{"GRP", dbf::FieldType::Character, 10}, {"BAND", dbf::FieldType::Character, 1}});
    dbf::Cursor rows;
    rows.open(path);
    for (const auto &[group, band] : c.rows) {
        rows.append();
        rows.setField("GRP", dbf::Value::text(group));
        rows.setField("BAND", dbf::Value::text(band));
        rows.post();
    }
    if (startAt) rows.goTo(startAt);
    std::string trace;
    // Every value here is one character.
    auto field = [&rows](const char *name) { return rows.field(name).asText().substr(0, 1); };
    GroupedRowsWalk walk{.group = [&] { return field("GRP"); },
                         .beginGroup = [&](const std::string &g) { trace += "G(" + g + ")"; },
                         .beginBand = [&](const std::string &b) { trace += "B(" + b + ")"; },
                         .endBand = [&] { trace += "/B"; },
                         .endGroup = [&] { trace += "/G"; },
                         .row = [&] { trace += "r"; }};
    if (c.banded) walk.band = [&] { return field("BAND"); };
    walkGroupedRows(rows, walk);
    endedAt = rows.recno();
    return trace;
}

TEST(GroupedRows, GroupsAndBandsBeginAndEndAsTheRowsCome) {
    const WalkCase cases[] = {
        {"no rows: no groups", {}, true, ""},
        {"one group of every row", {{" ", " "}, {" ", " "}}, false, "G( )rr/G"},
        {"groups as their values change", {{"A", " "}, {"A", " "}, {"B", " "}}, false, "G(A)rr/GG(B)r/G"},
        {"bands inside their group",
         {{"A", "x"}, {"A", "x"}, {"A", "y"}, {"B", "y"}},
         true,
         "G(A)B(x)rr/BB(y)r/B/GG(B)B(y)r/B/G"},
        {"a band value seen again after another is a band of its own",
         {{"A", "x"}, {"A", "y"}, {"A", "x"}},
         true,
         "G(A)B(x)r/BB(y)r/BB(x)r/B/G"},
    };
    for (const WalkCase &c : cases) {
        std::uint32_t endedAt = 0;
        EXPECT_EQ(walkTrace(c, 0, endedAt), c.trace) << c.name;
    }
}

TEST(GroupedRows, TheCursorIsBackOnItsRecord) {
    const WalkCase c{"three rows", {{"A", " "}, {"B", " "}, {"C", " "}}, false, "G(A)r/GG(B)r/GG(C)r/G"};
    std::uint32_t endedAt = 0;
    EXPECT_EQ(walkTrace(c, 2, endedAt), c.trace);
    EXPECT_EQ(endedAt, 2u);
}

}  // namespace
}  // namespace tarlo::analysis::test
