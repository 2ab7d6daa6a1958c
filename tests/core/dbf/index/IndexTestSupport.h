#pragma once
// Shared helpers of the index tests: a private temporary folder, key makers, and reading a
// tag back through an iterator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "core/dbf/index/NsxFile.h"
#include "core/dbf/index/NsxIterator.h"

namespace tarlo::dbf::index::test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarlo-index-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

using Entry = std::pair<std::string, std::uint32_t>;

// Text key: blank-padded to the width.
inline std::string textKey(const std::string &s, int width) {
    std::string k = s.substr(0, std::size_t(width));
    k.resize(std::size_t(width), ' ');
    return k;
}

// The order-preserving 8 bytes of a number: IEEE bits, big-endian, sign bit flipped for
// positives and every bit flipped for negatives.
inline std::string numKey(double d) {
    if (d == 0) d = 0;  // -0 sorts as 0
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bits = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
    std::string k(8, '\0');
    for (int i = 0; i < 8; ++i) k[std::size_t(i)] = static_cast<char>(bits >> (56 - 8 * i));
    return k;
}

// A date as its Julian day number, encoded as a number; 0 (blank) sorts first.
inline std::string dateKey(int y, int m, int d) {
    if (y == 0) return numKey(0);
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    const long jdn = d + (153 * mm + 2) / 5 + 365L * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    return numKey(double(jdn));
}

inline std::vector<Entry> readForward(NsxIterator &it) {
    std::vector<Entry> out;
    for (bool ok = it.first(); ok; ok = it.next()) out.emplace_back(std::string(it.key()), it.recno());
    return out;
}

inline std::vector<Entry> readBackward(NsxIterator &it) {
    std::vector<Entry> out;
    for (bool ok = it.last(); ok; ok = it.prev()) out.emplace_back(std::string(it.key()), it.recno());
    return out;
}

inline std::string readRaw(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void patchRaw(const std::string &path, std::uint64_t offset, const void *data, std::size_t len) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(std::streamoff(offset));
    f.write(static_cast<const char *>(data), std::streamsize(len));
}

// Runs `body` in a child process; the child's exit status is 0 on success, 1 on an exception.
inline pid_t spawn(const std::function<int()> &body) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int rc;
        try {
            rc = body();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "child %d: %s\n", int(::getpid()), e.what());
            rc = 1;
        }
        std::fflush(nullptr);
        ::_exit(rc);
    }
    return pid;
}

}  // namespace tarlo::dbf::index::test
