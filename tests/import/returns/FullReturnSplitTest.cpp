// The pupil data rebuilt from the full table of the anonymised returns: what each row becomes,
// what is emptied, the restore point, a failure part-way putting everything back, and the tables
// and installations it refuses before anything changes.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/conversions/LevelTable.h"
#include "import/returns/ReturnsContext.h"
#include "import/returns/FullReturnSplit.h"
#include "tests/core/maintenance/MaintenanceTree.h"

namespace tarlo::imports::returns::test {
namespace {

using core::test::MaintenanceTree;
using ui::Button;
using ui::MessageKind;
namespace fs = std::filesystem;

// One row of the full table, holding just the columns the tests vary; writeFull puts the same
// ethnicity, language and SEN status into each row. The dob is written yyyymmdd, as Date::fromDtos
// reads it, and a score field that is not in the map is left unset in the table.
struct FullRow {
    std::string sex, dob, year, school, need;
    bool fsm = false;
    std::map<std::string, double> scores;  // score field -> score
};

// A School of 2012 with its year tables back to 2000, and a full table in a folder of its own.
struct SplitTree : MaintenanceTree {
    // The history is the number of years before the effective one, so the defaults give 2012 -
    // 2000 = 12 and the tables reach back to 2000. A test that changes the year has to change the
    // history with it to keep the same first year.
    SplitTree(int year = kFullReturnLastYear, int history = kFullReturnLastYear - kFullReturnFirstYear)
        : MaintenanceTree(year, history) {
        fs::create_directories(folder);
    }

    // The first aspect's result field and the score fields of the full table for two years.
    std::string result() const { return core::trimmedRight(ctx.aspects.AspectResultFields.at(0)); }
    // Adding 100 and dropping the first digit keeps the leading zero of the year: 2005 gives 5,
    // then 105, then "05", so the field name ends in _S05; 2012 ends in _S12.
    std::string score(int year) const {
        return core::trimmedRight(ctx.lookups.AspectExportFields.at(0)) + "_S" + std::to_string(year % 100 + 100).substr(1);
    }

    // Writes FULL.DBF into the tree's folder. A name in leaveOut is dropped from the structure and
    // skipped again when the rows are filled, so one function makes both the complete table and
    // one that lacks columns.
    void writeFull(const std::vector<FullRow> &rows, const std::vector<std::string> &leaveOut = {}) {
        using dbf::FieldType;
        std::vector<dbf::FieldDef> fields;
        auto add = [&](const std::string &name, FieldType type, int width, int decimals = 0) {
            if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end())
                fields.push_back({name, type, width, decimals});
        };
        add("SEX", FieldType::Character, 1);
        add("DOB", FieldType::Date, 8);
        add("ETHNICITY", FieldType::Character, 4);
        add("FIRST_LANG", FieldType::Character, 3);
        add("YEAR", FieldType::Character, 2);
        add("LEA_NUM", FieldType::Character, 3);
        add("SCHOOL_NUM", FieldType::Character, 7);
        add("SEN_STATUS", FieldType::Character, 1);
        add("FSM", FieldType::Logical, 1);
        add("IN_CARE", FieldType::Logical, 1);
        for (const char *n : {"PLASCNEED1", "PLASCNEED2", "PLASCNEED3", "LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"})
            add(n, FieldType::Character, 4);
        add("PROVISION", FieldType::Character, 20);
        // Two of the years get a score column, the last one and 2005. The years between have none,
        // which is what lets a test expect a blank result for 2006.
        add(score(2012), FieldType::Numeric, 6, 2);
        add(score(2005), FieldType::Numeric, 6, 2);
        const std::string path = folder + "/FULL.DBF";
        dbf::Cursor::create(path, fields);
        dbf::Cursor c;
        c.open(path);
        // The same filter as in add, so that no value is set for a column the table was created
        // without.
        const auto set = [&](const std::string &name, const dbf::Value &v) {
            if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end()) c.setField(name, v);
        };
        // An empty list leaves a table with its full structure and no records, which the "no
        // pupils" case relies on. IN_CARE, PROVISION and the second and third needs have columns
        // but are given no value here.
        for (const FullRow &r : rows) {
            c.append();
            set("SEX", dbf::Value::text(r.sex));
            set("DOB", dbf::Value::date(dbf::Date::fromDtos(r.dob)));
            set("ETHNICITY", dbf::Value::text("WBRI"));
            set("FIRST_LANG", dbf::Value::text("ENG"));
            set("YEAR", dbf::Value::text(r.year));
            set("LEA_NUM", dbf::Value::text(r.school.substr(0, 3)));
            set("SCHOOL_NUM", dbf::Value::text(r.school));
            set("SEN_STATUS", dbf::Value::text("S"));
            set("FSM", dbf::Value::logical(r.fsm));
            set("PLASCNEED1", dbf::Value::text(r.need));
            for (const auto &[field, value] : r.scores) set(field, dbf::Value::number(value));
            c.post();
        }
        c.close();
    }

