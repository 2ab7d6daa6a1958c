#pragma once
// Running an outside program from a test (unzip, 7z, pdftotext, python3-dbf, ImageMagick) and
// reading what it prints, and the PDF readers every report test uses. Header-only, so that the
// engine's tests, which link nothing above the engine, use it too.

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

// The text of a PDF as pdftotext lays it out (-layout keeps a line's cells on one line); empty
// when the file cannot be read.
inline std::string pdfText(const std::string &pdf) {
    return runCommand("pdftotext -layout " + shellQuoted(pdf) + " - 2>/dev/null");
}

// The words of a PDF in the order pdfText reads them, every run of white space (a column's gap,
// a wrapped line) one blank: for finding a sentence wherever the page breaks its lines.
inline std::string pdfWords(const std::string &pdf) {
    std::string words;
    for (char c : pdfText(pdf)) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
        if (!blank)
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    }
    return words;
}

// The page count pdfinfo reads, -1 when it reads none.
inline int pdfPages(const std::string &pdf) {
    const std::string info = runCommand("pdfinfo " + shellQuoted(pdf) + " 2>/dev/null");
    const auto pos = info.find("Pages:");
    if (pos == std::string::npos) return -1;
    std::size_t at = pos + 6;
    while (at < info.size() && info[at] == ' ') ++at;
    int pages = 0;
    bool digits = false;
    for (; at < info.size() && info[at] >= '0' && info[at] <= '9'; ++at, digits = true)
        pages = pages * 10 + (info[at] - '0');
    return digits ? pages : -1;
}

}  // namespace tarlo::test
