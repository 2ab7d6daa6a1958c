// What a cursor shows: scopes, filters, selections, deleted records and master/detail links.

#include <gtest/gtest.h>

#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::codeOf;
using test::field;
using test::pupilKey;
using test::TempDir;
using Recnos = std::vector<std::uint32_t>;

// The expected lists are record numbers, meaning places in test::pupils(), so changing or moving a
// pupil there changes them. By PUPIL_ID the records run 2, 5, 3, 6, 1, 4.
class View : public test::OpenYearTable {};

// Bounds are inclusive and match as key prefixes: CLASS up to "3" still takes in both "3A" pupils,
// records 2 and 5, after "2C" in record 6.
TEST_F(View, ScopesShowKeysBetweenTheirBounds) {
    struct Case {
        const char *tag;
        std::string low, high;
        Recnos recnos;
    } cases[] = {
        {"PUPIL_ID", pupilKey(99), pupilKey(99), {3}},
        {"PUPIL_ID", pupilKey(98), pupilKey(98), {}},
        {"PUPIL_ID", pupilKey(12), pupilKey(500), {5, 3, 6}},
        {"SCHNAMEPUP", "9991002", "9991002", {2, 5}},               // prefix of the key
        {"SCHNAMEPUP", "9991001smith", "9991001SMITH", {6, 1, 3}},  // upper-cased
        {"SCHNAMEPUP", "9991001S", "9991001Z", {6, 1, 3}},
        {"CLASS", "3", "4A", {2, 5, 3}},
        {"CLASS", "", "3", {6, 2, 5}},
        {"CLASS", "4", "", {3, 1, 4}},  // an empty bound does not bound
    };
    // No row clears the scope before it: the next setScope replaces it, and a change of tag drops
    // it, as checked further down.
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.tag) + " [" + k.low + "," + k.high + "]");
        c.setOrder(k.tag);
        c.setScope(k.low, k.high);
        EXPECT_EQ(test::walk(c), k.recnos);
        // Walking back must give the exact reverse, equal names included. Two keys read SMITH then
        // ANNA, and the right-aligned id decides: 500 in record 6 sorts before 1234 in record 1.
        EXPECT_EQ(test::walkBack(c), Recnos(k.recnos.rbegin(), k.recnos.rend()));
        EXPECT_EQ(c.count(), k.recnos.size());
        EXPECT_EQ(c.isEmpty(), k.recnos.empty());
    }
    // The scope holds 12, 99 and 500. The seeks try the neighbour below (7), the neighbour above
    // (1234) and the upper bound itself.
    c.setOrder("PUPIL_ID");
    c.setScope(pupilKey(12), pupilKey(500));
    EXPECT_FALSE(c.seek(pupilKey(7))) << "keys outside the scope are not found";
    EXPECT_FALSE(c.seek(pupilKey(1234)));
    EXPECT_TRUE(c.seek(pupilKey(500)));
    c.clearScope();
    EXPECT_EQ(c.count(), 6u);
    c.setScope(pupilKey(99), pupilKey(99));
    c.setOrder("CLASS");
    EXPECT_FALSE(c.hasScope()) << "a scope belongs to its order";
    // The natural order has no keys to hold against bounds, so setScope throws there. codeOf gives
    // nullopt when nothing is thrown, which fails the comparison too.
    EXPECT_EQ(codeOf([&] {
                  c.setOrder("");
                  c.setScope("a", "b");
              }),
              ErrorCode::State);
}

