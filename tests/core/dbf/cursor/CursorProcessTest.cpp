// Two real processes on one folder, sequenced through pipes: record locks, exclusive opens,
// identifiers from a locked counter, simultaneous appends to an indexed table, and what a
// killed holder leaves behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "tests/core/dbf/cursor/CursorSupport.h"

namespace tarlo::dbf {
namespace {

using test::codeOf;
using test::field;
using test::TempDir;

// A child process that runs numbered steps when the parent asks and answers whether each
// succeeded. State the steps keep lives in the child's copy of the captured objects.
class Peer {
public:
    // Forks at construction, so the child works on the memory as it stood then, and later changes
    // in the parent never reach it. One pipe carries step numbers down, the other carries answers
    // up. If pipe() fails, pid_ and to_ stay -1: run() then fails on its write and kill() does
    // nothing.
    explicit Peer(std::function<bool(int)> step) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            char s;
            // Blocks until a step arrives. The read gives 0 once no writing end of the pipe is
            // open, which is why the child first closes its own copy of down[1]; with that copy
            // open it would wait on itself forever.
            while (::read(down[0], &s, 1) == 1) {
                char ok = '0';
                try {
                    // A step that returns false and a step that throws both answer '0', so an
                    // exception never leaves the child's loop and the parent always gets its byte.
                    ok = step(s) ? '1' : '0';
                } catch (...) {}
                if (::write(up[1], &ok, 1) != 1) break;
            }
            // _exit runs no exit handlers and leaves without returning into the test. The child's
            // copies of the fixture, the temporary folder and the parent's cursors are therefore
            // never destroyed, which could act on files the parent still uses.
            _exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        to_ = down[1];
        from_ = up[0];
    }
    ~Peer() { kill(); }

