// Filters over a small table pick exactly the records they should.

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "FakeTable.h"

namespace tarlo::dbf::test {
namespace {

using expr::Expression;

// The order of the fields is part of the tests: select() reads the ID as field 0, and
// TellWhichFieldsTheyRead expects indexes counted from 0, such as YEAR_GRP at 4 and SURNAME at 12.
// Add new fields at the end.
const FakeTable &yearTable() {
    static const FakeTable table(
        "ID N, TGT1_VERFD L, ON_ROLL L, SELECTED L, YEAR_GRP N, STATUS N, TYPE C10, NC_YEAR C3, DOL D, "
        "YEAR C4, READING L, SCHOOL_NUM C7, SURNAME C20",
        {{"SCHOOL_NUM", 7}, {"SELECTED", 1}});
    return table;
}

// The initialisers in rows() fill these members by position, so a reordering here must be repeated
// there. Columns that need a blank in some row are held as Value.
struct Row {
    int id;
    Value tgt1, onRoll, selected, yearGrp, status;
    const char *type, *ncYear;
    Value dol;
    const char *year;
    Value reading;
    const char *school;
    bool deleted;
};

std::vector<FakeRecord> rows() {
    // A blank logical counts as false: record 5 passes .not.TGT1_VERFD but fails the filter on
    // READING.
    const Value blankL = Value::blankOf(ValueType::Logical);
    // A blank number compares equal to zero, which is why YEAR_GRP=0 picks record 6.
    const Value blankN = Value::blankOf(ValueType::Number);
    const std::vector<Row> data = {
        {1, L(false), L(true), L(true), N(5), N(0), "XLS", "Y10", blankDate(), "2011", L(true), "1234567", false},
        {2, L(true), L(true), L(true), N(8), N(-1), "", "Y15", blankDate(), "2011", L(false), "1234567", false},
        {3, L(false), L(false), L(true), N(6), N(1), "AM7", "N/A", D(2011, 7, 20), "2012", L(true), "7654321", true},
        {4, L(false), L(true), L(false), N(8), N(-1), "XLSX", "", blankDate(), "2011", L(true), "1234567", false},
        {5, blankL, L(true), L(true), N(12), N(2), "XLS", "Y14", blankDate(), "2011", blankL, "7654321", false},
        {6, L(false), L(false), L(true), blankN, N(0), "", "E1", D(2010, 9, 1), "2010", L(true), "1234567", false},
    };
    std::vector<FakeRecord> out;
    for (const Row &d : data) {
        FakeRecord r(yearTable());
        // SURNAME stays unset, as no filter evaluated over these rows reads it. The keys are
        // stored apart from the fields, and the SELECTED key is A or Z so that a test can tell it
        // from the logical field of the same name.
        r.set("ID", N(d.id))
            .set("TGT1_VERFD", d.tgt1)
            .set("ON_ROLL", d.onRoll)
            .set("SELECTED", d.selected)
            .set("YEAR_GRP", d.yearGrp)
            .set("STATUS", d.status)
            .set("TYPE", T(d.type))
            .set("NC_YEAR", T(d.ncYear))
            .set("DOL", d.dol)
            .set("YEAR", T(d.year))
            .set("READING", d.reading)
            .set("SCHOOL_NUM", T(d.school))
            .key("SCHOOL_NUM", d.school)
            .key("SELECTED", d.selected.asLogical() ? "A" : "Z")
            .deleted(d.deleted);
        out.push_back(std::move(r));
    }
    return out;
}

// Ids come back in record order, so the expected lists must be written in that order too.
std::vector<int> select(const Expression &filter, const std::vector<FakeRecord> &records) {
    std::vector<int> ids;
    for (const FakeRecord &r : records)
        if (filter.test(r)) ids.push_back(static_cast<int>(r.fieldValue(0).asNumber()));
    return ids;
}

struct FilterCase {
    const char *filter;
    std::vector<int> ids;
};

void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.filter; }

class Filters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filters, PickExactlyTheMatchingRecords) {
    Expression filter = Expression::compile(GetParam().filter, yearTable());
    EXPECT_EQ(filter.resultType(), ValueType::Logical);
    EXPECT_EQ(select(filter, rows()), GetParam().ids);
}

// The first case shows that .not. binds tighter than .and.: otherwise record 3, which is off roll,
// would pass. With = the left side need only begin with the right, while == compares the padded
// field, so XLSX in record 4 passes the first TYPE filter and fails the second. A blank DOL
// becomes eight spaces under DTOS; that keeps record 3, which has NC_YEAR N/A but a date, out of
// the NC_YEAR filter.
INSTANTIATE_TEST_SUITE_P(
    All, Filters,
    ::testing::Values(
        FilterCase{".not.TGT1_VERFD.and.(ON_ROLL.and.SELECTED)", {1, 5}},
        FilterCase{"YEAR_GRP=5.or.YEAR_GRP=8", {1, 2, 4}}, FilterCase{".not.(STATUS=-1)", {1, 3, 5, 6}},
        // Non-exact =: "XLSX" starts with "XLS".
        FilterCase{"TYPE=\"XLS\" .or. TYPE= SPACE(10)", {1, 2, 4, 5, 6}}, FilterCase{"TYPE==\"XLS       \"", {1, 5}},
        FilterCase{"((NC_YEAR>\"Y14\").or.(NC_YEAR=\"N/A\").or.(NC_YEAR=SPACE(3))).and.(DTOS(DOL)=SPACE(8))", {2, 4}},
        FilterCase{"(DTOS(DOL)<>SPACE(8)).and.(DTOS(DOL)<\"20110815\")", {3, 6}},
        FilterCase{"(NC_YEAR=\"E1\").or.(NC_YEAR=\"E2\")", {6}}, FilterCase{"YEAR=\"2011\".and.(READING)", {1, 4}},
        FilterCase{"QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.ON_ROLL", {1, 2, 4}},
        FilterCase{"( QKeyVal(\"SCHOOL_NUM\")=\"\" )", {1, 2, 3, 4, 5, 6}},
        FilterCase{"SELECTED.and.(QKeyVal(\"SELECTED\")=\"A\").and.(YEAR_GRP >=6).and.(YEAR_GRP <=8)", {2, 3}},
        FilterCase{"YEAR_GRP=0", {6}}, FilterCase{".not.deleted()", {1, 2, 4, 5, 6}}));

