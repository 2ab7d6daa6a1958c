// The checks before a pupil or current-year record is posted: their messages and order, and
// what a refused post leaves behind when the basic-data dialog or the per-pupil window posts.

#include <map>

#include <gtest/gtest.h>

#include "core/dbf/DbfError.h"
#include "core/pupildata/PupilChecks.h"
#include "tests/core/audit/PupilDataWorld.h"
#include "core/modules/PupilKey.h"

namespace tarlo::core {
namespace {

using test::day;
using test::num;
using test::txt;

// Passed to checkPupilRecord in place of the clock, so the future-date cases stay fixed: 15
// October 2010 is accepted as an arrival date, while 16 October is refused.
const dbf::Date kToday = dbf::Date::fromYmd(2010, 10, 15);

// A register record that passes every check, changed by each case.
std::map<std::string, dbf::Value, std::less<>> goodPupil() {
    // The empty FORMER_UPN and the empty DOL are both acceptable values. DOA is the base for the
    // leaving cases: a DOL of 4 September 2006 is refused as the same day, and 5 September passes.
    return {{"PUPIL_ID", num(5)},           {"SURNAME", txt("Nowak")},
            {"FORENAME", txt("Łucja")},     {"UPN", txt("A123456789012")},
            {"FORMER_UPN", txt("")},        {"ADNO", txt("001234")},
            {"SCHOOL_NUM", txt("9991234")}, {"SEX", txt("F")},
            {"DOB", day(2001, 4, 2)},       {"DOA", day(2006, 9, 4)},
            {"DOL", dbf::Value::date({})}};
}

// Holds a reference to the map, not a copy, so the map has to outlive the reader; the tests pass
// named locals for that reason. A field that is not in the map reads as empty text, which lets the
// year cases leave out the PLASC needs they don't set.
FieldReader readerOf(const std::map<std::string, dbf::Value, std::less<>> &values) {
    return [&values](std::string_view field) {
        const auto it = values.find(field);
        return it == values.end() ? txt("") : it->second;
    };
}

struct PupilCase {
    const char *name;
    std::map<std::string, dbf::Value, std::less<>> changes;
    std::string mode;
    bool upnTaken, adnoTaken;
    std::string message;  // empty: accepted
};

TEST(PupilChecks, RegisterRecordFromTheBasicDataDialog) {
    // A case is a set of changes to goodPupil, and its message is the first one the checks give.
    // The texts are compared exactly, so a change of spelling or spacing in a message has to be
    // made here too. In "EditUpn skips the rest" adnoTaken is also true, which shows that this
    // mode passes over the admission number as well as the blank fields.
    const std::vector<PupilCase> cases = {
        {"good", {}, "Edit", false, false, ""},
        {"upn of 12",
         {{"UPN", txt("A12345678901")}},
         "Edit",
         false,
         false,
         "Every pupil must have a 13 character unique pupil number"},
        {"upn of 14",
         {{"UPN", txt("A1234567890123")}},
         "Add",
         false,
         false,
         "Every pupil must have a 13 character unique pupil number"},
        {"upn of 13 characters in more bytes", {{"UPN", txt("Ä123456789012")}}, "Edit", false, false, ""},
        {"duplicate upn",
         {},
         "Add",
         true,
         false,
         "A pupil record with this unique pupil number already exists in TARLO"},
        {"former upn of 5",
         {{"FORMER_UPN", txt("A1234")}},
         "Edit",
         false,
         false,
         "A valid Former UPN requries 13 characters"},
        {"no surname", {{"SURNAME", txt("   ")}}, "Edit", false, false, "Every pupil must have a surname"},
        {"no forename", {{"FORENAME", txt("")}}, "Edit", false, false, "Every pupil must have a forename"},
        {"duplicate admission number",
         {},
         "Edit",
         false,
         true,
         "A pupil record with this admissions number already exists for this school in TARLO"},
        {"no admission number is never a duplicate", {{"ADNO", txt("")}}, "Edit", false, true, ""},
        {"no sex", {{"SEX", txt("")}}, "Edit", false, false, "Every pupil must be either Male or Female"},
        {"no date of birth",
         {{"DOB", dbf::Value::date({})}},
         "Edit",
         false,
         false,
         "Every pupil must have a date of birth"},
        {"no date of arrival",
         {{"DOA", dbf::Value::date({})}},
         "Edit",
         false,
         false,
         "Every pupil must have a Date of Arrival"},
        {"arrival tomorrow",
         {{"DOA", day(2010, 10, 16)}},
         "Edit",
         false,
         false,
         "Date of Arrival cannot be future-dated"},
        {"arrival today", {{"DOA", day(2010, 10, 15)}}, "Edit", false, false, ""},
        {"leaving tomorrow",
         {{"DOL", day(2010, 10, 16)}},
         "Edit",
         false,
         false,
         "Date of Leaving cannot be future-dated"},
        {"leaving on the day of arrival",
         {{"DOL", day(2006, 9, 4)}},
         "Edit",
         false,
         false,
         "Date of Leaving must be later than Date of Arrival"},
        {"leaving the day after arrival", {{"DOL", day(2006, 9, 5)}}, "Edit", false, false, ""},
        // Correcting a UPN applies only the UPN rules.
        {"EditUpn skips the rest",
         {{"SURNAME", txt("")},
          {"SEX", txt("")},
          {"DOB", dbf::Value::date({})},
          {"DOA", dbf::Value::date({})},
          {"DOL", day(2001, 1, 1)}},
         "EditUpn",
         false,
         true,
         ""},
        {"EditUpn checks the upn",
         {{"UPN", txt("A12345678901")}},
         "EditUpn",
         false,
         false,
         "Every pupil must have a 13 character unique pupil number"},
        {"EditUpn checks the former upn",
         {{"FORMER_UPN", txt("X")}},
         "EditUpn",
         false,
         false,
         "A valid Former UPN requries 13 characters"},
    };
    for (const PupilCase &c : cases) {
        // A fresh copy for each case, so that one case's changes do not reach the next.
        auto values = goodPupil();
        for (const auto &[field, value] : c.changes) values[field] = value;
        PupilUniqueness u;
        // Both lookups ignore their arguments and return the case's flag. That keeps this test on
        // how the answers are used; the real lookups against the tables are covered by
        // BasicDataPost.
        u.upnTaken = [&c](std::string_view, double) { return c.upnTaken; };
        u.adnoTaken = [&c](std::string_view, std::string_view, double) { return c.adnoTaken; };
        const auto failure = checkPupilRecord(readerOf(values), c.mode, kToday, u);
        // No failure is turned into empty text, so one comparison covers refused and accepted
        // cases, and an unexpected message is printed when a case that should pass is refused.
        EXPECT_EQ(failure ? failure->message : "", c.message) << c.name;
    }
}

// The UPN's mask holds only for the values the register validates with it (typed at a school
// without an information system); the length rule comes first either way.
TEST(PupilChecks, UpnMaskWhenTheRegisterValidatesWithIt) {
    struct Case {
        const char *upn, *formerUpn;
        std::string masked;  // the message with the mask; without it every case but the first two passes
    };
    const std::string upnMask = kUpnMaskText, formerMask = kFormerUpnMaskText;
    const std::string length = "Every pupil must have a 13 character unique pupil number";
    // Read together, the cases give the mask: a letter, eleven digits, then a digit or a letter,
    // with small letters allowed. "T12345678901A" is T, eleven digits and A, so it fits;
    // "A1234567890AB" has ten digits before its two letters, so it does not. The first two values
    // have 12 and 14 characters and fail on length before the mask is looked at.
    const std::vector<Case> cases = {
        {"A12345678901", "", length},
        {"ABCDEFGHIJKLM1", "", length},
        {"A123456789012", "", ""},
        {"a123456789012", "", ""},
        {"T12345678901A", "", ""},  // temporary
        {"A12345678901a", "B123456789012", ""},
        {"1123456789012", "", upnMask},
        {"AB23456789012", "", upnMask},
        {"A1234567890-2", "", upnMask},
        {"A12345 789012", "", upnMask},
        {"Ä123456789012", "", upnMask},  // 13 characters, but the first is no letter of the mask
        {"A123456789012", "A12345678901Ä", formerMask},
        {"A123456789012", "A1234567890AB", formerMask},
        {"A123456789012", "1234567890123", formerMask},
    };
    for (const Case &c : cases) {
        auto values = goodPupil();
        values["UPN"] = txt(c.upn);
        values["FORMER_UPN"] = txt(c.formerUpn);
        // The 14 cases run with the mask off and on and in both modes, 56 checks in all, because
        // EditUpn has to apply the same UPN rules as Edit.
        for (const bool masked : {false, true})
            for (const char *mode : {"Edit", "EditUpn"}) {
                // The uniqueness argument is left empty, with no lookups set. The accepted cases
                // get past the duplicate checks this way, so an unset lookup has to count as "not
                // taken" and must not be called.
                const auto failure = checkPupilRecord(readerOf(values), mode, kToday, {}, {masked, masked});
                // The condition reads as (masked or a length case), then the choice.
                // "1123456789012" therefore expects the mask message when masked and no message
                // otherwise, while "A12345678901" expects the length message both times.
                const std::string expected = masked || c.masked == length ? c.masked : "";
                EXPECT_EQ(failure ? failure->message : "", expected)
                    << c.upn << " / " << c.formerUpn << (masked ? " masked " : " unmasked ") << mode;
            }
    }
}

// One record is put through both year checks, which have separate expectations because the two
// windows do not apply the same rules or use quite the same texts.
struct YearCase {
    const char *name;
    std::map<std::string, dbf::Value, std::less<>> values;
    std::string basicDataMessage;
    std::string pupilWindowMessage;
};

TEST(PupilChecks, CurrentYearRecordFromEitherWindow) {
    // Equal PLASC needs are refused for the basic-data dialog but accepted for the per-pupil
    // window. The other-need messages also differ by one space after the comma: two in the
    // dialog's text, one in the window's. The comparison is exact, so the two columns cannot be
    // merged.
    const std::vector<YearCase> cases = {
        {"good", {{"PLASCNEED1", txt("SLD")}, {"PLASCNEED2", txt("ASD")}}, "", ""},
        {"second and third need equal, first empty",
         {{"PLASCNEED2", txt("ASD")}, {"PLASCNEED3", txt("ASD")}},
         "Pupils cannot have the same PLASC (School Census) category of need with different ranking",
         ""},
        {"first and third need equal",
         {{"PLASCNEED1", txt("SLD")}, {"PLASCNEED3", txt("SLD")}},
         "Pupils cannot have the same PLASC (School Census) category of need with different ranking",
         ""},
        {"no provision",
         {{"PROVISION", txt("")}},
         "Every pupil must be assigned a type of provision",
         "Every pupil must be assigned a type of provision"},
        {"unknown first other need",
         {{"OTHERNEED1", txt("XX")}},
         "Please select a first other category of need,  or 'None' of no first category of need applies",
         "Please select a first other category of need, or 'None' of no first category of need applies"},
        {"unknown second other need",
         {{"OTHERNEED2", txt("")}},
         "Please select a second other category of need,  or 'None' if no second category of need applies",
         "Please select a second other category of need, or 'None' if no second category of need applies"},
        {"same other needs",
         {{"OTHERNEED1", txt("HI")}, {"OTHERNEED2", txt("HI")}},
         "Pupils cannot have the same first and second Other Category of Need",
         "Pupils cannot have the same first and second Other Category of Need"},
    };
    // "None" is an ordinary entry in the list, so a record has to name it: an empty OTHERNEED2 is
    // refused as unknown. It is also the one code here that may stand in both needs, since the
    // defaults below use it twice and pass, while HI twice is refused.
    const std::vector<std::string> codes = {"None", "HI", "VI"};
    for (const YearCase &c : cases) {
        std::map<std::string, dbf::Value, std::less<>> values = {
            {"PROVISION", txt("Special school")}, {"OTHERNEED1", txt("None")}, {"OTHERNEED2", txt("None")}};
        // The case's values replace the defaults, so a case that sets OTHERNEED1 alone still has a
        // valid OTHERNEED2.
        for (const auto &[field, value] : c.values) values[field] = value;
        // The year group is passed separately from the record's fields. The per-pupil window's
        // check takes no year group, so it has no matching rule to test.
        const auto basic = checkBasicDataYearRecord(readerOf(values), "Y7", codes);
        EXPECT_EQ(basic ? basic->message : "", c.basicDataMessage) << c.name;
        const auto window = checkPupilWindowYearRecord(readerOf(values), codes);
        EXPECT_EQ(window ? window->message : "", c.pupilWindowMessage) << c.name;
    }
    const std::map<std::string, dbf::Value, std::less<>> good = {
        {"PROVISION", txt("Special school")}, {"OTHERNEED1", txt("None")}, {"OTHERNEED2", txt("None")}};
    // A single space counts as no year group, so the value has to be tested for blanks and not
    // just for being empty.
    const auto noYear = checkBasicDataYearRecord(readerOf(good), " ", codes);
    // An ASSERT, because the lines after it read through the result.
    ASSERT_TRUE(noYear);
    EXPECT_EQ(noYear->message, "Every pupil must be assigned to a National Curriculum year group");
    EXPECT_EQ(noYear->field, PupilField::NcYear);
}

// The dialog's posts through the module's handlers, on real tables.
class BasicDataPost : public testing::Test {
protected:
    // The three pupils are chosen for the duplicate checks: 1 and 3 are at school 9991234 and 2 is
    // at 9995678, so pupil 1 can clash with 3 on an admission number but not with 2. UPNs are
    // compared across schools, so pupil 2's UPN does clash.
    void SetUp() override {
        TdmPupilData &pd = w.ctx.dmPupilData;
        w.append(pd.taPupils, {{"PUPIL_ID", num(1)},
                               {"SURNAME", txt("Smith")},
                               {"FORENAME", txt("Ann")},
                               {"UPN", txt("A111111111111")},
                               {"ADNO", txt("000001")},
                               {"SCHOOL_NUM", txt("9991234")},
                               {"SEX", txt("F")},
                               {"DOB", test::day(2001, 1, 1)},
                               {"DOA", test::day(2006, 9, 1)}});
        w.append(pd.taPupils, {{"PUPIL_ID", num(2)},
                               {"SURNAME", txt("Jones")},
                               {"FORENAME", txt("Bo")},
                               {"UPN", txt("B222222222222")},
                               {"ADNO", txt("000002")},
                               {"SCHOOL_NUM", txt("9995678")},
                               {"SEX", txt("M")},
                               {"DOB", test::day(2001, 1, 1)},
                               {"DOA", test::day(2006, 9, 1)}});
        // Has no name, sex or dates, which the checks would refuse, and is added before the
        // editing context is set. It is there to hold admission number 000003 at pupil 1's school.
        w.append(pd.taPupils, {{"PUPIL_ID", num(3)},
                               {"UPN", txt("F666666666666")},
                               {"ADNO", txt("000003")},
                               {"SCHOOL_NUM", txt("9991234")}});
        w.useMethod("AUD_ManualEdit");
        context.window = EditingWindow::BasicData;
        context.mode = "Edit";
        context.helpContext = 5090;
        // The year group reaches the checks through this callback, as it is not read from the
        // record being posted.
        context.ncYear = [] { return std::string("Y5"); };
        // Keeps the fields in the order they were given the focus, so that a test can see which
        // one a refusal sent the user to.
        context.focus = [this](PupilField f) { focused.push_back(f); };
        w.handlers->setEditingContext(context);
    }