    // Sends one byte and waits for one back, so when this returns true the step has finished in
    // the other process; that wait is what puts the two processes in order. A child that has died
    // closes its end of the pipe, the read gives 0 and the result is false. The number must fit in
    // a char.
    bool run(int step) {
        const char s = static_cast<char>(step);
        char ok = '0';
        return ::write(to_, &s, 1) == 1 && ::read(from_, &ok, 1) == 1 && ok == '1';
    }
    // SIGKILL cannot be caught, so no destructor and no close() of a cursor runs in the child:
    // what is left in the files is what the steps had already put there. May be called twice, by a
    // test and then by the destructor.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        // Waits until the child is really gone. Without this a test could look at the locks while
        // the dying process still held them.
        waitpid(pid_, nullptr, 0);
        ::close(to_);
        ::close(from_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

// Runs body(i) in n children released at the same moment; returns their exit codes.
std::vector<int> runTogether(int n, const std::function<int(int)> &body) {
    // Used as a starting gate. Nothing is ever written to it: the children block on reading, and
    // end of file reaches all of them once the last writing end is closed. Each child must close
    // its own copy of go[1], or the gate would never open.
    int go[2];
    if (pipe(go) != 0) return {};
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            (void)!::read(go[0], &c, 1);  // returns at end of file: the parent closed it
            // Stays 3 when the body throws, which keeps an exception apart from the codes the
            // bodies return themselves, 0 and 4.
            int rc = 3;
            try {
                rc = body(i);
            } catch (...) {}
            _exit(rc);
        }
        pids.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    std::vector<int> codes;
    for (pid_t p : pids) {
        int status = 0;
        // Waits in the order of the forks, not of finishing, so codes[i] belongs to body(i).
        waitpid(p, &status, 0);
        // A child ended by a signal has no exit code and is given as -1, which no body in these
        // tests returns.
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

class Processes : public ::testing::Test {
protected:
    // The table is made before a test forks, so parent and child find the same file under the same
    // path.
    void SetUp() override { path = test::makeYearTable(dir); }
    TempDir dir;
    std::string path;
    std::unique_ptr<Cursor> held;  // a peer's cursor, in the peer's memory
};

TEST_F(Processes, AnEditLocksTheRecordAgainstTheOtherProcess) {
    Peer a([&](int step) {
        // Step 1 returns in the middle of an edit and leaves the cursor in `held`, so the record
        // stays locked between the two steps. The parent's own `held` stays null throughout.
        if (step == 1) {
            held = std::make_unique<Cursor>();
            held->open(path);
            held->goTo(5);
            held->edit();
            held->setField("CLASS", Value::text("A1"));
        } else {
            held->post();
        }
        return true;
    });
    ASSERT_TRUE(a.run(1));
    Cursor b;
    b.open(path);
    b.goTo(5);
    EXPECT_TRUE(b.isRecordLockedByOther());
    EXPECT_EQ(test::messageOf([&] { b.edit(); }), "Record is locked by another user.");
    // A refused edit must leave the cursor usable: it is still browsing, and the next lines move
    // it and edit another record.
    EXPECT_EQ(b.state(), CursorState::Browse);
    b.goTo(4);
    b.edit();  // other records stay free
    b.cancel();
    ASSERT_TRUE(a.run(2));
    b.goTo(5);
    b.edit();
    // Compares two characters only, so blanks that pad the field to its width do not matter.
    EXPECT_EQ(b.field("CLASS").asText().substr(0, 2), "A1");
    b.post();
}

TEST_F(Processes, AnExclusiveOpenKeepsTheOtherProcessOut) {
    Peer a([&](int) {
        held = std::make_unique<Cursor>();
        held->open(path, {.mode = OpenMode::Exclusive});
        return true;
    });
    ASSERT_TRUE(a.run(1));
    EXPECT_TRUE(Cursor::isInUse(path));
    EXPECT_TRUE(Cursor::isOpenExclusively(path));
    Cursor b;
    // Caught by hand because both the code and the text are examined: the message has to name the
    // table that could not be opened.
    try {
        b.open(path);
        ADD_FAILURE() << "the shared open succeeded";
    } catch (const DbfError &e) {
        EXPECT_EQ(e.code(), ErrorCode::Locked);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // The holder never closes its cursor. The exclusive hold has to end with the process alone.
    a.kill();
    EXPECT_FALSE(Cursor::isOpenExclusively(path));
    b.open(path);
    EXPECT_FALSE(Cursor::isOpenExclusively(path)) << "a shared open is not an exclusive holder";
    EXPECT_TRUE(Cursor::isInUse(path));
}

TEST_F(Processes, ACounterUnderARecordLockGivesEachIdentifierOnce) {
    const std::string counter = dir.file("PupilCounter.dbf");
    // The counter is a single record holding 0, so the first identifier given out is 1.
    Cursor::create(counter, {field("NXTPUPILID", FieldType::Float, 10, 0)});
    {
        Cursor c;
        c.open(counter);
        c.append();
        c.setField("NXTPUPILID", Value::number(0));
        c.post();
    }
    constexpr int kEach = 200;
    std::vector<int> codes = runTogether(2, [&](int who) {
        Cursor c;
        c.open(counter, {.commit = CommitLevel::Full});
        std::ofstream out(dir.file("ids-" + std::to_string(who)));
        for (int i = 0; i < kEach; ++i) {
            c.goTo(1);
            while (!c.lockRecord(1)) usleep(50);
            // goTo() ran before the lock was won, so what it loaded may be stale. The number read
            // below has to be the one that stands under the lock: if both processes started from
            // 7, both would hand out 8.
            c.edit();
            const double id = c.field("NXTPUPILID").asNumber() + 1;
            c.setField("NXTPUPILID", Value::number(id));
            c.post();
            // Released only after the post. Unlocking earlier would let the other process read the
            // old number.
            c.unlockRecord(1);
            out << id << "\n";
        }
        return out ? 0 : 4;
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    // A multiset keeps duplicates. With a set, an identifier given twice would show only as a
    // smaller size, not as the repeated value.
    std::multiset<int> ids;
    for (int who : {0, 1}) {
        std::ifstream in(dir.file("ids-" + std::to_string(who)));
        for (int id; in >> id;) ids.insert(id);
    }
    std::multiset<int> expected;
    for (int i = 1; i <= 2 * kEach; ++i) expected.insert(i);
    EXPECT_EQ(ids, expected) << "distinct and consecutive";
    Cursor c;
    c.open(counter);
    EXPECT_EQ(c.field("NXTPUPILID").asNumber(), 2 * kEach);
}

TEST_F(Processes, SimultaneousAppendsLoseNothingAndKeepEveryTag) {
    const std::string rows = dir.file("History_2011.dbf");
    Cursor::create(rows,
                   {field("WRITER", FieldType::Numeric, 2, 0), field("SEQ", FieldType::Numeric, 8, 0),
                    field("NAME", FieldType::Character, 20)},
                   {{"SEQ", "STR(WRITER,2,0)+STR(SEQ,8,0)"},
                    {"NAME", "UPPER(NAME)+STR(SEQ,8,0)", "", true},
                    {"NEWEST", "SEQ", "", false, false, true},
                    {"SECOND", "STR(SEQ,8,0)", "WRITER=1"}});
    constexpr int kEach = 5000;
    std::vector<int> codes = runTogether(2, [&](int who) {
        Cursor c;
        c.open(rows);
        const char *names[] = {"Smith", "jones", "Łucja", "ADAMS"};
        for (int i = 1; i <= kEach; ++i) {
            c.append();
            c.setField("WRITER", Value::number(who));
            c.setField("SEQ", Value::number(i));
            // Both writers go through the same four names, shifted by one: at i = 1 writer 0 takes
            // "jones" and writer 1 takes "Łucja". Keys of the two processes thus fall among each
            // other in the NAME tag.
            c.setField("NAME", Value::text(names[(i + who) % 4]));
            c.post();
        }
        return 0;
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));

    Cursor c;
    c.open(rows);
    EXPECT_EQ(c.recordCount(), 2u * kEach);
    // Pairs of writer and sequence number. 10,000 records with 10,000 different pairs mean that no
    // append overwrote or repeated another.
    std::set<std::pair<int, int>> seen;
    for (bool on = c.first(); on; on = c.next())
        seen.emplace(int(c.field("WRITER").asNumber()), int(c.field("SEQ").asNumber()));
    EXPECT_EQ(seen.size(), 2u * kEach) << "no row lost or doubled";
    EXPECT_EQ(c.check(), std::vector<std::string>{}) << "every tag verifies and equals a rebuild";
    c.setOrder("SEQ");
    std::vector<std::uint32_t> inOrder = test::walk(c);
    ASSERT_EQ(inOrder.size(), 2u * kEach);
    c.first();
    // The key is the writer in two places followed by the number in eight, so all of writer 0
    // comes before writer 1 and the first entry is writer 0, number 1.
    EXPECT_EQ(c.field("WRITER").asNumber(), 0);
    EXPECT_EQ(c.field("SEQ").asNumber(), 1);
    c.setOrder("SECOND");
    // The tag's condition is WRITER=1, so it holds half of the 10,000 records.
    EXPECT_EQ(c.count(), std::uint32_t(kEach));
}

// One process appends to a shared, indexed table while another keeps editing the newest
// record: an edit must never meet a record whose keys are not all in place yet.
TEST_F(Processes, EditingTheNewestRecordDuringAppendsKeepsEveryTagSound) {
    // Whether the two processes meet at a bad moment depends on timing, so the race is run ten
    // times, each on a new table.
    constexpr int kRuns = 10;
    constexpr int kAppends = 2000;
    for (int run = 0; run < kRuns; ++run) {
        const std::string rows = dir.file("Appends" + std::to_string(run) + ".dbf");
        Cursor::create(
            rows, {field("SEQ", FieldType::Numeric, 8, 0), field("NAME", FieldType::Character, 20)},
            {{"SEQ", "STR(SEQ,8,0)"}, {"NAME", "UPPER(NAME)", "", true, true}, {"NAMESEQ", "NAME+STR(SEQ,8,0)"}});
        const std::string done = dir.file("done" + std::to_string(run));
        std::vector<int> codes = runTogether(2, [&](int who) {
            Cursor c;
            c.open(rows);
            if (who == 0) {
                for (int i = 1; i <= kAppends; ++i) {
                    c.append();
                    c.setField("SEQ", Value::number(i));
                    c.setField("NAME", Value::text("new " + std::to_string(i)));
                    c.post();
                }
                // The existence of this file is the signal that ends the editor's loop; its
                // content is not read.
                std::ofstream(done) << "done";
                return 0;
            }
            int edits = 0;
            while (!std::ifstream(done)) {
                const std::uint32_t n = c.recordCount();
                if (n == 0) continue;
                c.goTo(n);
                try {
                    c.edit();
                } catch (const DbfError &e) {
                    // Meeting a locked record is expected here and is tried again. Another error
                    // leaves the body, becomes exit code 3 and fails the run.
                    if (e.code() != ErrorCode::Locked) throw;
                    continue;  // the appender still holds it
                }
                // The number makes each edit's name a new one, so the post has to replace keys in
                // NAME and NAMESEQ while the key in SEQ stays.
                c.setField("NAME", Value::text("edited " + std::to_string(++edits)));
                c.post();
            }
            return 0;
        });
        ASSERT_EQ(codes, (std::vector<int>{0, 0})) << "run " << run;
        Cursor c;
        c.open(rows);
        EXPECT_EQ(c.recordCount(), std::uint32_t(kAppends));
        EXPECT_EQ(c.check(), std::vector<std::string>{}) << "run " << run << ": every tag equals a rebuild";
    }
}

// What post() returned is in the files when the process dies, even on an exclusive open.
TEST_F(Processes, AnExclusiveOpenKilledAfterItsPostsKeepsThemAll) {
    constexpr int kAppends = 2000;
    const std::string rows = dir.file("Killed.dbf");
    Cursor::create(rows, {field("SEQ", FieldType::Numeric, 8, 0), field("NAME", FieldType::Character, 20)},
                   {{"SEQ", "STR(SEQ,8,0)"}, {"NAME", "UPPER(NAME)", "", true}});
    Peer a([&](int) {
        held = std::make_unique<Cursor>();
        held->open(rows, {.mode = OpenMode::Exclusive});
        for (int i = 1; i <= kAppends; ++i) {
            held->append();
            held->setField("SEQ", Value::number(i));
            held->setField("NAME", Value::text("pupil " + std::to_string(i)));
            held->post();
        }
        return true;
    });
    // run() returns after the last of the 2000 posts, so the kill strikes a process that has
    // posted everything and closed nothing.
    ASSERT_TRUE(a.run(1));
    a.kill();
    Cursor c;
    c.open(rows);
    EXPECT_EQ(c.recordCount(), std::uint32_t(kAppends));
    EXPECT_EQ(c.check(), std::vector<std::string>{});
    c.setOrder("SEQ");
    // Builds the key in the width the tag uses, eight places without decimals. Record n holds
    // number n, so the key for 2000 must lead to record 2000.
    ASSERT_TRUE(c.seek(store::formatNumber(kAppends, 8, 0)));
    EXPECT_EQ(c.recno(), std::uint32_t(kAppends));
}

// Under classic POSIX locking, closing one descriptor of a file drops all of the process's locks
// on that file. A probe that opens and closes a file its own process has locked must not have that
// effect.
TEST_F(Processes, ProbesDropNoLockOfTheirOwnProcess) {
    const std::string lck = dir.file("Lck.dbf");
    Cursor::create(lck, {field("LOCKDATE", FieldType::Date), field("REASON", FieldType::Character, 100)});
    Cursor mine;
    mine.open(lck, {.mode = OpenMode::Exclusive});
    Cursor year;
    year.open(path);
    ASSERT_TRUE(year.lockRecord(2));
    // Repeated because a probe that dropped a lock would still answer correctly the first time;
    // the harm would show in a later round.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Cursor::isOpenExclusively(lck));
        EXPECT_TRUE(Cursor::isInUse(lck));
        EXPECT_TRUE(Cursor::isInUse(path));
    }
    Peer other([&](int) {
        Cursor y;
        y.open(path);
        bool lockedByUs = y.isRecordLockedByOther(2);
        bool systemLocked = Cursor::isOpenExclusively(lck);
        // Three things seen from outside must hold together: record 2 is locked, the other table
        // is held exclusively, and a real exclusive open of it is refused, not merely reported as
        // taken.
        return lockedByUs && systemLocked && codeOf([&] {
                                                 Cursor l;
                                                 l.open(lck, {.mode = OpenMode::Exclusive});
                                             }) == ErrorCode::Locked;
    });
    EXPECT_TRUE(other.run(1)) << "our locks held through the probes";
    other.kill();  // it shares our descriptions of the files since the fork
    mine.close();
    EXPECT_FALSE(Cursor::isOpenExclusively(lck));
}

TEST_F(Processes, AKilledHolderLeavesNoLockBehind) {
    Peer a([&](int) {
        held = std::make_unique<Cursor>();
        held->open(path);
        held->goTo(3);
        return held->lockRecord() && held->lockTable();
    });
    ASSERT_TRUE(a.run(1));
    Cursor b;
    b.open(path);
    EXPECT_TRUE(b.isRecordLockedByOther(3));
    EXPECT_TRUE(b.isRecordLockedByOther(6)) << "the table lock covers every record";
    EXPECT_EQ(codeOf([&] {
                  Cursor x;
                  x.open(path, {.mode = OpenMode::Exclusive});
              }),
              ErrorCode::Locked);
    a.kill();
    EXPECT_FALSE(b.isRecordLockedByOther(3));
    // The test's own shared open would also stand in the way of an exclusive one, so it has to go
    // before the killed process can be shown to have left nothing.
    b.close();
    Cursor x;
    x.open(path, {.mode = OpenMode::Exclusive});
    EXPECT_EQ(x.recordCount(), 6u);
}

}  // namespace
}  // namespace tarlo::dbf
