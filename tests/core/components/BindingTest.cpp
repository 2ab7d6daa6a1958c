// The binding layer without Qt: many listeners on one cursor event, data sources and field
// links, and reading a view's rows quietly.
#include <gtest/gtest.h>

#include "core/base/Text.h"
#include "ComponentsTestSupport.h"
#include "core/components/binding/CursorRows.h"
#include "core/components/binding/FieldLink.h"
#include "core/components/binding/FieldText.h"
#include "core/dbf/DbfError.h"

namespace tarlo::components {
namespace {

// Record order matters here, as the tests step through it: TAYLOR is first, SMITH second, BROWN
// last. The two numbers alternate, so an order on number and name gives another sequence than the
// records have.
const std::vector<test::PupilRow> kPupils = {
    {"1111111", "TAYLOR", "Ann"}, {"2222222", "SMITH", "Jo"},  {"1111111", "SMYTHE", "Kim"},
    {"2222222", "ADAMS", "Lee"},  {"1111111", "BROWN", "Sam"},
};

// `letter` is appended as a whole string, so a character of several bytes is never split, and
// `times` counts characters, not bytes: 35 times "Ω" gives 70 bytes.
std::string repeated(std::string_view letter, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += letter;
    return s;
}

// GoogleTest builds a new fixture for each test, so one test's edits never reach the next.
// `pupils` is the cursor under test; `path` is kept so that a test can open a second cursor on the
// same table.
class Pupils : public ::testing::Test {
protected:
    void SetUp() override {
        path = test::makePupils(dir, kPupils);
        pupils.open(path);
    }
    // Takes the cursor as a parameter and drops the blanks that pad a character field to its
    // width, so that results compare with plain literals.
    std::string surname(dbf::Cursor &c) const { return core::trimmedRight(c.field("SURNAME").asText()); }