// Record 3 is deleted first, so it tells the showDeleted rows apart: YEAR_GRP>4 with SELECTED
// holds for 1, 3 and 6, and hiding deleted records leaves 1 and 6.
TEST_F(View, FilterCountsWhatAWalkVisits) {
    c.goTo(3);
    c.deleteRecord();
    struct Case {
        const char *order;
        const char *filter;
        // Limits the row to school 9991001, records 1, 3, 4 and 6. It needs a tag whose key starts
        // with the school number.
        bool scoped;
        bool showDeleted;
        Recnos recnos;
    } cases[] = {
        {"", "", false, false, {1, 2, 4, 5, 6}},
        {"", "", false, true, {1, 2, 3, 4, 5, 6}},
        {"", "YEAR_GRP>4.and.SELECTED", false, false, {1, 6}},
        {"", "YEAR_GRP>4.and.SELECTED", false, true, {1, 3, 6}},
        {"PUPIL_ID", "YEAR_GRP>4.and.SELECTED", false, true, {3, 6, 1}},
        {"SCHNAMEPUP", ".not.DELETED()", true, true, {4, 6, 1}},
        {"SCHNAMEPUP", "DELETED()", true, true, {3}},
        {"SCHNAMEPUP", "LEARN_DIFF=\"SLD\"", true, false, {4, 1}},
        {"YEAR_GRP", "UPPER(SURNAME)=\"SMITH\"", false, false, {1, 6}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.order) + " / " + k.filter);
        // The order has to be set before the scope, because changing the order afterwards would
        // drop the scope.
        c.setShowDeleted(k.showDeleted);
        c.setOrder(k.order);
        if (k.scoped) c.setScope("9991001", "9991001");
        c.setFilter(k.filter);
        EXPECT_EQ(c.filter(), k.filter);
        EXPECT_EQ(test::walk(c), k.recnos);
        EXPECT_EQ(c.count(), k.recnos.size());
        // RecordSet equality ignores order, so a row listed in tag order, such as 4, 6, 1, still
        // matches.
        EXPECT_EQ(c.visibleRecords(), RecordSet(k.recnos));
        c.clearFilter();
        // Going back to the natural order also drops the scope, so a later unscoped row doesn't
        // inherit it.
        c.setOrder("");
    }
}

// By id, 99 (record 3) is followed by 500 (record 6), which is where the cursor lands after the
// delete.
TEST_F(View, DeletedRecordsHideAndComeBack) {
    c.setOrder("PUPIL_ID");
    ASSERT_TRUE(c.seek(pupilKey(99)));
    c.deleteRecord();
    EXPECT_EQ(c.recno(), 6u) << "the next record takes the deleted one's place";
    EXPECT_EQ(test::walk(c), (Recnos{2, 5, 6, 1, 4}));
    // recall works on the current record, so deleted records are shown while record 3 is sought
    // and brought back.
    c.setShowDeleted(true);
    ASSERT_TRUE(c.seek(pupilKey(99)));
    EXPECT_TRUE(c.isDeleted());
    c.recall();
    c.setShowDeleted(false);
    EXPECT_EQ(test::walk(c), (Recnos{2, 5, 3, 6, 1, 4}));
    // The last by id is 45678, record 4. Nothing follows it, so deleting it moves the cursor back
    // to 1234, record 1.
    c.last();
    c.deleteRecord();
    EXPECT_EQ(c.recno(), 1u) << "after the last, the one before";
    EXPECT_EQ(c.recordCount(), 6u) << "the physical count keeps deleted records";
}

TEST_F(View, SelectionsLimitMovesAndIntersect) {
    // Neither the order nor the repeated 3 matters: the set only says which records may be
    // visited, and the active order says when.
    c.setSelection(RecordSet({6, 1, 3, 5, 3}));
    EXPECT_EQ(test::walk(c), (Recnos{1, 3, 5, 6}));
    EXPECT_EQ(test::walkBack(c), (Recnos{6, 5, 3, 1}));
    c.setOrder("PUPIL_ID");
    EXPECT_EQ(test::walk(c), (Recnos{5, 3, 6, 1}));
    // Selection, filter and order act together: YEAR_GRP=5 holds for records 1 and 3, and pupil 99
    // comes before 1234.
    c.setFilter("YEAR_GRP=5");
    EXPECT_EQ(test::walk(c), (Recnos{3, 1}));
    EXPECT_EQ(c.count(), 2u);

    // The custom selection intersected with a filter's records.
    c.clearSelection();
    RecordSet filtered = c.visibleRecords();
    EXPECT_EQ(filtered, RecordSet({1, 3}));
    RecordSet chosen({3, 4, 6});
    chosen.intersect(filtered);
    EXPECT_EQ(chosen, RecordSet({3}));
    c.clearFilter();
    RecordSet all = c.visibleRecords();
    // Record 9 doesn't exist, and removing a number that isn't in the set has no effect.
    all.remove({2, 4, 9});
    EXPECT_EQ(all, RecordSet({1, 3, 5, 6}));
    c.setSelection(all);
    // Record 2 is pupil 7, first by id. The next in that order is pupil 12, record 5, which the
    // selection holds.
    c.goTo(2);  // outside the selection: moves go on from its place in the order
    EXPECT_TRUE(c.next());
    EXPECT_EQ(c.recno(), 5u);
    // An empty set is a selection of no records, which differs from having no selection.
    c.setSelection(RecordSet());
    EXPECT_TRUE(c.isEmpty());
    c.clearSelection();
    EXPECT_EQ(c.count(), 6u);
}

