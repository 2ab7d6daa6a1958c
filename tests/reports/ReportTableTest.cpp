// The report table without Qt: how each kind of cell prints, the rows a grouped table holds in
// print order with the totals worked out, where pages break, and misuse refused.

#include <gtest/gtest.h>

#include "core/table/ReportTable.h"

namespace tarlo::reports {

using namespace tarlo::table;
namespace {

dbf::Date day(int y, int m, int d) { return dbf::Date::fromYmd(y, m, d); }

TEST(ReportTableCell, EachKindPrintsAsReportsShowIt) {
    const struct {
        Cell cell;
        CellType type;
        std::string display;
    } cases[] = {
        {Cell(), CellType::Empty, ""},
        {Cell::text("Ann Smith"), CellType::Text, "Ann Smith"},
        {Cell::integer(-12), CellType::Integer, "-12"},
        {Cell::decimal(3.5, 2), CellType::Decimal, "3.50"},
        {Cell::decimal(-0.001, 1), CellType::Decimal, "0.0"},  // never "-0.0"
        {Cell::date(day(2011, 9, 1)), CellType::Date, "01/09/2011"},
        {Cell::date(dbf::Date{}), CellType::Empty, ""},
        {Cell::level(23, "P8"), CellType::Level, "P8"},
        {Cell::percentage(33.333), CellType::Percentage, "33%"},
        {Cell::percentage(45.25, 1), CellType::Percentage, "45.3%"},  // a half goes up
        // Field values as the bands printed them.
        {Cell::fromValue(dbf::Value::text("Brown   ")), CellType::Text, "Brown"},
        {Cell::fromValue(dbf::Value::text("   ")), CellType::Empty, ""},
        {Cell::fromValue(dbf::Value::number(17)), CellType::Integer, "17"},
        {Cell::fromValue(dbf::Value::number(1.25)), CellType::Decimal, "1.25"},
        {Cell::fromValue(dbf::Value::blankOf(dbf::ValueType::Number)), CellType::Empty, ""},
        {Cell::fromValue(dbf::Value::date(day(2003, 2, 1))), CellType::Date, "01/02/2003"},
        {Cell::fromValue(dbf::Value::logical(true)), CellType::Text, "True"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.cell.type(), c.type) << c.display;
        EXPECT_EQ(c.cell.display(), c.display);
    }
    EXPECT_DOUBLE_EQ(Cell::level(23, "P8").number(), 23);
    EXPECT_TRUE(Cell::percentage(50).isNumber());
    EXPECT_FALSE(Cell::level(23, "P8").isNumber());
}

// Two classes of pupils: points (summed), a score (averaged), a date and a level (counted).
ReportTable classTable() {
    ReportTable t;
    t.title = "Pupils by class";
    t.columns = {Column::text("Pupil", 180), Column::integer("Points", 60, Total::Sum),
                 Column::decimal("Score", 60, 1, Total::Average), Column::date("Date of birth", 80),
                 Column::level("Level", 60)};
    t.columns[4].total = Total::Count;
    t.levels = {GroupLevel{.name = "Class"}};
    t.beginGroup("3A", "Class 3A");
    t.addRow({Cell::text("Ann"), Cell::integer(10), Cell::decimal(2.5, 1), Cell::date(day(2003, 2, 1)),
              Cell::level(23, "P8")});
    t.addRow({Cell::text("Bob"), Cell::integer(5), Cell(), Cell(), Cell()});
    t.endGroup();
    t.beginGroup("3B");
    t.addRow({Cell::text("Cy"), Cell::integer(7), Cell::decimal(4.75, 2), Cell(), Cell::level(24, "1c")});
    t.endGroup();
    t.addGrandTotal("All pupils");
    return t;
}

TEST(ReportTable, GroupsGiveHeaderDetailAndFooterRowsWithTheirTotals) {
    const ReportTable t = classTable();
    std::vector<std::string> seen;
    for (const TableRow &r : t.rows()) {
        std::string line = std::to_string(int(r.kind)) + ":" + std::to_string(r.level) + ":" + r.caption;
        for (std::size_t c = 0; c < t.columns.size(); ++c) line += "|" + r.cell(c).display();
        seen.push_back(line);
    }
    const std::vector<std::string> expected = {
        "1:1:Class 3A|||||",
        "0:1:|Ann|10|2.5|01/02/2003|P8",
        "0:1:|Bob|5|||",
        // The score averages the cells that have one; the level column counts its cells.
        "2:1:|Total for 3A|15|2.5||1",
        "1:1:3B|||||",
        "0:1:|Cy|7|4.75||1c",
        "2:1:|Total for 3B|7|4.8||1",  // the column's one place, half to even
        "3:0:|All pupils|22|3.6||2",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(t.detailCount(), 3u);
    // Totals are typed like their column: whole points stay integers.
    EXPECT_EQ(t.rows()[3].cell(1).type(), CellType::Integer);
    EXPECT_EQ(t.rows()[3].cell(2).type(), CellType::Decimal);
    EXPECT_TRUE(t.rows()[3].style.bold);
    EXPECT_EQ(t.rows()[5].groupKeys, std::vector<std::string>{"3B"});
    EXPECT_TRUE(t.rows().back().groupKeys.empty());
}

TEST(ReportTable, SumsOfDecimalsAndPercentagesKeepTheirKind) {
    ReportTable t;
    t.columns = {Column::text("Name", 100), Column::decimal("Hours", 60, 1, Total::Sum),
                 Column::percentage("Attendance", 60, 0, Total::Average), Column::integer("Count", 60, Total::Sum)};
    t.addRow({Cell::text("a"), Cell::decimal(1.25, 2), Cell::percentage(90), Cell::integer(1)});
    t.addRow({Cell::text("b"), Cell::integer(2), Cell::percentage(81), Cell::decimal(0.5, 1)});
    const TableRow &total = t.addGrandTotal();
    EXPECT_EQ(total.cell(0).display(), "Total");
    EXPECT_EQ(total.cell(1).display(), "3.25");  // the places the cells need
    EXPECT_EQ(total.cell(2).display(), "86%");   // rounded half to even
    EXPECT_EQ(total.cell(3).display(), "1.5");   // a decimal makes the sum decimal
    // A group without rows sums to nothing and averages to an empty cell.
    ReportTable e;
    e.columns = t.columns;
    e.levels = {GroupLevel{}};
    e.beginGroup("none");
    e.endGroup();
    EXPECT_EQ(e.rows().back().cell(1).display(), "0.0");
    EXPECT_TRUE(e.rows().back().cell(2).isEmpty());
}

TEST(ReportTable, PagesBreakBeforeEveryGroupButTheFirstOfItsParent) {
    ReportTable t;
    t.columns = {Column::text("Pupil", 100)};
    t.levels = {GroupLevel{.name = "School", .newPage = true, .restartPageNumbers = true},
                GroupLevel{.name = "Class", .newPage = true, .footer = false}};
    for (const char *school : {"North", "South"}) {
        t.beginGroup(school);
        for (const char *cls : {"1", "2"}) {
            t.beginGroup(cls);
            t.addRow({Cell::text(std::string(school) + cls)});
            t.endGroup();
        }
        t.endGroup();
    }
    std::vector<std::string> breaks;
    for (const TableRow &r : t.rows())
        if (r.pageBreakBefore) breaks.push_back(r.caption + (r.restartPageNumbers ? "*" : ""));
    EXPECT_EQ(breaks, (std::vector<std::string>{"2", "South*", "2"}));
    EXPECT_EQ(t.rows()[2].groupKeys, (std::vector<std::string>{"North", "1"}));

    // A level without header rows hands its break to the group's first row.
    ReportTable h;
    h.columns = {Column::text("Pupil", 100)};
    h.levels = {GroupLevel{.name = "Group", .newPage = true, .header = false, .footer = false}};
    for (const char *key : {"a", "b"}) {
        h.beginGroup(key);
        h.addRow({Cell::text(key)});
        h.endGroup();
    }
    ASSERT_EQ(h.rows().size(), 2u);
    EXPECT_FALSE(h.rows()[0].pageBreakBefore);
    EXPECT_TRUE(h.rows()[1].pageBreakBefore);
}

TEST(ReportTable, GroupsBeyondTheDeclaredLevelsAndUnmatchedEndsAreRefused) {
    ReportTable t;
    t.title = "Misused";
    t.columns = {Column::text("Pupil", 100)};
    EXPECT_THROW(t.beginGroup("x"), std::logic_error);
    EXPECT_THROW(t.endGroup(), std::logic_error);
    t.levels = {GroupLevel{}};
    t.beginGroup("x");
    EXPECT_THROW(t.beginGroup("y"), std::logic_error);
    t.addRow({Cell::text("p")});
    // The grand total closes what is still open.
    t.addGrandTotal();
    EXPECT_EQ(t.openGroups(), 0);
    EXPECT_EQ(t.rows()[2].kind, RowKind::GroupFooter);
}

TEST(ReportTable, RowStylesUnderCellStyles) {
    TableRow r;
    r.cells = {Cell::text("a").coloured(kRed), Cell::text("b")};
    r.style.bold = true;
    r.style.colour = kGreen;
    r.style.background = Rgb{200, 200, 200};
    EXPECT_EQ(r.styleOf(0).colour, kRed);
    EXPECT_EQ(r.styleOf(1).colour, kGreen);
    EXPECT_TRUE(r.styleOf(1).bold);
    EXPECT_EQ(r.styleOf(5).background, (Rgb{200, 200, 200}));
    EXPECT_TRUE(r.cell(5).isEmpty());
}

}  // namespace
}  // namespace tarlo::reports
