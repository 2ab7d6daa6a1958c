// The edit buffer: posting with index upkeep, the handlers of the data modules, and record
// locks between two cursors of one process (each its own open, as two users are).

#include <gtest/gtest.h>

#include <functional>

#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::codeOf;
using test::field;
using test::messageOf;
using test::pupilKey;
using test::TempDir;
using Recnos = std::vector<std::uint32_t>;

// Ordered by PUPIL_ID.
class Edit : public test::OpenYearTable {
protected:
    // The base class opens the year table into c and must run first. The order set here is what
    // lets the tests seek with pupilKey().
    void SetUp() override {
        OpenYearTable::SetUp();
        c.setOrder("PUPIL_ID");
    }
};

// The edit changes fields behind two different orders, PUPIL_ID and SCHNAMEPUP, and both are
// walked afterwards to see that the record moved in each.
TEST_F(Edit, PostMovesTheRecordInEveryTagWhoseKeyChanged) {
    ASSERT_TRUE(c.seek(pupilKey(99)));
    c.edit();
    EXPECT_EQ(c.state(), CursorState::Edit);
    c.setField("PUPIL_ID", Value::number(2000));
    c.setField("SURNAME", Value::text("Aaron"));
    c.post();
    EXPECT_EQ(c.state(), CursorState::Browse);
    EXPECT_EQ(c.recno(), 3u) << "the cursor stays on the record it posted";
    // The move starts from the new key, 2000, and not from where 99 stood.
    EXPECT_TRUE(c.next());
    EXPECT_EQ(c.recno(), 4u) << "and goes on from its new place in the order";
    EXPECT_EQ(test::walk(c), (Recnos{2, 5, 6, 1, 3, 4}));
    // The old key must be gone, or the record would be found under two numbers.
    EXPECT_FALSE(c.seek(pupilKey(99)));
    EXPECT_TRUE(c.seek(pupilKey(2000)));
    c.setOrder("SCHNAMEPUP");
    EXPECT_EQ(test::walk(c), (Recnos{3, 4, 6, 1, 2, 5}));

    c.append();
    EXPECT_EQ(c.state(), CursorState::Insert);
    // A new record has no number until it is posted; it then becomes 7, the next after the six in
    // the table.
    EXPECT_EQ(c.recno(), 0u);
    test::setPupil(c, {3, "9991002", "Baker", "Cy", "1A", 1, true, "998", ""});
    c.post();
    EXPECT_EQ(c.recno(), 7u);
    // Record 7 has taken its place between 2 and 5, in an order that was active while it was
    // added.
    EXPECT_EQ(test::walk(c), (Recnos{3, 4, 6, 1, 2, 7, 5}));
    EXPECT_TRUE(c.check().empty());
}