    // Reads a whole pupil table into memory, keyed by field name, in the order the cursor walks
    // it. The tests index the result by position, so they also depend on that order being the
    // order of the full table's rows.
    std::vector<std::map<std::string, dbf::Value>> rowsOf(const std::string &file) {
        std::vector<std::map<std::string, dbf::Value>> out;
        dbf::Cursor c;
        open(c, ppd(file));
        for (bool on = c.first(); on; on = c.next()) {
            std::map<std::string, dbf::Value> row;
            for (const dbf::FieldDef &f : c.fields()) row[f.name] = c.field(f.name);
            out.push_back(row);
        }
        return out;
    }

    // The expected code is worked out from the installation's own level table: the score is moved
    // to the nearest one the NC scale holds, then looked up. The tests therefore fix no code
    // numbers of their own.
    int levelCode(double score) const {
        const core::LevelTable &levels = ctx.lookups.Levels;
        return core::CodeForScore(levels, "NC", core::NearestTableScore(levels, "NC", score));
    }

    // Answers the question (and, through the steps, the exclusive-use question).
    bool run(Button answer = Button::Yes) {
        // The answer has to be queued before the call, because the question is asked while the
        // split is running.
        if (started) ui.answer(answer);
        return SplitFullReturn(fullReturnParts(ctx), ui, folder, steps());
    }

    // Initialised after the MaintenanceTree base, whose tree.box it needs, and before the
    // constructor's body, which creates the folder.
    std::string folder = tree.box.at("analysis");
};

// The rows differ in what they lack: the first has scores for both years, the second for 2012
// alone, the third has neither a score nor a need.
std::vector<FullRow> threePupils(const SplitTree &t) {
    return {{"M", "20050304", "7", "9991234", "ASD", true, {{t.score(2012), 2.3}, {t.score(2005), 1.1}}},
            {"F", "20061120", "6", "9995678", "SLD", false, {{t.score(2012), 0.6}}},
            {"F", "20040101", "8", "9991234", "", false, {}}};
}

TEST(FullReturnSplit, EachRowBecomesAPupilWithItsYearsAndNothingOfThePupilsBefore) {
    SplitTree t;
    ASSERT_TRUE(t.started);
    ASSERT_GT(t.records(t.ppd("2012.dbf")), 0u) << "the demo's pupils, which the rebuild replaces";
    t.writeFull(threePupils(t));
    ASSERT_TRUE(t.run());

    const auto pupils = t.rowsOf("Pupils.dbf");
    ASSERT_EQ(pupils.size(), 3u);
    // Pupils are numbered afresh from 10000001 in the order of the rows; the ids of the demo's
    // pupils are not carried over.
    const double ids[] = {10000001, 10000002, 10000003};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(pupils[i].at("PUPIL_ID").asNumber(), ids[i]);
    EXPECT_EQ(pupils[0].at("SEX").asText(), "M");
    EXPECT_EQ(pupils[0].at("DOB").asDate().toDtos(), "20050304");
    EXPECT_EQ(core::trimmedRight(pupils[1].at("ETHNICITY").asText()), "WBRI");

    const auto last = t.rowsOf("2012.dbf");
    ASSERT_EQ(last.size(), 3u);
    EXPECT_TRUE(last[0].at("ON_ROLL").asLogical());
    EXPECT_TRUE(last[0].at("SELECTED").asLogical());
    EXPECT_EQ(last[0].at("YEAR_GRP").asNumber(), 7);
    EXPECT_EQ(last[1].at("SCHOOL_NUM").asText(), "9995678");
    EXPECT_TRUE(last[0].at("FSM").asLogical());
    EXPECT_FALSE(last[1].at("FSM").asLogical());
    EXPECT_EQ(core::trimmedRight(last[0].at("PLASCNEED1").asText()), "ASD");
    // The return has no assessment date of its own, so the expected one is 1 June of its last
    // year.
    EXPECT_EQ(last[0].at("ASSESSED").asDate().toDtos(), "20120601");
    // Checked first so that the comparison below cannot pass by matching zero with zero.
    ASSERT_GT(t.levelCode(2.3), 0);
    EXPECT_EQ(last[0].at(t.result()).asNumber(), t.levelCode(2.3));
    EXPECT_EQ(last[1].at(t.result()).asNumber(), t.levelCode(0.6));
    EXPECT_TRUE(last[2].at(t.result()).isBlank()) << "no score, no result";

    // Every year has a record of every pupil; only the return's last year carries the school.
    for (int year = kFullReturnFirstYear; year < kFullReturnLastYear; ++year) {
        // The third pupil has no score at all and must still have a record in each earlier year.
        const auto rows = t.rowsOf(std::to_string(year) + ".dbf");
        ASSERT_EQ(rows.size(), 3u) << year;
        EXPECT_EQ(rows[2].at("PUPIL_ID").asNumber(), 10000003) << year;
        EXPECT_FALSE(rows[0].at("ON_ROLL").asLogical()) << year;
        EXPECT_TRUE(rows[0].at("SCHOOL_NUM").asText().find_first_not_of(' ') == std::string::npos) << year;
    }
    EXPECT_EQ(t.rowsOf("2005.dbf")[0].at(t.result()).asNumber(), t.levelCode(1.1));
    EXPECT_TRUE(t.rowsOf("2006.dbf")[0].at(t.result()).isBlank());

    EXPECT_EQ(t.records(t.ppd("NOTES.DBF")), 0u);
    // The counter must have reached the highest id given out, or the next new pupil could receive
    // an id already in use.
    EXPECT_GE(t.rowsOf("PupilCounter.dbf").at(0).at("NXTPUPILID").asNumber(), 10000003);
    EXPECT_EQ(t.restorePointTypes, std::vector<std::string>{"BCK_FULL_SPLIT"});
    EXPECT_EQ(t.putBacks, 0);
    EXPECT_TRUE(t.lockFree());
    EXPECT_EQ(t.ui.lastMessage().kind, MessageKind::Information);
    EXPECT_NE(t.ui.lastMessage().text.find("3 pupils"), std::string::npos) << t.ui.lastMessage().text;
}