TEST_F(View, LocateSearchesAFieldInTheCurrentOrder) {
    c.setOrder("PUPIL_ID");
    EXPECT_TRUE(c.locate("SURNAME", Value::text("SMI"), {.partial = true, .caseInsensitive = true}));
    EXPECT_EQ(c.recno(), 3u) << "pupil 99 comes first in this order";
    EXPECT_TRUE(c.locate("SURNAME", Value::text("Smi"), {.partial = true}));
    EXPECT_EQ(c.recno(), 1u);
    // Without the partial option the whole surname must match, so "smi" doesn't find "smith".
    EXPECT_FALSE(c.locate("SURNAME", Value::text("smi")));
    EXPECT_EQ(c.recno(), 1u) << "not found: the position stays";
    // The cursor is on pupil 1234 and the match, pupil 500, lies before it, so the search isn't
    // limited to what follows the current position.
    EXPECT_TRUE(c.locate("SURNAME", Value::text("smith")));
    EXPECT_EQ(c.recno(), 6u);
    EXPECT_TRUE(c.locate("YEAR_GRP", Value::number(12)));
    EXPECT_EQ(c.recno(), 4u);
    // With nearest, a miss still returns false but moves the cursor. Folded, the surnames are
    // ADAMS, JONES, LUCJA and SMITH.
    EXPECT_FALSE(c.locate("SURNAME", Value::text("K"), {.caseInsensitive = true, .nearest = true}));
    EXPECT_EQ(c.recno(), 4u) << "the least surname after K: Łucja, compared as LUCJA";
    EXPECT_FALSE(c.locate("SURNAME", Value::text("M"), {.caseInsensitive = true, .nearest = true}));
    EXPECT_EQ(c.recno(), 3u) << "the least surname after M, the first of its equals in the order";
    EXPECT_TRUE(c.locate("SURNAME", Value::text("luc"), {.partial = true, .caseInsensitive = true}));
    EXPECT_EQ(c.recno(), 4u) << "typed without its mark";
    EXPECT_EQ(codeOf([&] { c.locate("SURNAME", Value::number(1)); }), ErrorCode::InvalidArgument);
    EXPECT_EQ(codeOf([&] { c.locate("NOSUCH", Value::number(1)); }), ErrorCode::InvalidArgument);
}

TEST_F(View, SequentialModeReadsBlocksWithoutHandlers) {
    int scrolls = 0;
    c.events().afterScroll = [&](Cursor &) { ++scrolls; };
    c.setFilter("SELECTED");
    // Cleared here so that scrolls caused by setting the filter don't count.
    scrolls = 0;
    c.setSequential(true);
    EXPECT_EQ(test::walk(c), (Recnos{1, 3, 5, 6}));
    EXPECT_EQ(test::walkBack(c), (Recnos{6, 5, 3, 1}));
    EXPECT_EQ(scrolls, 0);
    // Record 5 passes the filter until this edit clears SELECTED, so the next walk shows whether
    // blocks already read hide the change.
    c.goTo(5);
    c.edit();
    c.setField("SELECTED", Value::logical(false));
    c.post();
    EXPECT_EQ(test::walk(c), (Recnos{1, 3, 6})) << "its own posts are seen at once";
    c.setSequential(false);
    c.first();
    // Exactly one, so goTo, post and the switch back ran no scroll handler either.
    EXPECT_EQ(scrolls, 1);
}

