// Orders and seeks: the catalogue's tags over a year table and the typed tags of other tables,
// checked against orders worked out by hand.

#include <gtest/gtest.h>

#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::codeOf;
using test::field;
using test::pupilKey;
using test::TempDir;

// Gives these tests their own suite name; the open cursor and the table's path come from the base
// fixture.
class YearTable : public test::OpenYearTable {};

// Records with equal keys are expected in record order. In SCHOOL_NUM, records 1, 3, 4 and 6 share
// one school and come out ascending before 2 and 5. The empty tag name stands for natural order.
TEST_F(YearTable, EveryTagOrdersAsItsExpressionSays) {
    struct Case {
        const char *tag;
        std::vector<std::uint32_t> recnos;
    } cases[] = {
        {"", {1, 2, 3, 4, 5, 6}},
        {"SCHOOL_NUM", {1, 3, 4, 6, 2, 5}},
        {"CLASS", {6, 2, 5, 3, 1, 4}},
        {"LEARN_DIFF", {5, 2, 6, 3, 1, 4}},
        {"YEAR_GRP", {5, 1, 3, 6, 2, 4}},
        {"PUPIL_ID", {2, 5, 3, 6, 1, 4}},
        // smith, Smith and SMITH side by side; Łucja with the Ls, before them
        {"SCHNAMEPUP", {4, 6, 1, 3, 2, 5}},
        {"SELECTED", {1, 3, 5, 6, 2, 4}},
        {"lea_num", {4, 2, 5, 1, 3, 6}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.tag);
        c.setOrder(k.tag);
        EXPECT_EQ(test::walk(c), k.recnos);
        // Walking back must give the exact mirror, ties included: records 1 and 3 share a YEAR_GRP
        // key and come back as 3, then 1.
        std::vector<std::uint32_t> back(k.recnos.rbegin(), k.recnos.rend());
        EXPECT_EQ(test::walkBack(c), back);
    }
}

// The flags tell how the cursor got to a record, not just where it is. The PUPIL_ID order used
// throughout is 2, 5, 3, 6, 1, 4.
TEST_F(YearTable, PositionFlagsFollowDataAwareRules) {
    c.setOrder("PUPIL_ID");
    ASSERT_TRUE(c.first());
    // Set at once by first(), although the cursor stands on a real record.
    EXPECT_TRUE(c.bof());
    EXPECT_FALSE(c.eof());
    EXPECT_TRUE(c.next());
    EXPECT_FALSE(c.bof());
    ASSERT_TRUE(c.last());
    // last() sets the flag while record 4 is still current, unlike arriving there with next(), on
    // which the loop below depends.
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.recno(), 4u);
    EXPECT_FALSE(c.next()) << "past the last record";
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.recno(), 4u) << "stays on the last record";
    // From record 4, three steps back pass 1 and 6 and end on 3.
    EXPECT_EQ(c.skip(-3), -3);
    EXPECT_EQ(c.recno(), 3u);
    // Skip returns the steps really taken: from record 3 just 5 and 2 lie before it, so -5 yields
    // -2 and sets the start flag.
    EXPECT_EQ(c.skip(-5), -2);
    EXPECT_TRUE(c.bof());
    EXPECT_EQ(c.skip(10), 5);

    // A loop in the style of the data modules visits each record once.
    std::vector<std::uint32_t> seen;
    // Needed to return to the start and clear the end flag, as the skip above ran out of records.
    c.first();
    // Stepping onto record 4 leaves eof() false, so the body still runs for it; the next() after
    // that fails and ends the loop. If eof() turned true on arrival, record 4 would be missed.
    while (!c.eof()) {
        seen.push_back(c.recno());
        c.next();
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, 5, 3, 6, 1, 4}));
}

