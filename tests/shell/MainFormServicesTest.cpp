// The main window's service routines over real tables: the school's group lists, the basis of
// need, group headings, external-source flags, the last System manager and use-once passwords.
#include <gtest/gtest.h>

#include "core/analysis/AnalysisServices.h"
#include "core/lookups/ListLoaders.h"
#include "users/UserAccounts.h"
#include "users/UserAccountsContext.h"
#include "users/UseOncePassword.h"
#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using security::passwordMatches;
using security::passwordRecord;
using ::tarlo::test::ScriptedUserInterface;
using users::ConsumeUseOncePassword;
using users::kUseOncePasswordDigits;
using users::MakeUseOncePassword;

// Runs the service routines on a fully started school whose tables each test fills with a few rows
// of its own. Services starts the program on a new demo tree for every test, since the tests
// change settings, lists and tables. yearTable swaps the current-year table for the given YearRow
// rows and returns a cursor on the first, which the routines for a single pupil take as their
// record. Outcomes are read from return values, the context's lists, the messages of the scripted
// user interface, or fields of the table. The password record test at the end needs none of this.
struct YearRow {
    const char *school;
    const char *cls;
    int yearGroup;  // 0: blank
    const char *learn = "";
    const char *other1 = "";
    const char *other2 = "";
};

// A started school whose current-year table holds only the given rows.
class Services : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a half-started context. The startup
    // object may go at the end of SetUp, as the tests work only with what it left in ctx.
    void SetUp() override {
        MainFormStartup startup(ctx, ui, tree.startupOptions());
        ASSERT_TRUE(startup.FormCreate());
    }

    // Returns the fixture's one cursor, so a second call needs the first cursor closed, and a
    // reference from an earlier call then shows the new rows.
    dbf::Cursor &yearTable(const std::vector<YearRow> &rows) {
        core::TableComponent &t = ctx.dmPupilData.taMinus0;
        const std::string path = t.filePath();
        fs::remove(path);
        // Takes the four characters of ".dbf" off and puts ".nsx" on. An index file left behind
        // would still describe the rows just removed.
        fs::remove(path.substr(0, path.size() - 4) + ".nsx");
        t.createTable();
        dbf::CursorOptions o;
        o.password = kPassword;
        year_.open(path, o);
        double id = 1;
        for (const YearRow &r : rows) {
            year_.append();
            year_.setField("SCHOOL_NUM", text(r.school));
            year_.setField("CLASS", text(r.cls));
            // A year group of 0 leaves the field blank instead of storing a zero, which gives the
            // tests a pupil without a year group.
            if (r.yearGroup) year_.setField("YEAR_GRP", number(r.yearGroup));
            year_.setField("LEARN_DIFF", text(r.learn));
            year_.setField("OTHERNEED1", text(r.other1));
            year_.setField("OTHERNEED2", text(r.other2));
            year_.setField("PUPIL_ID", number(id++));
            year_.post();
        }
        // After the loop the cursor stands on the last row added; callers expect the first.
        year_.first();
        return year_;
    }

    // ctx is initialised from the tree, so the tree comes first. The cursor comes last and is
    // therefore destroyed, and its file let go, before the tree.
    StartupTree tree;
    core::AppContext ctx{tree.app()};
    ScriptedUserInterface ui;
    dbf::Cursor year_;
};

TEST_F(Services, SchoolGroupListsHoldEachValueOnceInOrder) {
    yearTable(
        {{"9991234", "", 7}, {"9991234", "7A", 7}, {"9991234", "7A", 8}, {"9991234", "7B", 0}, {"9990001", "ZZ", 10}});
    // The loader reads the same table by itself, so the test lets go of it first.
    year_.close();
    core::LoadSchoolGroupLists(core::listLoaderParts(ctx), true, true, true);
    // Four of the five rows belong to school 9991234; "ZZ" and year 10 of the other school must
    // not show up. Class 7A occurs twice and is listed once, and a blank class counts as a value.
    // Years 7, 7 and 8 give Y07 and Y08, both in KS3, while the blank year adds nothing.
    EXPECT_EQ(ctx.lookups.SchoolClasses, (core::StringList{"", "7A", "7B"}));
    EXPECT_EQ(ctx.lookups.SchoolKeyStages, (core::StringList{"KS3"}));
    EXPECT_EQ(ctx.lookups.SchoolNcYears, (core::StringList{"Y07", "Y08"}));
    EXPECT_FALSE(ctx.dmPupilData.taLookupLists.isOpen());

    // An entry no row could give: it survives only if a list that was not asked for is neither
    // refilled nor cleared.
    ctx.lookups.SchoolClasses = {"stale"};
    core::LoadSchoolGroupLists(core::listLoaderParts(ctx), true, false, false);
    EXPECT_EQ(ctx.lookups.SchoolClasses, (core::StringList{"stale"})) << "only the lists asked for are refilled";
}