// The log pins down which steps call a handler and in what order. An exception thrown by a before
// handler stops the step, and the cursor stays in the state it was in.
TEST_F(Edit, HandlersSeeEachStepAndMayRefuse) {
    std::vector<std::string> log;
    CursorEvents &e = c.events();
    e.beforeEdit = [&](Cursor &x) { log.push_back("beforeEdit " + std::to_string(x.recno())); };
    e.beforePost = [&](Cursor &x) {
        log.push_back("beforePost");
        // Character fields come back padded with spaces, so a value of spaces only counts as
        // empty.
        if (x.field("PROVISION").asText().find_first_not_of(' ') == std::string::npos)
            throw DbfError(ErrorCode::InvalidValue, "Every pupil must be assigned a type of provision");
    };
    e.afterPost = [&](Cursor &) { log.push_back("afterPost"); };
    e.afterCancel = [&](Cursor &) { log.push_back("afterCancel"); };
    e.afterScroll = [&](Cursor &x) { log.push_back("afterScroll " + std::to_string(x.recno())); };

    ASSERT_TRUE(c.seek(pupilKey(500)));
    c.edit();
    c.setField("CLASS", Value::text("9Z"));
    EXPECT_EQ(messageOf([&] { c.post(); }), "Every pupil must be assigned a type of provision");
    EXPECT_EQ(c.state(), CursorState::Edit) << "a refused post stays in edit";
    Cursor other;
    // A second open reads what is in the file; c's own buffer would show 9Z already. The lock held
    // by the edit does not stop it reading.
    other.open(path);
    other.goTo(6);
    EXPECT_EQ(other.field("CLASS").asText().substr(0, 2), "2C") << "nothing was written";
    c.setField("PROVISION", Value::text("Special school"));
    // The same edit is posted again without a new beforeEdit. That is why the log has beforePost
    // twice in a row, with afterPost only after the second.
    c.post();
    c.edit();
    c.cancel();
    c.goTo(1);
    EXPECT_EQ(log, (std::vector<std::string>{"afterScroll 6", "beforeEdit 6", "beforePost", "beforePost", "afterPost",
                                             "beforeEdit 6", "afterCancel", "afterScroll 1"}));
    // The other cursor keeps the record as it read it until it is told to read again.
    other.refresh();
    EXPECT_EQ(other.field("CLASS").asText().substr(0, 2), "9Z");

    e.beforeEdit = [](Cursor &) { throw DbfError(ErrorCode::State, "no"); };
    EXPECT_EQ(codeOf([&] { c.edit(); }), ErrorCode::State);
    EXPECT_EQ(c.state(), CursorState::Browse);
    EXPECT_FALSE(c.isRecordLockedByOther()) << "a refused edit keeps no lock";
    // The other open can take the lock on record 1 only if c has let it go.
    EXPECT_TRUE(other.lockRecord(1));
}

TEST_F(Edit, MovingPostsAModifiedBufferAndDropsAnUnmodifiedOne) {
    // The walk that renames a class posts each row as it moves on.
    c.setFilter("QKeyVal(\"CLASS\")=\"4B        \"");
    std::vector<std::uint32_t> renamed;
    // next() finds an unposted change and posts it before it moves. The active order is PUPIL_ID,
    // which the new class does not touch, so the walk keeps its place even though the posted
    // record no longer passes the filter.
    for (bool on = c.first(); on; on = c.next()) {
        renamed.push_back(c.recno());
        c.edit();
        c.setField("CLASS", Value::text("5X"));
    }
    EXPECT_EQ(renamed, (Recnos{1, 4}));
    // The last next() finds no further record but still posts record 4, so no post() is needed
    // after the loop.
    EXPECT_EQ(c.state(), CursorState::Browse);
    c.clearFilter();
    c.setOrder("CLASS");
    EXPECT_TRUE(c.seek("5X"));
    // The same text as lower and upper limit narrows the order to the one class.
    c.setScope("5X", "5X");
    EXPECT_EQ(test::walk(c), (Recnos{1, 4}));

    c.clearScope();
    c.append();
    // Nothing was set in the new record, so the move drops it instead of adding a blank row.
    c.first();
    EXPECT_EQ(c.recordCount(), 6u) << "an untouched new record is dropped";
}

// Three kinds of refusal are kept apart: State when the cursor may not change anything now,
// InvalidArgument for a field that does not exist, by name or by number, and InvalidValue for a
// value the field cannot hold.
TEST_F(Edit, FieldsRefuseWhatDoesNotFit) {
    c.first();
    EXPECT_EQ(codeOf([&] { c.setField("SURNAME", Value::text("x")); }), ErrorCode::State) << "not editing";
    c.edit();
    // One byte more than the field's 35.
    EXPECT_EQ(codeOf([&] { c.setField("SURNAME", Value::text(std::string(36, 'x'))); }), ErrorCode::InvalidValue);
    EXPECT_EQ(codeOf([&] { c.setField("NOSUCH", Value::text("x")); }), ErrorCode::InvalidArgument);
    EXPECT_EQ(codeOf([&] { c.setField(105, Value::text("x")); }), ErrorCode::InvalidArgument);
    EXPECT_EQ(codeOf([&] { c.setField("YEAR_GRP", Value::text("x")); }), ErrorCode::InvalidValue);
    c.cancel();

    Cursor r;
    // A read-only open refuses at edit, append and delete, before there is any buffer to fill.
    r.open(path, {.readOnly = true});
    r.first();
    EXPECT_EQ(codeOf([&] { r.edit(); }), ErrorCode::State);
    EXPECT_EQ(codeOf([&] { r.append(); }), ErrorCode::State);
    EXPECT_EQ(codeOf([&] { r.deleteRecord(); }), ErrorCode::State);
    // The name given to the cursor turns up in its errors, which tells the tables apart when no
    // file is open.
    Cursor closed("taMinus0");
    std::string m = messageOf([&] { closed.first(); });
    EXPECT_NE(m.find("taMinus0"), std::string::npos) << m;
}

