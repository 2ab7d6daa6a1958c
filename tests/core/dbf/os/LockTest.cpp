/*
 * Checks byte-range locks between separate opens of one file, in one process and across two. A
 * lock belongs to the open that took it, so most tests use two or more File objects: one holds a
 * range while another tries, probes or waits for it. The last test forks a child that holds a lock
 * until it is killed, with a pipe telling the parent when the lock is in place.
 */
#include "core/dbf/os/File.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::dbf::os {
namespace {

using test::TempDir;

class Locks : public ::testing::Test {
protected:
    // The file is closed again at once, so the only opens of it are those each test makes. It
    // stays empty: ranges need not lie inside the file.
    void SetUp() override {
        path = dir.file("Lck.dbf");
        File::create(path).close();
    }
    File openRw() { return File::open(path, Access::ReadWrite); }

    TempDir dir;
    std::string path;
};

// The first lock is taken through one open, then the second is tried through another; secondTaken
// says whether that try must succeed.
struct Case {
    const char *name;
    LockKind first;
    std::uint64_t firstStart, firstLen;
    LockKind second;
    std::uint64_t secondStart, secondLen;
    bool secondTaken;
};

TEST_F(Locks, BetweenTwoOpensOfOneFile) {
    // Ranges are a start and a length. 10 with length 5 covers bytes 10 to 14 and leaves 15 free;
    // length 6 reaches byte 15 and collides with the range starting there.
    const Case cases[] = {
        {"shared beside shared", LockKind::Shared, 0, 1, LockKind::Shared, 0, 1, true},
        {"exclusive against shared", LockKind::Shared, 0, 1, LockKind::Exclusive, 0, 1, false},
        {"shared against exclusive", LockKind::Exclusive, 0, 1, LockKind::Shared, 0, 1, false},
        {"exclusive against exclusive", LockKind::Exclusive, 0, 1, LockKind::Exclusive, 0, 1, false},
        {"ranges apart", LockKind::Exclusive, 10, 5, LockKind::Exclusive, 15, 5, true},
        {"ranges overlapping", LockKind::Exclusive, 10, 6, LockKind::Exclusive, 15, 5, false},
        {"far beyond the end of the file", LockKind::Exclusive, 1ull << 40, 1ull << 32, LockKind::Exclusive,
         (1ull << 40) + 123456, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both opens are made afresh for each case and end with it, so no lock carries over to the
        // next row.
        File a = openRw();
        File b = openRw();
        ASSERT_TRUE(tryLock(a, c.firstStart, c.firstLen, c.first));
        EXPECT_EQ(tryLock(b, c.secondStart, c.secondLen, c.second), c.secondTaken);
    }
}

TEST_F(Locks, OneOpenNeverConflictsWithItself) {
    File a = openRw();
    ASSERT_TRUE(tryLock(a, 0, 1, LockKind::Exclusive));
    EXPECT_TRUE(tryLock(a, 0, 1, LockKind::Exclusive));
    // The exclusive lock becomes a shared one in place, which is why the second open below can get
    // a shared lock too.
    EXPECT_TRUE(tryLock(a, 0, 1, LockKind::Shared)) << "converts the lock";
    File b = openRw();
    EXPECT_TRUE(tryLock(b, 0, 1, LockKind::Shared));
}

TEST_F(Locks, ClosingAnotherDescriptorOfTheFileKeepsTheLock) {
    File a = openRw();
    ASSERT_TRUE(tryLock(a, 0, 1, LockKind::Exclusive));
    {
        File b = openRw();
        b.close();  // a classic POSIX lock of this process would be gone now
    }
    // The try needs a new open: through a it would succeed in any case, since an open does not
    // conflict with its own locks.
    File c = openRw();
    EXPECT_FALSE(tryLock(c, 0, 1, LockKind::Exclusive));
}

TEST_F(Locks, UnlockAndCloseRelease) {
    File a = openRw();
    File b = openRw();
    ASSERT_TRUE(tryLock(a, 5, 1, LockKind::Exclusive));
    unlock(a, 5, 1);
    EXPECT_TRUE(tryLock(b, 5, 1, LockKind::Exclusive));
    unlock(b, 5, 1);
    // A different byte from the one unlocked above, so that the next success can come only from
    // closing a.
    ASSERT_TRUE(tryLock(a, 6, 1, LockKind::Exclusive));
    a.close();
    EXPECT_TRUE(tryLock(b, 6, 1, LockKind::Exclusive));
}

TEST_F(Locks, ProbeNeverDropsOrTakesALock) {
    File holder = openRw();
    ASSERT_TRUE(tryLock(holder, 0, 1, LockKind::Exclusive));
    EXPECT_FALSE(isLockedByOther(holder, 0, 1, LockKind::Exclusive)) << "its own lock is not another's";

    File prober = openRw();
    EXPECT_TRUE(isLockedByOther(prober, 0, 1, LockKind::Exclusive));
    EXPECT_TRUE(isLockedByOther(prober, 0, 1, LockKind::Shared));
    prober.close();

    File third = openRw();
    EXPECT_FALSE(tryLock(third, 0, 1, LockKind::Shared)) << "the probe left the holder's lock alone";

    // The holder now goes from exclusive to shared, so the answer depends on the kind probed for:
    // shared fits beside it, exclusive does not.
    unlock(holder, 0, 1);
    ASSERT_TRUE(tryLock(holder, 0, 1, LockKind::Shared));
    File fourth = openRw();
    EXPECT_FALSE(isLockedByOther(fourth, 0, 1, LockKind::Shared)) << "shared beside shared does not conflict";
    EXPECT_TRUE(isLockedByOther(fourth, 0, 1, LockKind::Exclusive));
    EXPECT_TRUE(tryLock(fourth, 0, 1, LockKind::Shared)) << "the probe took nothing";
}

TEST_F(Locks, WaitGivesUpAfterItsTimeOut) {
    File a = openRw();
    File b = openRw();
    ASSERT_TRUE(tryLock(a, 0, 1, LockKind::Exclusive));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lockWait(b, 0, 1, LockKind::Exclusive, 120));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(120));
    // The upper limit is loose so a slow machine passes, yet a wait that ignores its 120 ms for
    // long is caught.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(Locks, WaitTakesTheLockOnceReleased) {
    File a = openRw();
    File b = openRw();
    ASSERT_TRUE(tryLock(a, 0, 1, LockKind::Exclusive));
    // The thread uses a by reference, so it must be joined before the test returns. It unlocks
    // after about 80 ms, well inside the 5000 ms the waiter allows.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        unlock(a, 0, 1);
    });
    EXPECT_TRUE(lockWait(b, 0, 1, LockKind::Exclusive, 5000));
    releaser.join();
    // Being refused here proves that b really holds the lock, not merely that the wait returned
    // true.
    EXPECT_FALSE(tryLock(a, 0, 1, LockKind::Exclusive));
}

