/*
 * Runs LoadP6Data and reads its working table back to compare the rows with hand-worked values.
 * The fixture writes 30 pupils into this year's table and most of them into two earlier ones, then
 * hands the loader those tables and callbacks that open and close the P6Data file. One run loads a
 * single aspect grouped by class, another a subject group split by sex, and a third holds the file
 * open elsewhere and expects a refusal. The checks take row i as pupil i + 1, so the order of the
 * rows matters.
 */
#include <gtest/gtest.h>

#include "core/base/Text.h"
#include "graphs/kinds/PGraphUtils.h"
#include "tests/graphs/GraphTables.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::graphs::test {
namespace {

// 30 pupils of year groups 3..7 in classes 5A/5B; two earlier years of results for most.
struct P6Fixture {
    // Slot 0 is 2016, slots 1 and 2 the two years before. It is declared first because options,
    // graphs and p6Path are built from it, and members are initialised in the order of their
    // declaration.
    GraphTables tables{2016, 2};
    GraphSettings settings;
    ProgressGraphOptions options{tables.years, tables.targets, settings};
    LevelGraphs graphs;
    std::string p6Path = tables.dir.file("P6Data.dbf");
    dbf::Cursor p6;
    tarlo::test::ScriptedUserInterface ui;

    P6Fixture() : graphs(sources(), options, settings) {
        core::test::writeTable(p6Path, "P6Data.dbf", {});
        for (int id = 1; id <= 30; ++id) {
            // Runs from 3 to 7: pupil 1 is in year group 4, pupil 4 in 7 and pupil 5 in 3.
            const int yg = 3 + id % 5;
            const std::string reading = std::to_string(5 + id % 7);
            tables.addPupil(0, {{"PUPIL_ID", std::to_string(id)},
                                {"YEAR_GRP", std::to_string(yg)},
                                {"SURNAME", id == 1 ? "Featherstonehaugh-Montmorency" : "Pupil" + std::to_string(id)},
                                {"FORENAME", id == 1 ? "Łucja-Aleksandra-Nguyễn" : "Test"},
                                {"CLASS", id % 2 ? "5A" : "5B"},
                                {"LEARN_DIFF", "MLD"},
                                {"READING", std::to_string(7 + id % 9)},
                                {"WRITING", id % 3 ? "8" : "0"},
                                {"READ_T1", "20"}});
            // Pupils 6, 12, 18, 24 and 30 get no row one year back, which gives the tests a gap
            // between two years that do have results.
            if (id % 6 != 0)
                tables.addPupil(1, {{"PUPIL_ID", std::to_string(id)},
                                    {"YEAR_GRP", std::to_string(yg - 1)},
                                    {"READING", reading},
                                    {"WRITING", "7"}});
            tables.addPupil(2,
                            {{"PUPIL_ID", std::to_string(id)}, {"YEAR_GRP", std::to_string(yg - 2)}, {"READING", "5"}});
        }
        tables.yearTable(0)->setOrder("");
    }

    // The year table callback captures this, so the fixture must stay at its address while graphs
    // is in use; a copied or moved fixture would leave it pointing at the old one.
    LevelGraphSources sources() {
        LevelGraphSources s{tables.years, tables.targets, tables.levels, tables.subjects, tables.ncYears};
        s.yearTable = [this](int slot) { return tables.yearTable(slot); };
        s.fittedPercentiles = &tables.fitted;
        s.basisNeedKeyFor = [](const dbf::Cursor &) { return std::string("ANY"); };
        return s;
    }

    // Pairs the cursor with callbacks instead of an open table, so that the loader can open the
    // file exclusively to write it and open it again shared for reading.
    WorkingTable working() {
        return {p6,
                [this](bool exclusive) {
                    dbf::CursorOptions o;
                    o.mode = exclusive ? dbf::OpenMode::Exclusive : dbf::OpenMode::Shared;
                    p6.open(p6Path, o);
                },
                [this] { p6.close(); }};
    }