    // Members are destroyed in reverse order, so the cursor goes before the scratch directory that
    // holds its table; keep `dir` declared first.
    test::Scratch dir;
    std::string path;
    dbf::Cursor pupils;
};

// Subscriptions are added around a handler that is already set. After a scroll the module's
// handler runs first and the listeners follow in the order they subscribed; before a post the
// listener runs first and the module's handler last.
TEST_F(Pupils, ListenersShareAnEventWithTheModulesHandler) {
    std::vector<std::string> calls;
    pupils.events().afterScroll = [&](dbf::Cursor &) { calls.push_back("module"); };
    pupils.events().beforePost = [&](dbf::Cursor &) { calls.push_back("module check"); };
    {
        CursorSubscription a(pupils, CursorEvent::AfterScroll, [&](dbf::Cursor &) { calls.push_back("a"); });
        CursorSubscription b(pupils, CursorEvent::AfterScroll, [&](dbf::Cursor &) { calls.push_back("b"); });
        CursorSubscription c(pupils, CursorEvent::BeforePost, [&](dbf::Cursor &) { calls.push_back("control"); });
        pupils.next();
        EXPECT_EQ(calls, (std::vector<std::string>{"module", "a", "b"}));
        calls.clear();
        pupils.edit();
        pupils.post();  // controls write their values before the module checks the record
        EXPECT_EQ(calls, (std::vector<std::string>{"control", "module check"}));
        calls.clear();
        // Ending one subscription must leave the other listener and the module's handler
        // connected.
        a.reset();
        pupils.next();
        EXPECT_EQ(calls, (std::vector<std::string>{"module", "b"}));
        calls.clear();
    }
    pupils.next();  // all gone: the module's handler is back on its own
    EXPECT_EQ(calls, (std::vector<std::string>{"module"}));
    // The handler must still be set after the last subscription ends, not left empty.
    EXPECT_TRUE(pupils.events().afterScroll);
}

TEST_F(Pupils, AListenerMayLeaveWhileTheEventRuns) {
    int heard = 0;
    // Held by pointer so that the first listener's callback can name it before it subscribes, and
    // can destroy it while the event is running.
    auto second = std::make_unique<CursorSubscription>();
    CursorSubscription first(pupils, CursorEvent::AfterScroll, [&](dbf::Cursor &) {
        ++heard;
        second.reset();  // the other listener goes, and with it the last but one
    });
    *second = CursorSubscription(pupils, CursorEvent::AfterScroll, [&](dbf::Cursor &) { ++heard; });
    pupils.next();
    // The second listener was subscribed when the event began, yet it must not be called once it
    // has been removed: only the first one counts, giving 1.
    EXPECT_EQ(heard, 1);
    first.reset();  // the last one leaves from outside the event
    pupils.next();
    EXPECT_EQ(heard, 1);
}

TEST_F(Pupils, ACursorMayGoBeforeItsListeners) {
    auto c = std::make_unique<dbf::Cursor>();
    c->open(path);
    int heard = 0;
    CursorSubscription s(*c, CursorEvent::AfterScroll, [&](dbf::Cursor &) { ++heard; });
    c->next();
    // The cursor is destroyed while `s` still listens. The subscription must notice this and turn
    // inactive, so that the later `reset()` does not reach for a cursor that is gone.
    c.reset();
    EXPECT_FALSE(s.active());
    s.reset();
    EXPECT_EQ(heard, 1);
}

TEST_F(Pupils, FieldLinkShowsTheRecordAndWritesOnPost) {
    DataSource source(&pupils);
    FieldLink link("SURNAME");
    std::string shown, control;
    link.onDataChange = [&] { shown = link.text(); };
    link.onUpdateData = [&] { return dbf::Value::text(control); };
    // The callbacks are set before the source because attaching it already reports a data change:
    // `shown` holds the first surname without any move.
    link.setDataSource(&source);
    EXPECT_EQ(shown, "TAYLOR");
    pupils.next();
    EXPECT_EQ(shown, "SMITH");

    ASSERT_TRUE(link.edit());
    control = "SMITHE";
    // `modified()` marks the link as having something to write; the text itself is fetched through
    // `onUpdateData` during the post, so `control` has to be set by then.
    link.modified();
    pupils.post();
    EXPECT_EQ(surname(pupils), "SMITHE");
    EXPECT_EQ(shown, "SMITHE");
    EXPECT_FALSE(link.isModified());

    // A value the field cannot hold is reported and the rest of the record is still written.
    std::string error;
    link.onError = [&](const std::string &e) { error = e; };
    ASSERT_TRUE(link.edit());
    pupils.setField("FORENAME", dbf::Value::text("Joanne"));
    // 40 letters take only 40 of the field's 140 bytes, so it is the limit of 35 characters that
    // refuses them. The post still goes through, with SURNAME keeping its old value.
    control = std::string(40, 'X');
    link.modified();
    pupils.post();
    EXPECT_EQ(error, "SURNAME holds at most 35 characters; '" + std::string(40, 'X') + "' has 40.");
    EXPECT_EQ(surname(pupils), "SMITHE");
    EXPECT_EQ(core::trimmedRight(pupils.field("FORENAME").asText()), "Joanne");

    // 35 characters of any script fit the register's SURNAME (140 bytes); the 36th is refused
    // whole, not cut, though the bytes would hold it.
    const std::string greek = repeated("Ω", 35);
    // `error` keeps the last message until it is overwritten, so it is cleared to show that the
    // next post reports nothing.
    error.clear();
    ASSERT_TRUE(link.edit());
    control = greek;
    link.modified();
    pupils.post();
    EXPECT_EQ(error, "");
    EXPECT_EQ(surname(pupils), greek);
    ASSERT_TRUE(link.edit());
    control = greek + "Ω";
    link.modified();
    pupils.post();
    EXPECT_EQ(error, "SURNAME holds at most 35 characters; '" + repeated("Ω", 36) + "' has 36.");
    EXPECT_EQ(surname(pupils), greek);
}

TEST_F(Pupils, AMoveCollectsTheControlsValueOrDropsAnUntouchedEdit) {
    DataSource source(&pupils);
    FieldLink link("SURNAME");
    std::string shown, control = "TAILOR";
    link.onDataChange = [&] { shown = link.text(); };
    link.onUpdateData = [&] { return dbf::Value::text(control); };
    link.setDataSource(&source);
    // `control` already differs from the record, but without `modified()` it must not be written
    // when the cursor moves.
    ASSERT_TRUE(link.edit());
    pupils.next();  // nothing changed: the edit is dropped
    EXPECT_EQ(shown, "SMITH");
    pupils.prev();
    ASSERT_TRUE(link.edit());
    link.modified();
    pupils.next();  // the move posts the control's value
    EXPECT_EQ(shown, "SMITH");
    pupils.prev();
    EXPECT_EQ(shown, "TAILOR");
}

TEST_F(Pupils, FieldLinkCannotEditARecordAnotherUserHolds) {
    DataSource source(&pupils);
    FieldLink link("SURNAME");
    link.setDataSource(&source);
    dbf::Cursor other;
    other.open(path);
    // The lock belongs to the cursor that took it, so a second cursor in the same process stands
    // in for another user. The refused edit returns false with a message and leaves the link out
    // of editing.
    ASSERT_TRUE(other.lockRecord(pupils.recno()));
    EXPECT_FALSE(link.edit());
    EXPECT_EQ(link.lastError(), "Record is locked by another user.");
    EXPECT_FALSE(link.editing());
}

TEST_F(Pupils, ControlsFollowTheSourceToAnotherCursorAndSleepWhileDisabled) {
    dbf::Cursor second;
    second.open(path);
    second.last();
    DataSource source(&pupils);
    FieldLink link("SURNAME");
    int changes = 0;
    std::string shown;
    link.onDataChange = [&] {
        ++changes;
        shown = link.text();
    };
    link.setDataSource(&source);
    source.setDataSet(&second);
    EXPECT_EQ(shown, "BROWN");
    pupils.next();  // no longer heard
    EXPECT_EQ(shown, "BROWN");

    // Attaching and switching the source have already raised the count, so it restarts here. The
    // whole walk while disabled must then cost one refresh, at enabling, showing the record the
    // cursor ended on.
    changes = 0;
    source.disableControls();
    second.first();
    while (second.next()) {}
    second.first();
    EXPECT_EQ(changes, 0);
    source.enableControls();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shown, "TAYLOR");

