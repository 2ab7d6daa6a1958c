#pragma once
// Helpers of the import tests: files written byte for byte, a command's output, and a staged
// table read back by python3-dbf (Debian's interpreter) as rows of trimmed texts.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TarloTestPaths.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::imports::test {

using dbf::test::TempDir;

inline void writeFile(const std::string &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string runCommand(const std::string &command, int *status = nullptr) {
    std::string out;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

inline std::string quoted(const std::string &s) { return "'" + s + "'"; }

// Each row of a plain DBF file as its fields joined by "|", read by python3-dbf.
inline std::vector<std::string> peerRows(const std::string &dbfPath) {
    const std::string script = dbfPath + ".py";
    writeFile(script,
              "import dbf,sys\n"
              "t=dbf.Table(sys.argv[1],codepage='utf8');t.open()\n"
              "for r in t:\n"
              "  sys.stdout.write('|'.join(('' if v is None else str(v)).strip() for v in r)+'\\n')\n"
              "t.close()\n");
    int status = 0;
    const std::string out =
        runCommand(std::string(TARLO_SYSTEM_PYTHON) + " " + quoted(script) + " " + quoted(dbfPath), &status);
    std::remove(script.c_str());
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start < out.size()) {
        const auto end = out.find('\n', start);
        rows.push_back(out.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return rows;
}

}  // namespace tarlo::imports::test