// A new record is written whole or not at all: after a refused value neither its own post nor
// the post a move makes writes it, and the table keeps its size.
TEST_F(Edit, ANewRecordWithARefusedValueIsNeverWritten) {
    const std::string tooLong = "O'Neill-Nguyễn-Łucja-Żółć-Ørsted-Ærø";  // 46 bytes for a field of 35
    struct Step {
        const char *name;
        std::function<void(Cursor &)> after;  // what the caller does after the refusal
    };
    // Only an explicit post reports the refusal again. A move, a seek or a close drops the record
    // without an error.
    const Step steps[] = {
        {"post", [](Cursor &x) { EXPECT_EQ(codeOf([&] { x.post(); }), ErrorCode::InvalidValue); }},
        {"move", [](Cursor &x) { x.first(); }},
        {"seek", [](Cursor &x) { x.seek(pupilKey(99)); }},
        {"close", [](Cursor &x) { x.close(); }},
    };
    // Cuts the padding off the end. For a blank field find_last_not_of gives npos, and npos + 1
    // wraps to 0, so the whole string is erased.
    auto text = [&](const char *name) {
        std::string v = c.field(name).asText();
        v.erase(v.find_last_not_of(' ') + 1);
        return v;
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (!c.isOpen()) {
            c.open(path);
            c.setOrder("PUPIL_ID");
        }
        const std::uint32_t before = c.recordCount();
        c.append();
        c.setField("PUPIL_ID", Value::number(4242));
        c.setField("FORENAME", Value::text("Anna"));
        // The two good values before this one do not save the record: one refused value is enough
        // to keep it from being written.
        EXPECT_EQ(codeOf([&] { c.setField("SURNAME", Value::text(tooLong)); }), ErrorCode::InvalidValue);
        step.after(c);
        // Only the refused post leaves the record in the buffer; after the other steps there is
        // nothing left to cancel.
        if (c.isOpen() && c.state() == CursorState::Insert) c.cancel();
        Cursor other;
        // A fresh open takes the count and the keys from the files, so a row written by mistake
        // would show up here.
        other.open(path);
        EXPECT_EQ(other.recordCount(), before) << "no row was added";
        other.setOrder("PUPIL_ID");
        EXPECT_FALSE(other.seek(pupilKey(4242)));
    }

    // Giving the field a value it can hold makes the record whole again.
    c.open(path);
    c.setOrder("PUPIL_ID");
    c.append();
    c.setField("PUPIL_ID", Value::number(4243));
    EXPECT_EQ(codeOf([&] { c.setField("SURNAME", Value::text(tooLong)); }), ErrorCode::InvalidValue);
    // 16 bytes, as the letter ễ alone takes three, so it fits the field of 35.
    c.setField("SURNAME", Value::text("O'Neill-Nguyễn"));
    c.post();
    EXPECT_TRUE(c.seek(pupilKey(4243)));
    EXPECT_EQ(text("SURNAME"), "O'Neill-Nguyễn");

    // An edit of a stored record keeps its old value in a refused field and posts the rest.
    c.edit();
    // Unlike in a new record, the refusal does not block the post, since the stored surname is
    // still a whole value.
    EXPECT_EQ(codeOf([&] { c.setField("SURNAME", Value::text(tooLong)); }), ErrorCode::InvalidValue);
    c.setField("FORENAME", Value::text("Jo"));
    c.post();
    EXPECT_EQ(text("SURNAME"), "O'Neill-Nguyễn");
    EXPECT_EQ(text("FORENAME"), "Jo");
}