TEST_F(YearTable, SeekFindsByKey) {
    c.setOrder("PUPIL_ID");
    // The key is text, the number right-aligned in eight places, as the keyValue check below
    // shows.
    EXPECT_TRUE(c.seek(pupilKey(1234)));
    EXPECT_EQ(c.field("PUPIL_ID").asNumber(), 1234);
    EXPECT_EQ(c.keyValue("PUPIL_ID"), "    1234");
    EXPECT_FALSE(c.seek(pupilKey(1235)));
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.recno(), 0u) << "a failed seek leaves no current record";
    EXPECT_TRUE(c.prev()) << "and steps back to the last record";
    EXPECT_EQ(c.recno(), 4u);

    struct Case {
        const char *tag;
        std::string key;
        SeekMode mode;
        // The return value of seek, which tells of a match and not of a position: a soft seek can
        // return false and still land on a record.
        bool found;
        std::uint32_t recno;  // 0: no current record afterwards
    } cases[] = {
        {"CLASS", "4B", SeekMode::Exact, true, 1},  // padded to the key's width
        {"CLASS", "4B        ", SeekMode::Exact, true, 1},
        {"CLASS", "4", SeekMode::Exact, false, 0},
        {"CLASS", "4", SeekMode::Partial, true, 3},
        {"CLASS", "3B", SeekMode::Soft, false, 3},                   // the next key after it
        {"CLASS", "9", SeekMode::Soft, false, 0},                    // nothing after it
        {"SCHNAMEPUP", "9991001smith", SeekMode::Partial, true, 6},  // upper-cased like the keys
        {"SCHNAMEPUP", "9991001ŁUCJA", SeekMode::Partial, true, 4},
        {"SCHNAMEPUP", "9991001łucja", SeekMode::Partial, true, 4},
        {"SCHNAMEPUP", "9991002", SeekMode::Partial, true, 2},
        {"SELECTED", "Z", SeekMode::Exact, true, 2},
        {"YEAR_GRP", " 5", SeekMode::Exact, true, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.tag) + " " + k.key);
        c.setOrder(k.tag);
        // Puts the cursor on a record first, so an expected 0 shows that the seek itself left no
        // current record.
        c.first();
        EXPECT_EQ(c.seek(k.key, k.mode), k.found);
        EXPECT_EQ(c.recno(), k.recno);
    }
}

// Changing the order keeps the record but changes its neighbours: after 3 comes 6 by PUPIL_ID,
// while in natural order 6 has nothing after it.
TEST_F(YearTable, SetOrderStaysOnTheRecord) {
    c.goTo(3);
    c.setOrder("PUPIL_ID");
    EXPECT_EQ(c.recno(), 3u);
    EXPECT_TRUE(c.next());
    EXPECT_EQ(c.recno(), 6u);
    c.setOrder("");
    EXPECT_EQ(c.order(), "");
    EXPECT_EQ(c.recno(), 6u);
    EXPECT_FALSE(c.next()) << "record 6 is the last in natural order";
    EXPECT_EQ(c.recno(), 6u);
    // The refused name leaves the natural order in force, which is why the seek on the next line
    // still has no order to work in.
    EXPECT_EQ(codeOf([&] { c.setOrder("NOSUCH"); }), ErrorCode::InvalidArgument);
    EXPECT_EQ(codeOf([&] { c.seek("x"); }), ErrorCode::State) << "no order to seek in";
}

// No order is set, so matches come in record order. The comparison is inexact: a key matches when
// it begins with the text on the right, so "9991001SMITH" finds records 1, 3 and 6 though their
// keys run on past the surname.
TEST_F(YearTable, QKeyValFiltersUseTheTagsKeys) {
    struct Case {
        const char *filter;
        std::vector<std::uint32_t> recnos;
    } cases[] = {
        {"( QKeyVal(\"SCHOOL_NUM\")=\"9991001\" )", {1, 3, 4, 6}},
        {"( QKeyVal(\"SCHOOL_NUM\")=\"\" )", {1, 2, 3, 4, 5, 6}},  // inexact comparison: all
        {"( QKeyVal(\"CLASS\")=\"4B        \" ).and.SELECTED", {1}},
        {"QKeyVal(\"SCHNAMEPUP\")=\"9991001SMITH\"", {1, 3, 6}},
        {"(QKeyVal(\"SELECTED\")=\"A\")", {1, 3, 5, 6}},
        {"QKeyVal(\"YEAR_GRP\")=\" 5\"", {1, 3}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.filter);
        // Each filter replaces the one before; nothing is cleared in between.
        c.setFilter(k.filter);
        EXPECT_EQ(test::walk(c), k.recnos);
        // The count must respect the filter too, not just the walk.
        EXPECT_EQ(c.count(), k.recnos.size());
    }
    // An unknown tag is refused when the filter is set, before any record is read.
    EXPECT_EQ(codeOf([&] { c.setFilter("QKeyVal(\"NOSUCH\")=\"x\""); }), ErrorCode::Expression);
    EXPECT_EQ(codeOf([&] { c.setFilter("SURNAME"); }), ErrorCode::Expression) << "not a condition";
}