    // Without a cursor the link shows empty text and refuses to edit rather than failing.
    source.setDataSet(nullptr);
    EXPECT_EQ(shown, "");
    EXPECT_FALSE(link.edit());
}

// The SCHNAME order sorts by number and then surname, so BROWN, SMYTHE, TAYLOR of 1111111 come
// before ADAMS, SMITH of 2222222. The scope takes just the leading part of that key, and the
// filter's "SM" matches surnames that begin with it.
TEST_F(Pupils, RowsFollowOrderScopeAndFilterWithoutMovingTheCursor) {
    const struct {
        const char *order;
        const char *filter;
        const char *scope;  // on the order's key
        std::vector<std::string> surnames;
    } views[] = {
        {"", "", nullptr, {"TAYLOR", "SMITH", "SMYTHE", "ADAMS", "BROWN"}},
        {"SCHNAME", "", nullptr, {"BROWN", "SMYTHE", "TAYLOR", "ADAMS", "SMITH"}},
        {"SCHNAME", "", "2222222", {"ADAMS", "SMITH"}},
        {"SCHNAME", "SURNAME = \"SM\"", nullptr, {"SMYTHE", "SMITH"}},
    };
    for (const auto &v : views) {
        pupils.setOrder(v.order);
        // The scope applies to the key of the current order, so the order is set first. The cursor
        // is shared by all the views, hence the clearing where a view has no scope.
        v.scope ? pupils.setScope(v.scope, v.scope) : pupils.clearScope();
        pupils.setFilter(v.filter);
        // `last()` raises the end flag; the step back clears it and leaves the cursor on a record
        // with neither flag set, which the reload has to preserve.
        pupils.last();
        pupils.prev();
        const std::uint32_t here = pupils.recno();
        int scrolls = 0;
        pupils.events().afterScroll = [&](dbf::Cursor &) { ++scrolls; };
        // The second column names a field the table lacks: it must read as blank and not make the
        // reload fail.
        CursorRows rows({"SURNAME", "NO_SUCH"});
        ASSERT_TRUE(rows.reload(pupils));
        // The handler refers to this pass's `scrolls`, so it is removed before the next pass moves
        // the cursor.
        pupils.events().afterScroll = nullptr;
        std::vector<std::string> got;
        for (int r = 0; r < rows.size(); ++r) {
            got.push_back(core::trimmedRight(rows.value(r, 0).asText()));
            EXPECT_TRUE(rows.value(r, 1).isBlank());
            EXPECT_EQ(rows.rowOf(rows.recno(r)), r);
        }
        EXPECT_EQ(got, v.surnames) << v.order << " " << v.filter;
        EXPECT_EQ(pupils.recno(), here);
        EXPECT_EQ(scrolls, 0);
        EXPECT_FALSE(pupils.bof());
        EXPECT_FALSE(pupils.eof());
    }
}

// `first()` and `last()` set the end flags while the cursor stands on a real record, so putting
// back the record number alone would lose them; the reload must restore the flags too.
TEST_F(Pupils, RowsKeepTheCursorsEndFlags) {
    CursorRows rows({"SURNAME"});
    pupils.first();
    ASSERT_TRUE(rows.reload(pupils));
    EXPECT_TRUE(pupils.bof());
    pupils.last();
    ASSERT_TRUE(rows.reload(pupils));
    EXPECT_TRUE(pupils.eof());
    EXPECT_EQ(surname(pupils), "BROWN");
}

TEST_F(Pupils, RowsWaitWhileARecordIsEdited) {
    CursorRows rows({"SURNAME"});
    ASSERT_TRUE(rows.reload(pupils));
    pupils.edit();
    pupils.setField("SURNAME", dbf::Value::text("TAILOR"));
    // A refused reload keeps the rows read before, which is why `updateRow` can then replace row 0
    // with the value still being edited. On a closed cursor the reload also returns false, but
    // empties the rows.
    EXPECT_FALSE(rows.reload(pupils));
    EXPECT_EQ(pupils.state(), dbf::CursorState::Edit);  // nothing was posted by a walk
    rows.updateRow(pupils);
    EXPECT_EQ(core::trimmedRight(rows.value(0, 0).asText()), "TAILOR");
    pupils.close();
    EXPECT_FALSE(rows.reload(pupils));
    EXPECT_EQ(rows.size(), 0);
}

// Parsing returns an optional: no value means the text was refused, while empty text for a number
// is accepted as a blank. Display is the reverse: padding is dropped, 2.5 with two decimals
// becomes "2.50", and a blank number shows as nothing, not as zero.
TEST(FieldText, ValuesShowAndParseByFieldType) {
    const dbf::FieldDef text{"SURNAME", dbf::FieldType::Character, 5, 0};
    const dbf::FieldDef number{"SCORE", dbf::FieldType::Numeric, 6, 2};
    const dbf::FieldDef date{"DOB", dbf::FieldType::Date, 8, 0};
    const dbf::FieldDef flag{"ON_ROLL", dbf::FieldType::Logical, 1, 0};
    EXPECT_EQ(fieldDisplayText(dbf::Value::text("ADA  "), text), "ADA");
    EXPECT_EQ(fieldDisplayText(dbf::Value::number(2.5), number), "2.50");
    EXPECT_EQ(fieldDisplayText(dbf::Value::blankOf(dbf::ValueType::Number), number), "");
    EXPECT_EQ(fieldDisplayText(dbf::Value::date(dbf::Date::fromYmd(2011, 7, 1)), date), "01/07/2011");
    EXPECT_EQ(fieldDisplayText(dbf::Value::logical(true), flag), "T");

    EXPECT_EQ(fieldValueFromText("01/07/2011", date)->asDate(), dbf::Date::fromYmd(2011, 7, 1));
    EXPECT_EQ(fieldValueFromText("1/7/2011", date)->asDate(), dbf::Date::fromYmd(2011, 7, 1));
    EXPECT_FALSE(fieldValueFromText("31/02/2011", date));
    EXPECT_FALSE(fieldValueFromText("1/7/11", date));  // not the year 11
    EXPECT_FALSE(fieldValueFromText("2011-07-01", date));
    EXPECT_EQ(fieldValueFromText(" 3.25 ", number)->asNumber(), 3.25);
    EXPECT_TRUE(fieldValueFromText("", number)->isBlank());
    EXPECT_FALSE(fieldValueFromText("3,25", number));
    EXPECT_FALSE(fieldValueFromText("TOOLONG", text));
    EXPECT_TRUE(fieldValueFromText("y", flag)->asLogical());
    EXPECT_FALSE(fieldValueFromText("maybe", flag));
}

// A name field holds its declared characters in any script, stored four bytes a character; a
// field of codes holds its width in bytes. A longer text is refused with the count, never cut.
TEST(FieldText, TextIsLimitedByCharactersAndBytes) {
    const dbf::FieldDef surname{"SURNAME", dbf::FieldType::Character, 140, 0};
    const dbf::FieldDef code{"FIRST_LANG", dbf::FieldType::Character, 4, 0};
    struct Case {
        std::string text;
        const dbf::FieldDef *field;
        // Zero means no limit in characters, leaving the field's width in bytes to decide: "ΑΡ"
        // takes 4 bytes and fits FIRST_LANG, "ΑΡΑ" takes 6 and does not.
        int characters;
        std::string refusal;  // empty: taken
    };
    // The refusal quotes at most 40 characters of the text, but its count is of the whole: 41
    // letters are cut to 40 and "...", and still reported as 41.
    const std::vector<Case> cases = {
        {repeated("Π", 35), &surname, 35, ""},
        {repeated("马", 35) + "   ", &surname, 35, ""},  // trailing blanks are not the name's
        {repeated("ম", 35), &surname, 35, ""},             // three bytes a character
        {repeated("Ż", 36), &surname, 35, "SURNAME holds at most 35 characters; '" + repeated("Ż", 36) + "' has 36."},
        {repeated("X", 41), &surname, 35, "SURNAME holds at most 35 characters; '" + repeated("X", 40) + "...' has 41."},
        {"ARAA", &code, 0, ""},
        {"ARAAB", &code, 0, "FIRST_LANG holds at most 4 characters; 'ARAAB' has 5."},
        {"ΑΡ", &code, 0, ""},
        {"ΑΡΑ", &code, 0, "FIRST_LANG holds at most 4 bytes of text; 'ΑΡΑ' takes 6 (a letter outside A to Z takes two to four)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fieldTextRefusal(c.text, *c.field, c.characters), c.refusal);
        // Parsing must agree with the refusal check, giving a value exactly when there is no
        // message.
        const std::optional<dbf::Value> v = fieldValueFromText(c.text, *c.field, c.characters);
        EXPECT_EQ(v.has_value(), c.refusal.empty());
        if (v) EXPECT_EQ(core::trimmedRight(v->asText()), core::trimmedRight(c.text));
    }
}

// The limit comes from the table's declaration: the pupil register's SURNAME holds 35 characters
// in its 140 bytes; a table the catalogue does not declare is limited by its width.
TEST_F(Pupils, AFieldsCharacterLimitIsItsDeclaredWidth) {
    const dbf::FieldDef &field = pupils.schema().field(pupils.fieldIndex("SURNAME"));
    EXPECT_EQ(field.width, 140);
    EXPECT_EQ(fieldCharacterLimit(pupils, field), 35);
    const std::string other = dir.file("Names.dbf");
    // Same field name, type and width as the register's, so only the table differs: the limit is
    // 140 here against 140 / 4 = 35 there.
    dbf::Cursor::create(other, {{"SURNAME", dbf::FieldType::Character, 140, 0}});
    dbf::Cursor names;
    names.open(other);
    EXPECT_EQ(fieldCharacterLimit(names, names.schema().field(0)), 140);
}

}  // namespace
}  // namespace tarlo::components