// Locks belong to an open and not to the process, so two cursors in one test meet as two users
// would. edit() takes the lock on its record, and post() or cancel() gives it back.
TEST_F(Edit, TwoCursorsMeetEachOthersRecordLocks) {
    Cursor b;
    b.open(path);
    c.goTo(5);
    b.goTo(5);
    c.edit();
    EXPECT_TRUE(b.isRecordLockedByOther());
    // A cursor's own lock is not reported as another's.
    EXPECT_FALSE(c.isRecordLockedByOther());
    try {
        b.edit();
        FAIL() << "the second edit succeeded";
    } catch (const DbfError &e) {
        EXPECT_EQ(e.code(), ErrorCode::Locked);
        EXPECT_STREQ(e.what(), "Record is locked by another user.");
    }
    EXPECT_EQ(codeOf([&] { b.deleteRecord(); }), ErrorCode::Locked);
    // One record locked elsewhere is enough to refuse the table lock. This is told by the result,
    // where edit() and deleteRecord() throw.
    EXPECT_FALSE(b.lockTable());
    c.setField("CLASS", Value::text("7Q"));
    c.post();
    EXPECT_FALSE(b.isRecordLockedByOther());
    // b read record 5 before c changed it. Without the fresh read, its edit would start from the
    // old class and could write that back.
    b.edit();
    EXPECT_EQ(b.field("CLASS").asText().substr(0, 2), "7Q") << "edit reads the record afresh";
    b.cancel();

    // An explicit lock outlives an edit inside it: lock, read, change, post, unlock.
    EXPECT_TRUE(c.lockRecord());
    c.edit();
    c.setField("YEAR_GRP", Value::number(4));
    c.post();
    // After a plain edit the post released the record; here the lock was taken before the edit, so
    // it stays until unlockRecord().
    EXPECT_TRUE(b.isRecordLockedByOther(5));
    c.unlockRecord();
    EXPECT_FALSE(b.isRecordLockedByOther(5));

    // The table lock covers every record and gives back the record locks it swallowed.
    EXPECT_TRUE(c.lockRecord(2));
    EXPECT_TRUE(c.lockTable());
    // Record 6 was never locked by itself, so this is the table lock at work.
    EXPECT_TRUE(b.isRecordLockedByOther(6));
    c.unlockTable();
    EXPECT_FALSE(b.isRecordLockedByOther(6));
    // Record 2 was locked before the table was, and that lock must still stand once the table lock
    // is gone.
    EXPECT_TRUE(b.isRecordLockedByOther(2));
    c.close();
    EXPECT_FALSE(b.isRecordLockedByOther(2)) << "closing releases every lock";
}

TEST_F(Edit, ACursorSeesAnotherOpensAppendsAndPosts) {
    Cursor b;
    b.open(path);
    b.setOrder("PUPIL_ID");
    b.seek(pupilKey(1234));
    c.append();
    test::setPupil(c, {1000, "9991002", "New", "Pupil", "1A", 1, true, "998", ""});
    c.post();
    EXPECT_EQ(b.recordCount(), 7u);
    // Pupil 1000 sorts just before 1234, where b stands, so one step back must land on the record
    // c has just added.
    EXPECT_TRUE(b.prev());
    EXPECT_EQ(b.recno(), 7u) << "the new key is in the order";
    b.setOrder("");
    EXPECT_TRUE(b.last());
    EXPECT_EQ(b.recno(), 7u);

    b.goTo(1);
    c.goTo(1);
    c.edit();
    c.setField("FORENAME", Value::text("Changed"));
    c.post();
    // Another open's post does not change a record already read. Only a move, a refresh or an edit
    // brings in the new values.
    EXPECT_EQ(b.field("FORENAME").asText().substr(0, 4), "Anna") << "the record as read";
    b.next();
    b.prev();
    EXPECT_EQ(b.field("FORENAME").asText().substr(0, 7), "Changed") << "moving reads it again";
}