struct BasisCase {
    int setting;
    const char *choice;
    YearRow row;
    const char *expected;
};

TEST_F(Services, BasisNeedKey) {
    // With setting 1, "Default" takes the pupil's own need: LEARN_DIFF first, then the other
    // needs, passing over "None" and blanks, and "ANY" if nothing is left. A need chosen by name
    // replaces the pupil's own, and setting 0 gives "ANY" whatever is chosen. Keys are padded to
    // five characters but not cut, so "ASD" gets two spaces and "PMLD12" keeps its six characters.
    const BasisCase cases[] = {
        {1, "Default", {"9991234", "", 7, "None", "", "ASD"}, "ASD  "},
        {1, "Default", {"9991234", "", 7, "SLD", "HI", ""}, "SLD  "},
        {1, "Default", {"9991234", "", 7, "None", "None", ""}, "ANY  "},
        {1, "Ignore", {"9991234", "", 7, "SLD", "", ""}, "ANY  "},
        {1, "SEMH", {"9991234", "", 7, "SLD", "", ""}, "SEMH "},
        {0, "SEMH", {"9991234", "", 7, "SLD", "", ""}, "ANY  "},
        {1, "PMLD12", {"9991234", "", 7, "", "", ""}, "PMLD12"},
    };
    for (const BasisCase &c : cases) {
        ctx.analysis.BasisNeedSetting = c.setting;
        dbf::Cursor &record = yearTable({c.row});
        EXPECT_EQ(core::SetBasisNeed(ctx.analysis, c.choice, record), c.expected) << c.choice << " " << c.row.learn;
        // The key is both returned and kept in the analysis state; the two must agree.
        EXPECT_EQ(ctx.analysis.BasisNeedKey, c.expected);
        // The next pass deletes the table file and opens a new one with this same cursor.
        record.close();
    }
}

TEST_F(Services, GroupHeadings) {
    dbf::Cursor &record = yearTable({{"9991234", "7A", 7}});
    // YearRow has no member for these fields, so the row is edited after it has been added.
    record.edit();
    record.setField("FSM", logical(true));
    record.setField("SEN_STATUS", text("S"));
    record.setField("READING", number(30));
    record.post();

    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), record, "CLASS", false), "Class 7A");
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), record, "FSM", false),
              "Pupils entitled to Free School Meals");
    // IN_CARE was never set: a blank logical field reads as no and still gets a heading.
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), record, "IN_CARE", false), "Pupils not in LA care");
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), record, "SEN_STATUS", false), "Statement");
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), record, "LEARN_DIFF", false),
              "Pupils with no Degree of learning difficulty");
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), record, "READING", false, "CurrentRankingReport"),
              "Result for 'Reading': 3b");
    // The report's name decides: the ranking report above names the level of a result (30 is
    // "3b"), while GroupReport gives no heading for a pupil with a result and one only where the
    // result is blank, as for WRITING.
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), record, "READING", false, "GroupReport"), "");
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), record, "WRITING", false, "GroupReport"),
              "Pupils with no result for 'Writing'");
    // The filter's caption is accepted here in place of a field name.
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), record, ctx.lookups.PupilPremiumFilterText, false),
              "Pupils not eligible for pupil premium");

    // The analyses' working rows carry the group's value in GROUP_VAL.
    dbf::Cursor comp;
    dbf::CursorOptions o;
    o.password = kPassword;
    comp.open(ctx.folders.TempFolder + "/CompData.dbf", o);
    // CLASS and GROUP_VAL differ on purpose, so the heading shows which was read: the last
    // argument true takes GROUP_VAL (7B), false the named field itself (7A).
    comp.append();
    comp.setField("CLASS", text("7A"));
    comp.setField("GROUP_VAL", text("7B"));
    comp.post();
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), comp, "CLASS", true), "Class 7B");
    EXPECT_EQ(core::GroupHeadingText(core::groupHeadingParts(ctx), comp, "CLASS", false), "Class 7A");
}

