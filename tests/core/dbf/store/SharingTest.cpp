// Several opens of one table, in this process and in others: open modes, record and table
// locks, appends, and what a crashed holder leaves behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>

#include "core/dbf/DbfError.h"
#include "core/dbf/store/Table.h"
#include "tests/core/dbf/support/Layouts.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::dbf::store {
namespace {

using test::field;
using test::TempDir;

std::vector<FieldDef> rowFields() {
    return {field("WRITER", FieldType::Numeric, 2, 0), field("SEQ", FieldType::Numeric, 8, 0),
            field("NOTE", FieldType::Character, 20)};
}

// Returns the code of the DbfError that f throws. State stands for no error at all, so a call that
// wrongly succeeds fails a comparison with Locked or Damaged. Do not use it where State itself is
// the expected code.
ErrorCode codeOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const DbfError &e) {
        return e.code();
    }
    return ErrorCode::State;
}

// Runs `body` in a child process that reports readiness once `body` returns true, then waits
// to be killed. Returns the child's id, or -1 when it failed.
pid_t holdInChild(const std::function<bool()> &body) {
    // The pipe carries a single byte from child to parent: 1 when body returned true, 0 when it
    // returned false or threw.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        ::close(ready[0]);
        char ok = '0';
        try {
            // body runs on the child's copy of memory, so what it assigns stays invisible to the
            // parent. An exception must not leave this block, or the child would go on running the
            // parent's test code.
            ok = body() ? '1' : '0';
        } catch (...) {}
        if (::write(ready[1], &ok, 1) != 1) _exit(2);
        // pause returns after a handled signal, so the loop is what keeps the child, and the locks
        // it holds, alive until it is killed.
        for (;;) pause();
    }
    ::close(ready[1]);
    char ok = 0;
    // Blocks until the child has reported, so the caller finds the locks already taken. If the
    // child dies first, the read returns 0, because the parent has closed its own copy of the
    // write end.
    bool good = ::read(ready[0], &ok, 1) == 1 && ok == '1';
    ::close(ready[0]);
    if (!good) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// SIGKILL gives the child no chance to run destructors or unlock, which is how the tests imitate a
// crash. Waiting for its end lets the caller try the locks straight afterwards.
void killChild(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Each test starts with a closed table of ten records, numbered 1 to 10 in SEQ and with WRITER
// left blank.
class Sharing : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("2011.DBF");
        Table t = Table::create(path, rowFields());
        for (int i = 1; i <= 10; ++i) {
            Record r = t.newRecord();
            r.setValue("SEQ", Value::number(i));
            t.append(r);
        }
    }
    TempDir dir;
    std::string path;
    // Assigned only inside bodies passed to holdInChild, so in the parent it stays null.
    std::unique_ptr<Table> held;  // the child's table, kept open until the child dies
};

TEST_F(Sharing, SharedOpensCoexistAndBlockExclusiveUse) {
    Table a = Table::open(path);
    Table b = Table::open(path);
    EXPECT_TRUE(Table::isInUse(path));
    try {
        // Both other opens belong to this same process, so a conflict is judged per open and not
        // per process.
        Table::open(path, {.mode = OpenMode::Exclusive});
        FAIL();
    } catch (const DbfError &e) {
        EXPECT_EQ(e.code(), ErrorCode::Locked);
        EXPECT_EQ(std::string(e.what()),
                  "Table " + path + " cannot be opened for exclusive use: another user has it open");
    }
    a.close();
    b.close();
    EXPECT_FALSE(Table::isInUse(path));
    // Possible only once both shared opens are closed.
    Table c = Table::open(path, {.mode = OpenMode::Exclusive});
    EXPECT_TRUE(Table::isInUse(path)) << "the probe sees the exclusive open";
    EXPECT_EQ(c.recordCount(), 10u) << "and left it alone";
}