    // Posts, expecting the refusal with `message`; the record stays in edit.
    void expectRefused(TableComponent &table, const std::string &message, PupilField field) {
        // A refusal leaves post() as an exception, so code that follows a post in the same block
        // does not run.
        EXPECT_THROW(table.post(), PostAbandoned);
        // An ASSERT in a helper returns from the helper alone; the calling test carries on after
        // it.
        ASSERT_FALSE(w.ui.messages().empty());
        EXPECT_EQ(w.ui.lastMessage().text, message);
        EXPECT_EQ(w.ui.lastMessage().kind, ui::MessageKind::Error);
        EXPECT_EQ(w.ui.lastMessage().helpContext, 5090);
        ASSERT_FALSE(focused.empty());
        EXPECT_EQ(focused.back(), field);
        // Not compared with Edit, because a refused new record stays in Insert and this helper
        // serves both.
        EXPECT_NE(table.state(), dbf::CursorState::Browse);
    }

    test::PupilDataWorld w;
    EditingContext context;
    std::vector<PupilField> focused;
};

// One edit stays open through five refusals, and what was set before a refusal is still there
// after it. Each step therefore builds on the last, and the order of the setField calls matters: a
// value is corrected before the next check can be reached.
TEST_F(BasicDataPost, RefusedRegisterPostStaysInEditAndWritesNothing) {
    TableComponent &pupils = w.openAt(w.ctx.dmPupilData.taPupils, 1);
    pupils.edit();
    pupils.setField("UPN", txt("B222222222222"));  // pupil 2's
    expectRefused(pupils, "A pupil record with this unique pupil number already exists in TARLO", PupilField::Upn);
    // Reads the table's stored value, not the one being edited, which is still pupil 2's UPN at
    // this point.
    EXPECT_EQ(test::trimmed(w.stored(pupils, 1, "UPN")), "A111111111111");

    pupils.setField("UPN", txt("A11111111111"));
    expectRefused(pupils, "Every pupil must have a 13 character unique pupil number", PupilField::Upn);

    // A free UPN of 13 characters, so the checks get past the UPN and on to the admission number.
    pupils.setField("UPN", txt("C333333333333"));
    pupils.setField("ADNO", txt("000003"));  // pupil 3's, at the same school
    expectRefused(pupils, "A pupil record with this admissions number already exists for this school in TARLO",
                  PupilField::Adno);

    // The checks after the admission number are reached, so it passed: a number that begins
    // pupil 3's is not pupil 3's, and pupil 2's is at another school.
    pupils.setField("ADNO", txt("00000"));
    // Equal to pupil 1's DOA, so the date check refuses the post. Its message shows that the
    // earlier checks have all passed without the record being written.
    pupils.setField("DOL", test::day(2006, 9, 1));
    expectRefused(pupils, "Date of Leaving must be later than Date of Arrival", PupilField::Dol);
    pupils.setField("ADNO", txt("000002"));
    expectRefused(pupils, "Date of Leaving must be later than Date of Arrival", PupilField::Dol);

    // With the last fault removed, the same edit posts and the values built up above are stored
    // together.
    pupils.setField("DOL", dbf::Value::date({}));
    pupils.post();
    EXPECT_EQ(test::trimmed(w.stored(pupils, 1, "UPN")), "C333333333333");
    EXPECT_EQ(test::trimmed(w.stored(pupils, 1, "ADNO")), "000002");
}

TEST_F(BasicDataPost, EditUpnChecksOnlyTheUpn) {
    context.mode = "EditUpn";
    // The changed context is handed over again, as SetUp has already given the handlers the one
    // with mode "Edit".
    w.handlers->setEditingContext(context);
    TableComponent &pupils = w.openAt(w.ctx.dmPupilData.taPupils, 1);
    pupils.edit();
    pupils.setField("SURNAME", txt(""));
    pupils.setField("DOA", dbf::Value::date({}));
    pupils.setField("UPN", txt("D444444444444"));
    pupils.post();
    EXPECT_TRUE(w.ui.messages().empty());
}

// The dialog edits a register record and a current-year record side by side. Posting the register
// record checks the year record too, while that one is still being inserted, so a fault in either
// stops both from being written.
TEST_F(BasicDataPost, CurrentYearChecksRunFirstAndANewPupilGetsTheNextNumber) {
    TdmPupilData &pd = w.ctx.dmPupilData;
    pd.taPupils.open();
    pd.taMinus0Edit.open();
    pd.taPupils.append();
    pd.taMinus0Edit.append();
    // PUPIL_ID is left unset, since the post has to supply it. ADNO is not set either, and an
    // empty one is no duplicate.
    for (const auto &[field, value] : test::Fields{{"SURNAME", txt("Nguyễn")},
                                                   {"FORENAME", txt("Lan")},
                                                   {"UPN", txt("E555555555555")},
                                                   {"SEX", txt("F")},
                                                   {"DOB", test::day(2002, 3, 3)},
                                                   {"DOA", test::day(2009, 9, 1)}})
        pd.taPupils.setField(field, value);
    for (const auto &[field, value] : test::Fields{{"PROVISION", txt("Special school")},
                                                   {"OTHERNEED1", txt("None")},
                                                   {"OTHERNEED2", txt("None")},
                                                   {"PLASCNEED2", txt("ASD")},
                                                   {"PLASCNEED3", txt("ASD")}})
        pd.taMinus0Edit.setField(field, value);

    // The fault is in the year record, yet it is the register's post that is refused. Both records
    // have to be open with their values set before this post.
    expectRefused(pd.taPupils,
                  "Pupils cannot have the same PLASC (School Census) category of need with different ranking",
                  PupilField::PlascNeed);
    EXPECT_EQ(pd.taPupils.state(), dbf::CursorState::Insert);
    // A refused post must not leave the lookup table open.
    EXPECT_EQ(pd.taPupilsLookupLists.isOpen(), false);

    // Leaves PLASCNEED1 and PLASCNEED3 both empty, and the post below goes through, so empty needs
    // do not count as equal to each other.
    pd.taMinus0Edit.setField("PLASCNEED3", txt(""));
    // The register goes first: its post takes the new number, 101, and the year record is then
    // stored under the same number.
    pd.taPupils.post();
    pd.taMinus0Edit.post();
    EXPECT_EQ(test::trimmed(w.stored(pd.taPupils, 101, "SURNAME")), "Nguyễn");
    EXPECT_EQ(test::trimmed(w.stored(pd.taMinus0Edit, 101, "PROVISION")), "Special school");
    // A new record has no history.
    EXPECT_TRUE(w.history(0).empty());
}

// Moving in the current-year table scopes the register to the same pupil while the dialog's
// context is set.
TEST_F(BasicDataPost, TheRegisterFollowsTheDialogsPupil) {
    TdmPupilData &pd = w.ctx.dmPupilData;
    for (double id : {1.0, 2.0, 3.0}) w.addYearRecord(0, id);
    pd.taPupils.open();
    pd.taMinus0Edit.open();
    for (double id : {2.0, 3.0}) {
        ASSERT_TRUE(pd.taMinus0Edit.seek(core::pupilKey(id)));
        // A count of one shows that the register is scoped to the pupil, not merely positioned on
        // its record.
        EXPECT_EQ(pd.taPupils.count(), 1u);
        EXPECT_EQ(pd.taPupils.field("PUPIL_ID").asNumber(), id);
    }
    // Outside the dialog the register is left as it is.
    w.handlers->setEditingContext({});
    // The scope left by pupil 3 is cleared by hand, so the count of three shows that the move to
    // the first year record did not set a new one.
    pd.taPupils.clearScope();
    pd.taMinus0Edit.first();
    EXPECT_EQ(pd.taPupils.count(), 3u);
}

TEST(PupilWindowPost, ChecksOnlyInThePupilWindowAndRefusedPostsAreNotAudited) {
    test::PupilDataWorld w;
    w.addYearRecord(0, 1, {{"READING", num(5)}});
    w.useMethod("AUD_ManualEdit");
    TableComponent &year = w.openAt(w.ctx.dmPupilData.taMinus0, 1);

    {
        // The scope object sets the window's context for this block and takes it away at the
        // closing brace, even if a check throws on the way.
        PupilDataHandlers::EditingScope scope(*w.handlers, {.window = EditingWindow::PupilWindow, .helpContext = 3000});
        year.edit();
        year.setField("READING", num(7));
        year.setField("PROVISION", txt(""));
        EXPECT_THROW(year.post(), PostAbandoned);
        EXPECT_EQ(w.ui.lastMessage().text, "Every pupil must be assigned a type of provision");
        EXPECT_EQ(w.ui.lastMessage().helpContext, 3000);
        EXPECT_EQ(year.state(), dbf::CursorState::Edit);
        // The audit rows must not be written until the checks have passed, or the history would
        // show a change that was never stored.
        EXPECT_TRUE(w.history(0).empty());
    }
    // An importer's post of the same record is not checked, but audited.
    EXPECT_EQ(w.handlers->editingContext().window, EditingWindow::None);
    // The record is still in edit from the refused post, with READING at 7 and PROVISION empty.
    // The same values now go through, because the checks depend on the editing context.
    year.post();
    ASSERT_EQ(w.history(0).size(), 1u);
    // Still the one message from the refused post above.
    EXPECT_EQ(w.ui.messages().size(), 1u);
}

}  // namespace
}  // namespace tarlo::core