// What a filter reads is known from its text: readers that fetch only those fields rely on it.
// A tag's key (QKeyVal) may read any field, so such a filter names none.
TEST(Filters, TellWhichFieldsTheyRead) {
    struct Case {
        const char *filter;
        // An empty list means that no field is read, as with .T. or deleted(); nullopt means that
        // the fields cannot be told.
        std::optional<std::vector<int>> fields;
    };
    // Indexes are expected in ascending order and without repeats: SURNAME appears twice and
    // before YEAR_GRP in the second filter, yet the result is 4, 12.
    const Case cases[] = {
        {".not.TGT1_VERFD.and.(ON_ROLL.and.SELECTED)", std::vector<int>{1, 2, 3}},
        {"UPPER(SURNAME)=\"SMITH\".or.SURNAME=\"X\".or.YEAR_GRP=5", std::vector<int>{4, 12}},
        {"STR(YEAR_GRP,2,0)+TRIM(TYPE)=\" 5XLS\"", std::vector<int>{4, 6}},
        {".not.deleted()", std::vector<int>{}},
        {".T.", std::vector<int>{}},
        {"QKeyVal(\"SCHOOL_NUM\")=\"1234567\".and.ON_ROLL", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(Expression::compile(c.filter, yearTable()).fieldsRead(), c.fields);
    }
}

// A record whose tag key is itself computed by an expression, as a cursor's is: the inner
// evaluation runs in the middle of the outer one and must not disturb its buffers.
class KeyedByExpression : public expr::RecordAccess {
public:
    // Both arguments are kept by reference and must outlive this object. The test passes it as a
    // temporary that lives just for one call of test().
    KeyedByExpression(const FakeRecord &base, const Expression &tagExpression) : base_(base), tag_(tagExpression) {}
    Value fieldValue(int index) const override { return base_.fieldValue(index); }
    // The tag name is ignored, so any QKeyVal gets this key. Evaluating against base_ rather than
    // this object keeps a tag expression from calling back into itself.
    std::string tagKey(std::string_view) const override { return tag_.evaluate(base_).asText(); }

private:
    const FakeRecord &base_;
    const Expression &tag_;
};

TEST(Filters, TagKeysComputedDuringEvaluationKeepTheOuterValues) {
    // For record 1 this gives 1234567 followed by XLS padded to ten bytes. The outer filter
    // appends SCHOOL_NUM once more and compares all 24 bytes, so a buffer overwritten by the inner
    // evaluation would show. Record 2 also passes the first half of the filter, but its empty TYPE
    // makes the key none.
    Expression tag =
        Expression::compile("IIF(TYPE=\"XLS\".and.NC_YEAR<>\"Y2\",UPPER(SCHOOL_NUM+TYPE),\"none\")", yearTable());
    Expression filter = Expression::compile(
        "SCHOOL_NUM+NC_YEAR=\"1234567Y1\".and.QKeyVal(\"SCHOOL_NUM\")+SCHOOL_NUM=\"1234567XLS       1234567\"",
        yearTable());
    std::vector<int> ids;
    for (const FakeRecord &r : rows())
        if (filter.test(KeyedByExpression(r, tag))) ids.push_back(static_cast<int>(r.fieldValue(0).asNumber()));
    EXPECT_EQ(ids, (std::vector<int>{1}));
}

TEST(Filters, OneExpressionServesSeveralThreads) {
    // Both halves build temporary text, so threads sharing a buffer would spoil each other's
    // results. Records 1, 4 and 5 match by the XLS prefix, record 3 by a width-2 STR of 6 joined
    // to 7654321.
    Expression filter = Expression::compile(
        "UPPER(TYPE)+NC_YEAR=\"XLS\".or.(STR(YEAR_GRP,2,0)+SCHOOL_NUM==\" 67654321\")", yearTable());
    const std::vector<FakeRecord> records = rows();
    const std::vector<int> expected = select(filter, records);
    // Checked before a thread exists, since a fatal failure returns at once and destroying a
    // joinable thread ends the program.
    ASSERT_EQ(expected, (std::vector<int>{1, 3, 4, 5}));
    // Sized in advance and never resized, so each thread can write its own element without a lock.
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> threads;
    for (auto &s : seen)
        threads.emplace_back([&] {
            // A thread stops at its first wrong result and leaves the round number for the main
            // thread to check.
            for (int k = 0; k < 2000 && s.empty(); ++k)
                if (select(filter, records) != expected) s = {k};
        });
    // All threads must have ended before seen is read and before the locals they use by reference
    // go away.
    for (auto &t : threads) t.join();
    for (const auto &s : seen) EXPECT_TRUE(s.empty());
}

}  // namespace
}  // namespace tarlo::dbf::test