TEST(FullReturnSplit, AFailurePartWayPutsEveryTableBack) {
    SplitTree t;
    t.writeFull(threePupils(t));
    // Taken after the full table is written, so the only changes it can reveal are those of the
    // split.
    const auto before = t.tables();
    t.failAtRecord = 2;  // the first pupil is written, its years too
    EXPECT_FALSE(t.run());
    EXPECT_EQ(t.putBacks, 1);
    EXPECT_EQ(t.tables(), before);
    EXPECT_TRUE(t.lockFree());
    const ui::Message &m = t.ui.lastMessage();
    EXPECT_EQ(m.kind, MessageKind::Error);
    EXPECT_NE(m.text.find("Disk full while writing record 2"), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("restored to its state before the rebuild"), std::string::npos) << m.text;
}

// Each refusal says why and leaves the pupil data as it was, without a restore point.
TEST(FullReturnSplit, RefusesBeforeAnythingChanges) {
    struct Case {
        const char *name;
        int year;  // the installation's effective year
        std::function<void(SplitTree &)> arrange;
        Button answer;
        const char *said;  // in the last message; empty: no message after the question
    };
    // The unreadable file is named in lower case while writeFull uses capitals; expecting "cannot
    // be read" instead of "There is no full return table" shows that the file is found either way.
    const Case cases[] = {
        {"no full table", 2012, [](SplitTree &) {}, Button::None, "There is no full return table FULL.DBF"},
        {"another effective year", 2011, [](SplitTree &t) { t.writeFull(threePupils(t)); }, Button::None,
         "only when the effective year is 2012; it is 2011"},
        {"a field missing", 2012, [](SplitTree &t) { t.writeFull(threePupils(t), {"SCHOOL_NUM", "FSM"}); },
         Button::None, "lacks the fields SCHOOL_NUM, FSM"},
        {"no pupils", 2012, [](SplitTree &t) { t.writeFull({}); }, Button::None, "holds no pupils"},
        {"not a table", 2012, [](SplitTree &t) { shell::test::writeBytes(t.folder + "/full.dbf", "not a table"); },
         Button::None, "cannot be read"},
        {"the question answered No", 2012, [](SplitTree &t) { t.writeFull(threePupils(t)); }, Button::No, ""},
        {"exclusive use declined", 2012,
         [](SplitTree &t) {
             t.writeFull(threePupils(t));
             // The rebuild question is answered Yes here, so the refusal comes from the later
             // request for exclusive use.
             t.confirmYes = false;
         },
         Button::Yes, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, so no answer, message or table carries over. The history
        // follows the year: 2011 gives 11 and the tables still begin at 2000.
        SplitTree t(c.year, c.year - kFullReturnFirstYear);
        c.arrange(t);
        const auto before = t.tables();
        // Starting the tree may already have shown messages, so the later checks count from here.
        const std::size_t messages = t.ui.messages().size();
        if (c.answer != Button::None) t.ui.answer(c.answer);
        // Called directly because run() would queue an answer even for the cases refused before
        // the question is asked.
        EXPECT_FALSE(SplitFullReturn(fullReturnParts(t.ctx), t.ui, t.folder, t.steps()));
        EXPECT_EQ(t.tables(), before);
        EXPECT_TRUE(t.restorePointTypes.empty());
        EXPECT_TRUE(t.lockFree());
        const auto shown = t.ui.messages();
        if (*c.said) {
            ASSERT_GT(shown.size(), messages);
            EXPECT_NE(shown.back().text.find(c.said), std::string::npos) << shown.back().text;
            EXPECT_NE(shown.back().text.find("Nothing has been changed."), std::string::npos);
        } else {
            // Exactly one more message also shows that declining exclusive use adds none of its
            // own to this list.
            EXPECT_EQ(shown.size(), messages + 1) << "only the question";
        }
    }
}

}  // namespace
}  // namespace tarlo::imports::returns::test