    // Reads the table through the fixture's own cursor, so LoadP6Data must have left it open.
    // Fields that are not text become decimal text, which num() turns back into a number.
    std::vector<std::map<std::string, std::string>> rows() {
        std::vector<std::map<std::string, std::string>> out;
        p6.setOrder("");
        for (bool more = p6.first(); more && !p6.eof(); more = p6.next()) {
            std::map<std::string, std::string> r;
            for (const auto &f : p6.fields()) {
                const dbf::Value v = p6.field(f.name);
                r[f.name] = v.type() == dbf::ValueType::Text ? v.asText() : std::to_string(v.asNumber());
            }
            out.push_back(r);
        }
        return out;
    }
};

double num(const std::map<std::string, std::string> &r, const char *f) { return std::stod(r.at(f)); }

TEST(LoadP6Data, AspectRowsWithExpectedProgressGroupedByClass) {
    P6Fixture f;
    P6Grouping g;
    g.reportGroupField = "CLASS";
    ASSERT_TRUE(f.graphs.LoadP6Data("READING", *f.tables.yearTable(0), f.working(), g, f.ui));
    ASSERT_TRUE(f.p6.isOpen());
    EXPECT_FALSE(f.p6.isExclusive());  // reopened shared for the report
    const auto rows = f.rows();
    ASSERT_EQ(rows.size(), 30u);
    // Slots: 2 years back, 1 year back, this year.
    const auto &first = rows[0];
    EXPECT_EQ(core::trimmed(first.at("GROUP_KEY")), "5A");
    EXPECT_EQ(core::trimmed(first.at("GROUP_VAL")), "5A");
    EXPECT_EQ(first.at("FULLNAME").substr(0, 22), "Featherstonehaugh-Mo, ");  // 20 characters, then ", "
    EXPECT_NE(first.at("FULLNAME").find(", Łucja-Aleksandra-Ngu\r"), std::string::npos);  // 20 characters, 21 bytes
    EXPECT_NE(first.at("FULLNAME").find("(MLD)"), std::string::npos);
    int withExpected = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto &r = rows[i];
        const int id = static_cast<int>(i) + 1;
        SCOPED_TRACE(id);
        EXPECT_EQ(num(r, "SCORE1"), 3.0);  // code 5 two years back
        // One year back: code 5 + id % 7 (P3i .. P8), none for every sixth pupil.
        const double oneBack[7] = {3.0, 3.5, 4, 5, 6, 7, 8};
        // Pupil 8 had code 5 + 1 = 6 and so 3.5 from oneBack[1]; pupil 12 has no row that year and
        // must show 0.
        EXPECT_EQ(num(r, "SCORE2"), id % 6 ? oneBack[id % 7] : 0.0);
        EXPECT_EQ(num(r, "TARGET"), 10.0);  // READ_T1 of the current year, the last slot's table
        // MAX_VALUE has to cover the target and the expected values as well as the three scores,
        // and it does not fall below 0.
        double m = std::max({0.0, num(r, "TARGET"), num(r, "SCORE1"), num(r, "SCORE2"), num(r, "SCORE3"),
                             num(r, "EXPECTED1"), num(r, "EXPECTED2"), num(r, "EXPECTED3")});
        EXPECT_NEAR(num(r, "MAX_VALUE"), m, 0.005);
        withExpected += num(r, "EXPECTED3") > 0;
        // A started track reaches the last slot; none starts in it.
        EXPECT_EQ(num(r, "EXPECTED3") > 0, num(r, "EXPECTED1") > 0 || num(r, "EXPECTED2") > 0);
        EXPECT_EQ(num(r, "COUNT1"), 0);  // aspects carry no counts
    }
    // The comparison of the expected values in the loop also holds when they are all 0, so this
    // makes sure that enough rows really have one.
    EXPECT_GT(withExpected, 10);
    // The progress form closed and the other windows enabled again.
    EXPECT_FALSE(f.ui.windowsDisabled());
}

TEST(LoadP6Data, SubjectGroupCountsAndSexSplit) {
    P6Fixture f;
    P6Grouping g;
    g.splitBySex = true;
    // The sex comes from the caller's function and not from a field: odd pupil numbers give F,
    // even ones M.
    g.sexOf = [](const dbf::Cursor &c) { return static_cast<int>(c.field("PUPIL_ID").asNumber()) % 2 ? "F" : "M"; };
    ASSERT_TRUE(f.graphs.LoadP6Data("LL", *f.tables.yearTable(0), f.working(), g, f.ui));
    const auto rows = f.rows();
    ASSERT_EQ(rows.size(), 30u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        SCOPED_TRACE(id);
        EXPECT_EQ(core::trimmed(rows[i].at("GROUP_KEY")), id % 2 ? "F" : "M");
        EXPECT_EQ(rows[i].at("SEX"), id % 2 ? "F" : "M");
        EXPECT_EQ(num(rows[i], "COUNT1"), 1);               // reading only
        EXPECT_EQ(num(rows[i], "COUNT2"), id % 6 ? 2 : 0);  // reading and writing
        // Pupil 6 gives the counts 1, 0, 1 (no row one year back, writing 0 now), while pupil 7
        // gives 1, 2, 2.
        EXPECT_EQ(num(rows[i], "COUNT3"), id % 3 ? 2 : 1);  // writing 0 counts nothing
    }
}

TEST(LoadP6Data, TableInUseIsReportedAndNothingWritten) {
    P6Fixture f;
    dbf::Cursor other;
    other.open(f.p6Path);  // another open of the file: no exclusive use
    P6Grouping g;
    EXPECT_FALSE(f.graphs.LoadP6Data("READING", *f.tables.yearTable(0), f.working(), g, f.ui));
    EXPECT_EQ(f.ui.lastMessage().text,
              "Cannot open P6DATA.DBF in exclusive mode - process aborted. Please ensure no other TARLO window or "
              "program on this computer is using it");
    // Counted through the other cursor, since the refused load leaves the fixture's own cursor no
    // table to be read by.
    EXPECT_EQ(other.recordCount(), 0u);
    EXPECT_FALSE(f.ui.windowsDisabled());
}

}  // namespace
}  // namespace tarlo::graphs::test