TEST_F(View, CloseRunsItsHandlersAndDropsAnUnpostedEdit) {
    std::vector<std::string> log;
    // The logged text records what each handler can see: the filter is still set before the close,
    // and the cursor is no longer open after it.
    c.events().beforeClose = [&](Cursor &x) { log.push_back(x.filter().empty() ? "before" : "before, filtered"); };
    c.events().afterClose = [&](Cursor &x) { log.push_back(x.isOpen() ? "after, open" : "after"); };
    c.setFilter("SELECTED");
    c.first();
    c.edit();
    c.setField("SURNAME", Value::text("Unposted"));
    c.close();
    EXPECT_EQ(log, (std::vector<std::string>{"before, filtered", "after"}));
    c.open(path);
    // Only the first five characters are compared, which leaves out any padding of the field.
    EXPECT_EQ(c.field("SURNAME").asText().substr(0, 5), "Smith");
    Cursor other;
    other.open(path);
    // In the natural order this is record 1, the one the first cursor was editing when it closed.
    // An exception from edit would fail the test.
    other.first();
    other.edit();  // the lock went with the close
    other.cancel();
}

TEST_F(View, FiltersBelongToOneOpen) {
    c.setOrder("PUPIL_ID");
    c.setFilter("SELECTED");
    c.setSelection(RecordSet({1}));
    EXPECT_EQ(c.count(), 1u);
    c.close();
    c.open(path);
    EXPECT_EQ(c.filter(), "");
    // Checked with has_value because an empty selection would also be a selection, one that hides
    // everything.
    EXPECT_FALSE(c.selection().has_value());
    EXPECT_EQ(c.order(), "") << "no active tag stored";
    EXPECT_EQ(test::walk(c), (Recnos{1, 2, 3, 4, 5, 6}));
}

// A year table of the year before holding some of the pupils, and their notes.
class MasterDetail : public View {
protected:
    // The base SetUp comes first because it opens the cursor that serves as master here.
    void SetUp() override {
        View::SetUp();
        c.setOrder("PUPIL_ID");
        lastYear = dir.file("2010.DBF");
        Cursor::create(lastYear, test::yearTableFields(), test::yearTags());
        Cursor y;
        y.open(lastYear);
        // Pupil 12 is left out so that one master has no detail; five records remain.
        for (const test::Pupil &p : test::pupils())
            if (p.id != 12) test::addPupil(y, p);
        y.close();

        notes = dir.file("NOTES.DBF");
        // PUP_DATE sorts by pupil and then newest note first, because DESCEND reverses the date.
        // The PUPIL_ID tag is keyed on the number itself.
        Cursor::create(notes,
                       {field("INDEX_DATE", FieldType::Date), field("NOTE", FieldType::Character, 200),
                        field("PUPIL_ID", FieldType::Float, 10, 0)},
                       {{"PUP_DATE", "STR(PUPIL_ID,8,0)+DESCEND(DTOS(INDEX_DATE))"}, {"PUPIL_ID", "PUPIL_ID"}});
        Cursor n;
        n.open(notes);
        struct Note {
            double id;
            Date date;
            const char *text;
        } rows[] = {{99, Date::fromYmd(2010, 1, 5), "old"},
                    {1234, Date::fromYmd(2011, 3, 1), "a"},
                    {99, Date::fromYmd(2011, 2, 7), "new"},
                    {9, Date::fromYmd(2011, 2, 7), "pupil 9 is not 99"},
                    {990, Date::fromYmd(2011, 2, 7), "nor is 990"}};
        // Ids 9 and 990 guard the prefix match: STR right-aligns to eight characters, so neither
        // key starts with that of 99.
        for (const Note &r : rows) {
            n.append();
            n.setField("PUPIL_ID", Value::number(r.id));
            n.setField("INDEX_DATE", Value::date(r.date));
            n.setField("NOTE", Value::text(r.text));
            n.post();
        }
    }
    std::string lastYear, notes;
};