// A child process takes an exclusive lock, reports, and waits to be killed.
pid_t lockInChild(const std::string &path, std::uint64_t start) {
    // The pipe orders the two processes: the child writes one byte only after trying the lock, and
    // the parent blocks on reading it, so no sleep is needed.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        ::close(ready[0]);
        File f = File::open(path, Access::ReadWrite);
        char ok = tryLock(f, start, 1, LockKind::Exclusive) ? '1' : '0';
        if (::write(ready[1], &ok, 1) != 1) _exit(2);
        // The child must never return from here, or it would go on running the parent's tests. It
        // keeps f open, and with it the lock, until a signal ends it.
        for (;;) pause();
    }
    ::close(ready[1]);
    char ok = 0;
    if (::read(ready[0], &ok, 1) != 1 || ok != '1') {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ::close(ready[0]);
    return pid;
}

TEST_F(Locks, AnotherProcessesLockIsSeenAndVanishesWhenItIsKilled) {
    pid_t child = lockInChild(path, 7);
    ASSERT_GT(child, 0);
    File f = openRw();
    EXPECT_TRUE(isLockedByOther(f, 7, 1, LockKind::Shared));
    EXPECT_FALSE(tryLock(f, 7, 1, LockKind::Shared));

    kill(child, SIGKILL);
    // Waiting for the child makes sure it has ended and its descriptors are closed; kill alone
    // returns before that, and the checks below could still meet the lock.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(isLockedByOther(f, 7, 1, LockKind::Exclusive));
    EXPECT_TRUE(tryLock(f, 7, 1, LockKind::Exclusive));
}

}  // namespace
}  // namespace tarlo::dbf::os