TEST_F(Services, ExternalSourceFlags) {
    const std::string external = tree.data("Data/SET/ExternalData.dbf");
    // PIVATS 5 flags MUSIC, which PIVATS 4 does not: PIVATS combines both.
    setFields(external, {{"MUSIC", logical(true)}}, 2);

    // With no definitive source not one aspect may be flagged.
    ctx.settings.DefinitiveSourceName = "";
    core::LoadExternalSourceAspectFlags(core::listLoaderParts(ctx));
    EXPECT_EQ(
        std::count(ctx.aspects.ExternalSourceAspectFlags.begin(), ctx.aspects.ExternalSourceAspectFlags.end(), true),
        0);

    // Finds the flag by field name, since the flags run parallel to AspectResultFields.
    const auto index = [&](const char *field) {
        return static_cast<std::size_t>(core::listIndexOf(ctx.aspects.AspectResultFields, field));
    };
    ctx.settings.DefinitiveSourceName = "PIVATS";
    core::LoadExternalSourceAspectFlags(core::listLoaderParts(ctx));
    EXPECT_TRUE(ctx.aspects.ExternalSourceAspectFlags.at(index("READING")));
    EXPECT_TRUE(ctx.aspects.ExternalSourceAspectFlags.at(index("MUSIC")));
    EXPECT_FALSE(ctx.aspects.ExternalSourceAspectFlags.at(index("DATA")));

    ctx.settings.DefinitiveSourceName = "B Squared";
    core::LoadExternalSourceAspectFlags(core::listLoaderParts(ctx));
    // DATA was false under PIVATS and is true now, so a second load does replace the earlier
    // flags.
    EXPECT_TRUE(ctx.aspects.ExternalSourceAspectFlags.at(index("DATA")));
    EXPECT_FALSE(ctx.aspects.ExternalSourceAspectFlags.at(index("INTERACT")));
}

TEST_F(Services, TheLastSystemManagerIsWarnedAbout) {
    const std::string usersFile = ctx.dmSettings.taUsers.filePath();
    // Each call opens a cursor of its own, which is gone on return, so the row is posted and the
    // table released before the accounts are checked.
    auto addUser = [&](const char *id, const char *role, bool live) {
        dbf::Cursor users;
        dbf::CursorOptions o;
        o.password = kPassword;
        users.open(usersFile, o);
        users.append();
        users.setField("USER_ID", text(id));
        users.setField("ROLE", text(role));
        users.setField("LIVE", logical(live));
        users.post();
    };
    struct Step {
        const char *id, *role;
        bool live;
        bool warned;
    };
    // Users add up from step to step, and the warning is for exactly one live manager. After 0001
    // there is none, after 0002 one; 0003 is not live, so it is still one; 0004 makes two and the
    // warning stops.
    const Step steps[] = {{"0001", "Teacher", true, false},
                          {"0002", "System manager", true, true},
                          {"0003", "System manager", false, true},
                          {"0004", "System manager", true, false}};
    for (const Step &s : steps) {
        addUser(s.id, s.role, s.live);
        ctx.user.SingleManagerWarned = false;  // as after a new login
        // A new message box for each step, so the counts start at 0.
        ScriptedUserInterface box;
        users::WarnSingleSystemManager(users::userAccountParts(ctx), box, true);
        ASSERT_EQ(box.messages().size(), s.warned ? 1u : 0u) << s.id;
        if (s.warned) {
            EXPECT_EQ(box.lastMessage().helpContext, 115);
            EXPECT_TRUE(
                box.lastMessage().text.ends_with("'Admin | Maintain TARLO user accounts for this installation'."));
        }
        // Called again without resetting SingleManagerWarned: the count must stay as it was.
        users::WarnSingleSystemManager(users::userAccountParts(ctx), box, false);
        EXPECT_EQ(box.messages().size(), s.warned ? 1u : 0u) << s.id << ": once per login";
    }
}

