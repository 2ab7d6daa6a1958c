// A report over an engine cursor: its filter and order decide the rows; groups nest on fields
// and on an xBase expression evaluated by the engine; footers print with their group's last row.

#include <gtest/gtest.h>

#include "core/dbf/cursor/Cursor.h"
#include "reports/document/ReportLayout.h"
#include "tests/reports/ReportFixtures.h"

namespace tarlo::reports {
namespace {

// Gives each test its own table of seven pupils and an open cursor on it, ordered by class, sex
// and surname. The tests put a row source over this cursor and compare the printed texts with what
// its filter, order and position select.
class CursorSource : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder per test: ctest runs the cases of this fixture side by side.
        path = test::outputFolder(std::string("cursor-source-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "/pupils.dbf";
        // The index named CLASS sorts on class, sex and surname together, so within a class F
        // comes before M and the surnames follow alphabetically.
        dbf::Cursor::create(path,
                            {{"SURNAME", dbf::FieldType::Character, 20},
                             {"CLASS", dbf::FieldType::Character, 4},
                             {"SEX", dbf::FieldType::Character, 1},
                             {"YEAR_GRP", dbf::FieldType::Numeric, 2},
                             {"ON_ROLL", dbf::FieldType::Logical, 1}},
                            {{"CLASS", "CLASS+SEX+SURNAME", {}, false, false, false, false, true}});
        pupils.open(path, {.mode = dbf::OpenMode::Exclusive});
        // The rows are entered out of order, Evans before Adams, so a report that ignored the
        // index would show it. Brown is the one pupil not on roll and must vanish under the
        // filter.
        const struct {
            const char *surname, *cls, *sex;
            int year;
            bool onRoll;
        } rows[] = {{"Evans", "7A", "M", 7, true}, {"Adams", "7A", "F", 7, true}, {"Brown", "7A", "M", 7, false},
                    {"Clark", "8B", "F", 8, true}, {"Davis", "8B", "F", 8, true}, {"Ford", "8B", "M", 8, true},
                    {"Green", "9C", "M", 9, true}};
        for (const auto &r : rows) {
            pupils.append();
            pupils.setField("SURNAME", dbf::Value::text(r.surname));
            pupils.setField("CLASS", dbf::Value::text(r.cls));
            pupils.setField("SEX", dbf::Value::text(r.sex));
            pupils.setField("YEAR_GRP", dbf::Value::number(r.year));
            pupils.setField("ON_ROLL", dbf::Value::logical(r.onRoll));
            pupils.post();
        }
        // Nested groups need the rows of a class, and within it those of a sex, next to each
        // other; this order provides that.
        pupils.setOrder("CLASS");
    }

    std::string path;
    dbf::Cursor pupils;
};

TEST_F(CursorSource, NestedGroupsOnFieldAndExpressionWithFooters) {
    Report r;
    r.title = "Classes";
    r.setRowSource(std::make_unique<CursorRows>(pupils));
    ReportGroup &byClass = r.addGroup("ClassHeader", "CLASS", 16, "ClassFooter", 16);
    byClass.header->addData("dbClass", {0, 0, 100, 16}, "CLASS");
    byClass.footer->addText("lblClassEnd", {0, 0, 200, 16});
    // The footer reads its values from the cursor, which must still answer for the last row of the
    // closing group and not the first of the next: "end 7A after Evans", not Clark.
    byClass.footer->beforePrint = [](BandEvent &e) {
        e.report.control("lblClassEnd").text =
            "end " + displayText(e.data()->value("CLASS")) + " after " + displayText(e.data()->value("SURNAME"));
    };
    // The expression is given as text and evaluated by the engine per row. The header hook
    // evaluates the same expression to print its value, so the two strings must stay alike.
    ReportGroup &bySex = r.addGroup("SexHeader", "IIF(SEX=\"M\",\"Boys\",\"Girls\")", 16);
    bySex.header->addText("lblSex", {20, 0, 100, 16});
    bySex.header->beforePrint = [](BandEvent &e) {
        e.report.control("lblSex").text = displayText(e.data()->evaluate("IIF(SEX=\"M\",\"Boys\",\"Girls\")"));
    };
    r.detail("DetailBand1", 16).addData("dbSurname", {40, 0, 200, 16}, "SURNAME");
    // Set after the row source was built, and still expected to decide which rows print.
    pupils.setFilter("ON_ROLL");

    ReportPages pages(r, RenderTarget::Preview);
    Page p;
    ASSERT_TRUE(pages.next(p));
    std::string texts;
    for (const TextRun *t : p.textsInReadingOrder()) texts += t->text + "|";
    // From 8B to 9C the sex value stays "Boys", yet the Boys heading prints again: a change in the
    // outer group restarts the inner one. Brown is absent because of the filter.
    EXPECT_EQ(texts, "7A|Girls|Adams|Boys|Evans|end 7A after Evans|8B|Girls|Clark|Davis|Boys|Ford|end 8B after Ford|"
                     "9C|Boys|Green|end 9C after Green|");
    EXPECT_FALSE(pages.next(p));
}

TEST_F(CursorSource, CurrentRecordReportPrintsOnePass) {
    Report r;
    // Unlike CursorRows this source prints just the record the cursor stands on. The cursor is
    // moved after the source is made, so the position counts at print time.
    r.setRowSource(std::make_unique<CurrentRecordRows>(pupils));
    r.detail("DetailBand1", 16).addData("dbSurname", {0, 0, 200, 16}, "SURNAME");
    // The key stops after the sex, so a partial seek lands on the first girl of 8B, Clark. Davis
    // matches the same key but must not print.
    ASSERT_TRUE(pupils.seek("8B  F", dbf::SeekMode::Partial));  // CLASS is 4 wide
    ReportPages pages(r, RenderTarget::Preview);
    Page p;
    ASSERT_TRUE(pages.next(p));
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_EQ(p.texts[0].text, "Clark");
    EXPECT_FALSE(pages.next(p));
}

// Trailing blanks are dropped, numbers show no needless decimals unless a count is given (2.5 with
// 2 becomes "2.50"), dates put the day first, and a blank number prints as nothing, not as 0.
TEST(DisplayText, FieldValuesAsReportsPrintThem) {
    EXPECT_EQ(displayText(dbf::Value::text("Smith   ")), "Smith");
    EXPECT_EQ(displayText(dbf::Value::number(7)), "7");
    EXPECT_EQ(displayText(dbf::Value::number(2.5)), "2.5");
    EXPECT_EQ(displayText(dbf::Value::number(2.5), 2), "2.50");
    EXPECT_EQ(displayText(dbf::Value::date(dbf::Date::fromYmd(2016, 3, 5))), "05/03/2016");
    EXPECT_EQ(displayText(dbf::Value::logical(true)), "True");
    EXPECT_EQ(displayText(dbf::Value::blankOf(dbf::ValueType::Number)), "");
}

}  // namespace
}  // namespace tarlo::reports
