// The presence lock between programs on one tree: shared holds together, the uninstaller's
// exclusive hold against them, a tree without a lock table, and a holder that dies.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/dbf/store/Table.h"
#include "core/lock/PresenceLock.h"

namespace tarlo::core {
namespace {

namespace fs = std::filesystem;
using Outcome = PresenceLock::Outcome;

// Each test gets its own temporary tree holding a lock table. The table is plain text, so these
// tests depend on the file being there and not on what it contains.
class PresenceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the six X's in place, so it needs a writable buffer ending in a null
        // byte rather than the constant string.
        const std::string pattern = (fs::temp_directory_path() / "tarlo-presence-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        root_ = name.data();
        fs::create_directories(root() + "/Data/LCK");
        std::ofstream(root() + "/Data/LCK/LCK.DBF") << "lock table";
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string root() const { return root_; }
    std::string root_;
};

TEST_F(PresenceLockTest, ProgramsShareTheTreeAndTheUninstallerHasItAlone) {
    PresenceLock tarlo, diagnostics, uninstaller;
    EXPECT_EQ(tarlo.holdShared(root()), Outcome::Held) << "the lock table is found in any case";
    EXPECT_EQ(diagnostics.holdShared(root()), Outcome::Held);
    EXPECT_EQ(uninstaller.holdExclusive(root()), Outcome::Refused);
    tarlo.release();
    // One shared hold left is enough to refuse the exclusive one; it is granted only after the
    // second release.
    EXPECT_EQ(uninstaller.holdExclusive(root()), Outcome::Refused);
    diagnostics.release();
    EXPECT_EQ(uninstaller.holdExclusive(root()), Outcome::Held);
    EXPECT_EQ(tarlo.holdShared(root()), Outcome::Refused);
    // Apart from the engine's own locks: a table open on the lock table does not count.
    EXPECT_FALSE(dbf::store::Table::isInUse(root() + "/Data/LCK/LCK.DBF"));
}

TEST_F(PresenceLockTest, ATreeWithoutLockTableHasNothingToHold) {
    fs::remove(root() + "/Data/LCK/LCK.DBF");
    PresenceLock lock;
    EXPECT_EQ(lock.holdExclusive(root()), Outcome::NoTable);
    EXPECT_FALSE(lock.held());
}

TEST_F(PresenceLockTest, TheKernelDropsTheHoldOfAProgramThatDies) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child stays in this block and never returns to the test runner. It reports its result
    // and then sleeps with the lock held until it is killed.
    if (child == 0) {
        PresenceLock held;
        const char answer = held.holdShared(root()) == Outcome::Held ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    // The read blocks until the child has tried its lock, so the exclusive attempt below cannot
    // run ahead of it.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    PresenceLock uninstaller;
    EXPECT_EQ(uninstaller.holdExclusive(root()), Outcome::Refused);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The waitpid before this matters: once the child is reaped, its open files are closed and
    // their locks gone.
    EXPECT_EQ(uninstaller.holdExclusive(root()), Outcome::Held);
}

}  // namespace
}  // namespace tarlo::core