TEST_F(Edit, DeleteAndRecallKeepForConditionTagsRight) {
    c.close();
    Cursor::create(dir.file("Live.dbf"), {field("NAME", FieldType::Character, 10)},
                   {{"LIVE", "NAME", ".not.DELETED()"}, {"ALL", "NAME"}});
    Cursor t;
    // The name differs in case from the one the table was created with, and the open must still
    // find the file.
    t.open(dir.file("live.DBF"));
    // The names go in as d, b, c, a for records 1 to 4, so the order by name is 4, 2, 3, 1.
    for (const char *n : {"d", "b", "c", "a"}) {
        t.append();
        t.setField("NAME", Value::text(n));
        t.post();
    }
    // With deleted records shown, a record missing from the LIVE order is missing because its key
    // is gone, not because the cursor hides it.
    t.setShowDeleted(true);
    t.setOrder("LIVE");
    EXPECT_EQ(test::walk(t), (Recnos{4, 2, 3, 1}));
    t.goTo(2);
    t.deleteRecord();
    EXPECT_EQ(test::walk(t), (Recnos{4, 3, 1})) << "the for-condition drops the deleted record's key";
    t.setOrder("ALL");
    // The tag without a condition keeps the key of the deleted record.
    EXPECT_EQ(test::walk(t), (Recnos{4, 2, 3, 1}));
    t.goTo(2);
    t.recall();
    // Recalling the record must put its key back into LIVE at its old place, between 4 and 3.
    t.setOrder("LIVE");
    EXPECT_EQ(test::walk(t), (Recnos{4, 2, 3, 1}));
    EXPECT_TRUE(t.check().empty());
}

// A post recomputes only the keys of tags that read a changed field (or the deletion mark): an
// edit of a field only a for-condition reads still moves the record in or out of that tag, and
// one no tag reads leaves every tag as it was.
TEST_F(Edit, APostMovesKeysOnlyWhereAFieldTheTagReadsChanged) {
    c.close();
    Cursor::create(dir.file("Notes.dbf"),
                   {field("NAME", FieldType::Character, 10), field("LIVE", FieldType::Logical, 1),
                    field("NOTE", FieldType::Character, 10)},
                   {{"BYNAME", "NAME"}, {"LIVENAME", "NAME", "LIVE"}, {"BYNOTE", "UPPER(NOTE)"}});
    Cursor t;
    t.open(dir.file("Notes.dbf"));
    for (const char *n : {"d", "b", "c", "a"}) {
        t.append();
        t.setField("NAME", Value::text(n));
        t.setField("LIVE", Value::logical(true));
        t.setField("NOTE", Value::text(n));
        t.post();
    }
    // The cases build on each other: each one edits record 2 as the one before left it, so their
    // order matters. The note "z" of the first case, for instance, keeps record 2 last in BYNOTE
    // in all the later ones.
    const struct Case {
        const char *what, *field;
        Value value;
        Recnos byName, liveName, byNote;
    } cases[] = {
        {"a field no key reads but one", "NOTE", Value::text("z"), {4, 2, 3, 1}, {4, 2, 3, 1}, {4, 3, 1, 2}},
        {"the for-condition's field", "LIVE", Value::logical(false), {4, 2, 3, 1}, {4, 3, 1}, {4, 3, 1, 2}},
        {"it again", "LIVE", Value::logical(true), {4, 2, 3, 1}, {4, 2, 3, 1}, {4, 3, 1, 2}},
        {"the key's field", "NAME", Value::text("e"), {4, 3, 1, 2}, {4, 3, 1, 2}, {4, 3, 1, 2}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        t.goTo(2);
        t.edit();
        t.setField(k.field, k.value);
        t.post();
        // All three tags are walked after each edit, so a key moved where it should have stayed
        // shows up as well as one left behind.
        for (const auto &[tag, order] : {std::pair{"BYNAME", &k.byName}, {"LIVENAME", &k.liveName}, {"BYNOTE", &k.byNote}}) {
            t.setOrder(tag);
            EXPECT_EQ(test::walk(t), *order) << tag;
        }
        t.setOrder("");
        // check() also compares index and records, which would reveal a wrong key that happens to
        // leave the order unchanged.
        EXPECT_TRUE(t.check().empty());
    }
}

}  // namespace
}  // namespace tarlo::dbf