// A fault in an expression over a table names the table, as the engine's other messages do.
TEST_F(YearTable, ExpressionFaultsNameTheTable) {
    struct Case {
        const char *name;
        std::function<void()> run;
        std::string message;
    };
    // The calls are wrapped in lambdas so that they throw inside the try block below, not while
    // the table is built. Positions count from 1: in "YEAR_GRP + NUM" the name takes 1 to 8 and
    // the plus sign 10, so NUM starts at 12.
    const Case cases[] = {
        {"FilterWithAnUnknownField", [&] { c.setFilter("NUM = 1"); },
         "Table " + path + ": Expression \"NUM = 1\" : unknown field NUM at position 1"},
        {"CompiledExpression", [&] { c.compile("YEAR_GRP + NUM"); },
         "Table " + path + ": Expression \"YEAR_GRP + NUM\" : unknown field NUM at position 12"},
        {"EvaluatedExpression", [&] { c.evaluate(c.compile("YEAR_GRP/0")); },
         "Table " + path + ": Expression \"YEAR_GRP/0\" : division by zero at position 9"},
        {"FilterFailingOnARecord", [&] { c.setFilter("YEAR_GRP/0 > 1"); },
         "Table " + path + ": Expression \"YEAR_GRP/0 > 1\" : division by zero at position 9"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Starts each case without a filter, so none carries over from the case before.
        c.clearFilter();
        try {
            k.run();
            // Reached only when the call returns without throwing, which is itself a failure.
            ADD_FAILURE() << "no error";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.code(), ErrorCode::Expression);
            EXPECT_EQ(std::string(e.what()), k.message);
        }
    }
}