TEST_F(MasterDetail, DetailsFollowTheirMaster) {
    Cursor y("taMinus1");
    y.open(lastYear);
    y.setMaster(c, "PUPIL_ID", "PUPIL_ID");
    Cursor n, byNumber;
    n.open(notes);
    // The tag's key runs on into the date, so the expression supplies just the leading eight
    // characters to match. For pupil 99 that finds both notes, "new" before "old".
    n.setMaster(c, "PUPIL_ID", "PUP_DATE", "STR(PUPIL_ID,8,0)");
    byNumber.open(notes);
    byNumber.setMaster(c, "PUPIL_ID", "PUPIL_ID");  // a numeric tag: the exact value
    int scrolls = 0;
    y.events().afterScroll = [&](Cursor &) { ++scrolls; };

    struct Step {
        double master;
        std::vector<double> lastYear;
        std::vector<std::string> notes;
        std::size_t byNumber;
    } steps[] = {
        {7, {7}, {}, 0},
        {12, {}, {}, 0},  // not on roll last year
        {99, {99}, {"new", "old"}, 2},
        {500, {500}, {}, 0},
        {1234, {1234}, {"a"}, 1},
    };
    // The steps follow the master's id order, and each c.next() at the end of the loop moves all
    // three details along. Pupil 45678 is not visited.
    c.first();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.master);
        ASSERT_EQ(c.field("PUPIL_ID").asNumber(), s.master);
        EXPECT_EQ(test::walkIds(y), s.lastYear);
        EXPECT_EQ(y.isEmpty(), s.lastYear.empty());
        std::vector<std::string> got;
        for (bool on = n.first(); on; on = n.next()) {
            std::string text = n.field("NOTE").asText();
            // Strips the trailing spaces. For a blank note the search gives npos, and npos + 1 is
            // 0, so the whole text is erased.
            got.push_back(text.erase(text.find_last_not_of(' ') + 1));
        }
        EXPECT_EQ(got, s.notes);
        EXPECT_EQ(byNumber.count(), s.byNumber);
        c.next();
    }
    // A lower bound, since the walks over y run the same handler.
    EXPECT_GE(scrolls, 5) << "the detail's scroll handler runs as it follows";

    // A master with no record leaves its details empty; unlinking shows everything again.
    c.setScope(pupilKey(1), pupilKey(1));
    EXPECT_TRUE(y.isEmpty());
    EXPECT_EQ(y.count(), 0u);
    y.clearMaster();
    EXPECT_EQ(y.count(), 5u);
    c.close();
    EXPECT_TRUE(n.isEmpty()) << "a closed master";
    c.open(path);
    c.setOrder("PUPIL_ID");
    // Reopening left the scope on pupil 1 behind, so 1234 can be found again. The link is not set
    // a second time.
    c.seek(pupilKey(1234));
    EXPECT_EQ(n.count(), 1u) << "the link outlives the master's close";

    // The append takes PUPIL_ID from the master's current record, so the posted note falls within
    // the link and the count goes from 1 to 2.
    n.append();
    EXPECT_EQ(n.field("PUPIL_ID").asNumber(), 1234) << "a new detail record belongs to the master's";
    n.setField("NOTE", Value::text("b"));
    n.setField("INDEX_DATE", Value::date(Date::fromYmd(2012, 1, 1)));
    n.post();
    EXPECT_EQ(n.count(), 2u);
}

// The link is set while y is still closed, and the master moves before y opens. Opening must pick
// up the master's current pupil, 500.
TEST_F(MasterDetail, DetailsAreOpenedLinked) {
    Cursor y;
    y.setMaster(c, "PUPIL_ID", "PUPIL_ID");
    c.seek(pupilKey(500));
    y.open(lastYear);
    EXPECT_EQ(test::walkIds(y), std::vector<double>{500});
    // c is already the master of y, so linking it the other way would make each follow the other.
    EXPECT_EQ(codeOf([&] { c.setMaster(y, "PUPIL_ID", "PUPIL_ID"); }), ErrorCode::InvalidArgument) << "a cycle";
    Cursor bad;
    bad.open(lastYear);
    EXPECT_EQ(codeOf([&] { bad.setMaster(c, "NOSUCH", "PUPIL_ID"); }), ErrorCode::InvalidArgument);
}

}  // namespace
}  // namespace tarlo::dbf
