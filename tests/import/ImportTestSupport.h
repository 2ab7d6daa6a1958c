#pragma once
// Helpers of the import tests: files written byte for byte, and a staged table read back by
// python3-dbf (Debian's interpreter) as rows of trimmed texts.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TarloTestPaths.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/support/Command.h"

namespace tarlo::imports::test {

using dbf::test::TempDir;

inline void writeFile(const std::string &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using tarlo::test::runCommand;
using tarlo::test::shellQuoted;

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
    const std::string out = runCommand(
        std::string(TARLO_SYSTEM_PYTHON) + " " + shellQuoted(script) + " " + shellQuoted(dbfPath) + " 2>&1", &status);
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
