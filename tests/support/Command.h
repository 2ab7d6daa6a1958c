#pragma once
// Running an outside program from a test (unzip, 7z, pdftotext, python3-dbf, ImageMagick) and
// reading what it prints. Header-only, so that the engine's tests, which link nothing above the
// engine, use it too.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace tarlo::test {

// Runs `command` through the shell and returns what it wrote to standard output. `status`, when
// given, receives its exit status (-1 when it could not start or did not exit by itself).
inline std::string runCommand(const std::string &command, int *status = nullptr) {
    std::string out;
    if (status) *status = -1;
    FILE *p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    const int rc = ::pclose(p);
    if (status && rc != -1 && WIFEXITED(rc)) *status = WEXITSTATUS(rc);
    return out;
}

// `s` as one word for the shell, whatever it holds.
inline std::string shellQuoted(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace tarlo::test