TEST(TypedTags, NumericAndDateTagsOrderByValue) {
    TempDir dir;
    const std::string evidence = dir.file("EVIDENCE.DBF");
    Cursor::create(evidence, {field("YEAR", FieldType::Character, 4), field("PUPIL_ID", FieldType::Float, 10, 2)},
                   {{"PUPIL_ID", "PUPIL_ID"}, {"PUP_YEAR", "STR(PUPIL_ID,8,0)+DESCEND(YEAR)"}});
    Cursor e;
    e.open(evidence);
    // Record numbers follow this list from 1. The value 20 occurs twice, as records 3 and 7, and
    // 1e6 with two decimals fills the ten places of the field exactly.
    const std::vector<double> ids = {300, -5, 20, 1e6, 0, 20.5, 20, -40.25};
    const char *years[] = {"2009", "2010", "2011", "2012", "2013", "2014", "2015", "2016"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        e.append();
        e.setField("PUPIL_ID", Value::number(ids[i]));
        e.setField("YEAR", Value::text(years[i]));
        e.post();
    }
    e.setOrder("PUPIL_ID");
    // Order by value, which text would not give: the negatives come first with -40.25 below -5,
    // and 300 comes after 20.5.
    EXPECT_EQ(test::walkIds(e), (std::vector<double>{-40.25, -5, 0, 20, 20, 20.5, 300, 1e6}));
    EXPECT_TRUE(e.seek(Value::number(20.5)));
    EXPECT_EQ(e.recno(), 6u);
    EXPECT_TRUE(e.seek(Value::number(20)));
    EXPECT_EQ(e.recno(), 3u) << "the first of equal keys";
    EXPECT_FALSE(e.seek(Value::number(21)));
    // Still false, as 21 is not there, but the cursor moves on to the next higher key, 300.
    EXPECT_FALSE(e.seek(Value::number(21), SeekMode::Soft));
    EXPECT_EQ(e.field("PUPIL_ID").asNumber(), 300);
    // A tag with numeric keys refuses a text value instead of converting it.
    EXPECT_EQ(codeOf([&] { e.seek(Value::text("20")); }), ErrorCode::InvalidArgument);

    // DESCEND inside a key: newest year first for each pupil.
    e.setOrder("PUP_YEAR");
    // Both bounds are the eight-character pupil part, so they take in every key that begins with
    // it, whatever year follows. That covers records 3 and 7; record 6, with 20.5, stays out
    // because STR with no decimals does not turn it into 20.
    e.setScope(pupilKey(20), pupilKey(20));
    std::vector<std::string> got;
    for (bool on = e.first(); on; on = e.next()) got.push_back(e.field("YEAR").asText());
    EXPECT_EQ(got, (std::vector<std::string>{"2015", "2011"}));

    const std::string bsq = dir.file("INTERIMBSQUARED.DBF");
    Cursor::create(bsq, {field("UPN", FieldType::Character, 13), field("ASSESSED", FieldType::Date)},
                   {{"ASSESSED", "ASSESSED"}, {"LATEST", "ASSESSED", "", false, false, true}});
    Cursor b;
    b.open(bsq);
    // Records 1 to 4. The third is blank and has a place in the index all the same.
    const Date dates[] = {Date::fromYmd(2011, 5, 3), Date::fromYmd(1999, 12, 31), Date{}, Date::fromYmd(2011, 1, 15)};
    for (Date d : dates) {
        b.append();
        b.setField("ASSESSED", Value::date(d));
        b.post();
    }
    b.setOrder("ASSESSED");
    EXPECT_EQ(test::walk(b), (std::vector<std::uint32_t>{3, 2, 4, 1})) << "the blank date first";
    EXPECT_TRUE(b.seek(Value::date(Date::fromYmd(2011, 1, 15))));
    EXPECT_EQ(b.recno(), 4u);
    b.setOrder("LATEST");  // the descending option
    EXPECT_EQ(test::walk(b), (std::vector<std::uint32_t>{1, 4, 2, 3}));
    // False, because no row has 1 February 2011. Going down from there, the next date is 15
    // January, record 4.
    EXPECT_TRUE(b.seek(Value::date(Date::fromYmd(2011, 2, 1)), SeekMode::Soft) == false);
    EXPECT_EQ(b.recno(), 4u) << "soft seek in a descending tag stops on the next key down";
    // The bounds are given as lower then upper even though the tag descends. Records 2 (1999) and
    // 3 (blank) fall below the range, and the walk still starts with the newest.
    b.setScope(Value::date(Date::fromYmd(2000, 1, 1)), Value::date(Date::fromYmd(2011, 12, 31)));
    EXPECT_EQ(test::walk(b), (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(test::walkBack(b), (std::vector<std::uint32_t>{4, 1}));
}

TEST(UniqueTag, KeepsOneEntryPerKeyAndCopiesOneRowPerKey) {
    TempDir dir;
    const std::string path = dir.file("SchlData.dbf");
    // The second tag is unique and its key leaves out school and name, so rows that differ just in
    // those share a key: year 5 with score 2.5 gives " 25 2.5".
    Cursor::create(path,
                   {field("SCHOOL_NUM", FieldType::Character, 7), field("FULLNAME", FieldType::Character, 37),
                    field("YEAR", FieldType::Numeric, 4, 0), field("SCORE", FieldType::Float, 8, 2)},
                   {{"YEAR_SCORE", "STR(YEAR+20,3,0)+STR(SCORE,4,1)+SCHOOL_NUM+FULLNAME"},
                    {"YEARSCOREU", "STR(YEAR+20,3,0)+STR(SCORE,4,1)", "", false, true}});
    Cursor c;
    c.open(path);
    struct Row {
        int year;
        double score;
        const char *name;
    } rows[] = {{5, 2.5, "B"}, {4, 1.0, "A"}, {5, 2.5, "A"}, {5, 3.0, "C"}, {4, 1.0, "D"}, {5, 2.5, "E"}};
    // Three distinct keys result: records 2 and 5 share one, records 1, 3 and 6 another, and
    // record 4 stands alone.
    for (const Row &r : rows) {
        c.append();
        c.setField("YEAR", Value::number(r.year));
        c.setField("SCORE", Value::number(r.score));
        c.setField("FULLNAME", Value::text(r.name));
        c.post();
    }
    c.setOrder("YEARSCOREU");
    EXPECT_EQ(test::walk(c), (std::vector<std::uint32_t>{2, 1, 4})) << "the lowest record of each key";
    // Counts what the current order shows, not the six rows in the table.
    EXPECT_EQ(c.count(), 3u);
    std::vector<index::TagInfo> tags = c.tags();
    // Guards the index below; tags are listed in the order they were declared.
    ASSERT_EQ(tags.size(), 2u);
    // Uniqueness is applied when reading, so the walk shows three records while the tag stores six
    // entries.
    EXPECT_EQ(tags[1].entryCount, 6u) << "every record keeps its entry";
    EXPECT_TRUE(tags[1].unique);

    const std::string copy = dir.file("Copy.dbf");
    // Copies through the current order, so the copy gets three rows in key order, one for each
    // distinct key.
    c.copyTo(copy);
    Cursor k;
    k.open(copy);
    std::vector<std::pair<double, double>> got;
    for (bool on = k.first(); on; on = k.next())
        got.emplace_back(k.field("YEAR").asNumber(), k.field("SCORE").asNumber());
    // The copy is read in natural order, so this also proves the sequence in which rows were
    // written: year 4 comes first although the source's first record is year 5.
    EXPECT_EQ(got, (std::vector<std::pair<double, double>>{{4, 1.0}, {5, 2.5}, {5, 3.0}}));
    // The data is copied without its tags.
    EXPECT_TRUE(k.tags().empty());
}

}  // namespace
}  // namespace tarlo::dbf
