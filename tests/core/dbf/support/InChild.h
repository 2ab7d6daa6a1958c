#pragma once
// Runs a piece of a test in a child process: another program opening the same files.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tarlo::dbf::test {

// Runs `body` in a child process and waits for it; true when it returned true.
inline bool inChild(const std::function<bool()> &body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {}
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tarlo::dbf::test