TEST_F(Services, SubjectTreeLeavesAreTheAspects) {
    std::vector<std::string> leaves;
    // A std::function, because a lambda held in auto cannot call itself by name. Children are
    // visited in order, so the leaves come out in tree order, from Reading to Attention.
    std::function<void(const core::SubjectTreeNode &)> walk = [&](const core::SubjectTreeNode &n) {
        if (n.children.empty()) leaves.push_back(n.text);
        for (const auto &c : n.children) walk(c);
    };
    walk(ctx.lookups.SubjectTree);
    EXPECT_EQ(ctx.lookups.SubjectTree.text, "Overall average");
    EXPECT_EQ(ctx.lookups.EvidenceTree.text, "All aspects and subjects");
    ASSERT_EQ(leaves.size(), 26u);
    EXPECT_EQ(leaves.front(), "Reading");
    EXPECT_EQ(leaves.back(), "Attention");
}

TEST_F(Services, UseOncePasswordIsRandomHashedExpiringAndWorksOnce) {
    dbf::Cursor users;
    dbf::CursorOptions o;
    o.password = kPassword;
    // The cursor stays on the new user's row throughout; the password routines read and write the
    // record it stands on.
    users.open(ctx.dmSettings.taUsers.filePath(), o);
    users.append();
    users.setField("USER_ID", text("0001"));
    users.post();

    const double now = 40664.5;  // 30/04/2011 12:00
    const std::string password = MakeUseOncePassword(users, now);
    ASSERT_EQ(password.size(), static_cast<std::size_t>(kUseOncePasswordDigits));
    EXPECT_EQ(password.find_first_not_of("0123456789"), std::string::npos);
    const std::string stored = users.field("ONCE_HASH").asText();
    EXPECT_TRUE(stored.starts_with("$pbkdf2-sha256$"));
    EXPECT_EQ(stored.find(password), std::string::npos);
    // Times are counted in days, so now + 1 is a life of one day. The tries below come twelve
    // hours on (+ 0.5), within it, and about 14 minutes after its end (+ 1.01).
    EXPECT_DOUBLE_EQ(users.field("ONCE_EXPIR").asNumber(), now + 1);

    // A wrong try must not use the password up: the right one still works on the next line.
    EXPECT_FALSE(ConsumeUseOncePassword(users, "not it", now));
    EXPECT_TRUE(ConsumeUseOncePassword(users, password, now + 0.5));
    EXPECT_FALSE(ConsumeUseOncePassword(users, password, now + 0.5)) << "a use-once password works once";

    const std::string second = MakeUseOncePassword(users, now);
    EXPECT_NE(second, password);
    // This password is the right one and unused, so only its age can make it fail.
    EXPECT_FALSE(ConsumeUseOncePassword(users, second, now + 1.01));
    // A character field may come back padded with spaces, so cleared means that nothing but spaces
    // is left.
    EXPECT_TRUE(users.field("ONCE_HASH").asText().find_first_not_of(' ') == std::string::npos)
        << "an expired password is cleared";
}

TEST(PasswordRecords, MatchOnlyTheirOwnWellFormedRecord) {
    const std::string record = passwordRecord("Secret 1", 1000);
    EXPECT_TRUE(passwordMatches("Secret 1", record));
    EXPECT_FALSE(passwordMatches("secret 1", record));
    EXPECT_NE(passwordRecord("Secret 1", 1000), record) << "every record has its own salt";
    // Each malformed record must give a plain false and no exception: empty, the password itself,
    // a count of zero, a record short of its last five characters, and a count that is no number
    // with nothing after it.
    for (const std::string &bad : {std::string(), std::string("Secret 1"), std::string("$pbkdf2-sha256$i=0$AAAA$AAAA"),
                                   record.substr(0, record.size() - 5), std::string("$pbkdf2-sha256$i=x$$")})
        EXPECT_FALSE(passwordMatches("Secret 1", bad)) << bad;
}

}  // namespace
}  // namespace tarlo::shell::test
