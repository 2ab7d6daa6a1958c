// A tree made without a password is plain DBF: an independent reader (python3-dbf, run with
// Debian's own interpreter) reads every table with the values the engine's dump shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/Command.h"
#include "tests/tools/mkdemo/DemoSupport.h"
#include "TarloTestPaths.h"

namespace tarlo::mkdemo {
namespace {

using test::smallTree;
using test::TempDir;

// Writes each table as tarlo-dbf dump does: CSV under a row of field names, text without its
// padding, numbers with the field's decimals, logicals T/F, dates YYYYMMDD, blanks empty.
const char *kPeer = R"PY(
import csv, datetime, sys, dbf

def shown(value, kind, decimals):
    if value is None:
        return ''
    if kind == 'L':
        return 'T' if value else 'F'
    if kind == 'D':
        return value.strftime('%Y%m%d')
    if kind in 'NF':
        return '%.*f' % (decimals, value)
    return value.rstrip(' ')

out = sys.argv[1]
for n, path in enumerate(sys.argv[2:]):
    table = dbf.Table(path, dbf_type='clp')  # Clipper's reading of C fields over 255 bytes
    table.open()
    names = table.field_names
    info = [table.field_info(name) for name in names]
    kinds = [chr(i.field_type) if isinstance(i.field_type, int) else str(i.field_type)[-1] for i in info]
    with open('%s/%d.csv' % (out, n), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f, lineterminator='\r\n')
        w.writerow([name.upper() for name in names])
        for record in table:
            w.writerow([shown(record[name], kinds[i], info[i].decimal) for i, name in enumerate(names)])
    table.close()
)PY";

// What a command prints, its errors included; a failure of the test unless it ends with 0.
std::string run(const std::string &command) {
    int status = -1;
    std::string out = tarlo::test::runCommand(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

std::string quoted(const std::string &s) { return tarlo::test::shellQuoted(s); }

TEST(PeerRead, PythonDbfReadsEveryPlainTableAsTheEngineDoes) {
    TempDir dir, dumps;
    DemoOptions o = smallTree(dir.path(), InstallType::School, 40, 1);
    o.password.clear();
    o.users = true;
    writeDemoTree(o);

    const std::vector<TreeTable> tables = treeTables(o);
    const std::string script = dumps.file("peer.py");
    std::ofstream(script) << kPeer;
    std::string command = std::string(TARLO_SYSTEM_PYTHON) + " " + quoted(script) + " " + quoted(dumps.path());
    for (const TreeTable &t : tables) command += " " + quoted(dir.file(t.relativePath));
    run(command);

    std::size_t rows = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(tables[i].relativePath);
        const std::string engine =
            run(std::string(TARLO_DBF_TOOL) + " dump " + quoted(dir.file(tables[i].relativePath)));
        const std::vector<unsigned char> peer = dbf::test::readBytes(dumps.file(std::to_string(i) + ".csv"));
        EXPECT_EQ(std::string(peer.begin(), peer.end()), engine);
        rows += static_cast<std::size_t>(std::count(engine.begin(), engine.end(), '\n')) - 1;
    }
    EXPECT_GT(rows, 1000u) << "the comparison covered real data";
}

}  // namespace
}  // namespace tarlo::mkdemo