TEST_F(Sharing, AnExclusiveHolderInAnotherProcessKeepsEveryoneOutUntilItDies) {
    pid_t child = holdInChild([&] {
        held = std::make_unique<Table>(Table::open(path, {.mode = OpenMode::Exclusive}));
        return true;
    });
    // Stops on -1, because killChild must be given only the id of a real child.
    ASSERT_GT(child, 0);
    try {
        Table::open(path);
        ADD_FAILURE() << "shared open succeeded";
    } catch (const DbfError &e) {
        EXPECT_EQ(e.code(), ErrorCode::Locked);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    EXPECT_EQ(codeOf([&] { Table::open(path, {.mode = OpenMode::Exclusive}); }), ErrorCode::Locked);
    // Creating over a table that is held must fail as well; the count of ten at the end shows that
    // its records survived.
    EXPECT_EQ(codeOf([&] { Table::create(path, rowFields()); }), ErrorCode::Locked);

    killChild(child);
    // Opening for exclusive use proves that nothing of the dead holder's claim remains.
    Table t = Table::open(path, {.mode = OpenMode::Exclusive});
    EXPECT_EQ(t.recordCount(), 10u);
}

TEST_F(Sharing, RecordAndTableLocksAcrossProcesses) {
    pid_t child = holdInChild([&] {
        held = std::make_unique<Table>(Table::open(path));
        // The result of the lock is also the readiness report, so a child that fails to get the
        // lock makes the setup fail.
        return held->lockRecord(5);
    });
    ASSERT_GT(child, 0);
    Table t = Table::open(path);
    EXPECT_TRUE(t.isRecordLockedByOther(5));
    EXPECT_FALSE(t.isRecordLockedByOther(6));
    EXPECT_FALSE(t.lockRecord(5));
    EXPECT_FALSE(t.lockRecord(5, 50));
    EXPECT_FALSE(t.lockTable()) << "a record lock keeps the table lock away";
    EXPECT_TRUE(t.lockRecord(6));
    EXPECT_TRUE(t.isRecordLockedByOther(5)) << "probing dropped nothing";

    killChild(child);
    EXPECT_FALSE(t.isRecordLockedByOther(5));
    // From here t holds records 5 and 6, which gives the table lock below its own record locks to
    // get along with.
    EXPECT_TRUE(t.lockRecord(5));
    EXPECT_TRUE(t.lockTable()) << "own record locks never conflict with the own table lock";

    // A second open in the same process counts as another user: it is refused record 1 until t
    // gives up the table lock.
    Table other = Table::open(path);
    EXPECT_FALSE(other.lockRecord(1)) << "the table lock covers every record";
    t.unlockTable();
    EXPECT_TRUE(other.lockRecord(1));
}

TEST_F(Sharing, AReaderSeesAnotherOpensAppendsAndPosts) {
    Table reader = Table::open(path);
    Table writer = Table::open(path);
    Record r = writer.newRecord();
    r.setValue("SEQ", Value::number(11));
    writer.append(r);
    // The count is what the reader last knew, so it stays at 10 until the read of record 11 makes
    // it look again.
    EXPECT_EQ(reader.recordCount(), 10u);
    EXPECT_EQ(reader.read(11).value("SEQ").asNumber(), 11) << "reading past the known end refreshes";
    EXPECT_EQ(reader.recordCount(), 11u);

    Record five = writer.read(5);
    five.setValue("NOTE", Value::text("posted"));
    writer.write(five);
    EXPECT_EQ(reader.read(5).value("NOTE").asText().substr(0, 6), "posted");
}

TEST_F(Sharing, AReaderSeesPostsToRecordsItHasReadBefore) {
    Table reader = Table::open(path);
    Table writer = Table::open(path);
    // Reads every record once beforehand, so that a reader serving old content from an earlier
    // read would be caught below.
    for (std::uint32_t n = 1; n <= 10; ++n) EXPECT_EQ(reader.read(n).value("SEQ").asNumber(), n);
    for (std::uint32_t n : {1u, 5u, 10u}) {
        Record r = writer.read(n);
        r.setValue("NOTE", Value::text("posted " + std::to_string(n)));
        writer.write(r);
        std::string note = reader.read(n).value("NOTE").asText();
        // Cuts the padding of the 20-byte field. For an all-blank note the search gives npos,
        // which plus 1 wraps to 0 and erases the whole text.
        note.erase(note.find_last_not_of(' ') + 1);
        EXPECT_EQ(note, "posted " + std::to_string(n));
    }
    writer.setDeleted(7, true);
    EXPECT_TRUE(reader.read(7).isDeleted());
}

// A program that ignores the locks cuts the file short under a reader: the reader reports the
// table as damaged and carries on living.
TEST_F(Sharing, AFileCutShortUnderAReaderIsReportedNotACrash) {
    {
        // Grows the table to 2000 records of 31 bytes, about 62 kB, so that the later cut falls
        // far before record 1900.
        Table t = Table::open(path);
        Record r = t.newRecord();
        for (int i = 11; i <= 2000; ++i) {
            r.setValue("SEQ", Value::number(i));
            t.append(r);
        }
    }
    Table reader = Table::open(path);
    // The read has to succeed first, so that the reader's knowledge of the file is out of date
    // once it is cut.
    ASSERT_EQ(reader.read(1900).value("SEQ").asNumber(), 1900);
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    EXPECT_EQ(codeOf([&] { reader.read(1900); }), ErrorCode::Damaged);
    // A second failing read shows that the reader can still be called after the first error.
    EXPECT_EQ(codeOf([&] { reader.read(2000); }), ErrorCode::Damaged);
}

TEST_F(Sharing, ConcurrentAppendsFromSeveralProcessesLoseNothing) {
    constexpr int kWriters = 3, kRows = 1500;
    std::vector<pid_t> children;
    for (int w = 1; w <= kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            int rc = 0;
            try {
                // Each writer opens the table after the fork, so the processes share no open and
                // must coordinate through the table's own locking.
                Table t = Table::open(path);
                for (int i = 1; i <= kRows; ++i) {
                    Record r = t.newRecord();
                    r.setValue("WRITER", Value::number(w));
                    r.setValue("SEQ", Value::number(i));
                    t.append(r);
                }
                // Closing inside the try block turns an error thrown by the close into a failing
                // exit code.
                t.close();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "writer %d: %s\n", w, e.what());
                rc = 1;
            }
            // Leaves without running destructors or the test framework's shutdown, which belong to
            // the parent.
            _exit(rc);
        }
        children.push_back(pid);
    }
    // Waiting starts only after all writers have been forked, so that they can append at the same
    // time.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Table t = Table::open(path);
    ASSERT_EQ(t.recordCount(), 10u + kWriters * kRows);
    // next[w] is the SEQ expected from writer w's next record; index 0 stays unused.
    std::vector<int> next(kWriters + 1, 1);
    Scanner s(t);
    while (s.next()) {
        int w = static_cast<int>(s.record().value("WRITER").asNumber());
        // Skips the ten records from SetUp, whose blank WRITER counts as 0 here.
        if (w == 0) continue;
        // Records of different writers may interleave freely, but each writer's own must appear in
        // the order it appended them.
        EXPECT_EQ(s.record().value("SEQ").asNumber(), next[static_cast<std::size_t>(w)]++) << "writer " << w;
    }
    // Each counter must end at 1501; together with the total of 4510 this rules out lost and
    // repeated records.
    for (int w = 1; w <= kWriters; ++w) EXPECT_EQ(next[static_cast<std::size_t>(w)], kRows + 1);
}

}  // namespace
}  // namespace tarlo::dbf::store
