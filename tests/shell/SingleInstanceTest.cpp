// One Tarlo per user: a later start asks the first to show itself and ends with exit code 0.
// Real processes, since the rule is about processes.
#include <pwd.h>

#include <gtest/gtest.h>

#include <thread>

#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

std::string userName() {
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : std::to_string(::geteuid());
}

bool appears(const std::string &path, int timeoutMs = 30000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SingleInstance, ALaterStartAsksTheFirstToShowItselfAndEnds) {
    Sandbox box;
    fs::create_directories(box.at("private"));
    ChildProcess first({TARLO_SHELL_TEST_HELPER, "single-instance", box.at("private")});
    ASSERT_EQ(first.readLine(), "first");

    ChildProcess second({TARLO_SHELL_TEST_HELPER, "single-instance", box.at("private")});
    EXPECT_EQ(second.readLine(), "second");
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(first.readLine(), "shown");
    EXPECT_EQ(first.wait(), 0);

    // The first has ended: the next start is a first again, whatever its files left behind.
    ChildProcess third({TARLO_SHELL_TEST_HELPER, "single-instance", box.at("private")});
    EXPECT_EQ(third.readLine(), "first");
}

TEST(SingleInstance, ACrashedFirstInstanceDoesNotKeepOthersOut) {
    Sandbox box;
    fs::create_directories(box.at("private"));
    {
        ChildProcess crashed({TARLO_SHELL_TEST_HELPER, "single-instance", box.at("private")});
        ASSERT_EQ(crashed.readLine(), "first");
    }  // killed: its lock file and socket stay behind
    ChildProcess next({TARLO_SHELL_TEST_HELPER, "single-instance", box.at("private")});
    EXPECT_EQ(next.readLine(), "first");
}

TEST(SingleInstance, ASecondTarloEndsWithoutAWindowWhileTheFirstRuns) {
    StartupTree tree;
    const std::map<std::string, std::string> env = {{"QT_QPA_PLATFORM", "offscreen"},
                                                    {"XDG_RUNTIME_DIR", tree.box.at("run")}};
    // Started in the program folder, where TARLO.INI names the data tree.
    ChildProcess first({TARLO_PROGRAM}, env, tree.app());
    ASSERT_TRUE(appears(tree.box.at("run/tarlo/Tarlo-" + userName() + ".socket")));

    ChildProcess second({TARLO_PROGRAM}, env, tree.app());
    EXPECT_EQ(second.wait(), 0);
    EXPECT_TRUE(first.running());
    first.terminate();
    first.wait();
}

}  // namespace
}  // namespace tarlo::shell::test
