#pragma once
// A file's time of last write read and put back (as a hand edit that hides itself does), and a wait
// for the clock to pass the last change of every file of a folder: what a check that remembers
// files by their times meets on files nothing wrote to in the last moment.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace tarlo::test {

inline struct timespec lastWriteOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
}

inline void setLastWrite(const std::string &path, struct timespec written) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, written};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Waits until the clock has passed the last change (status change included) of every file below
// `root`.
inline void waitTillSettled(const std::string &root) {
    std::int64_t latest = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::stat(e.path().c_str(), &st) == 0)
            latest = std::max(latest, std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
    }
    for (;;) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec > latest) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tarlo::test
