// The engine and an independent DBF implementation (python3-dbf, run with Debian's own
// interpreter) read each other's plain tables with the same values.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "core/dbf/store/Table.h"
#include "tests/core/dbf/support/Layouts.h"
#include "tests/core/dbf/support/TempDir.h"
#include "TarloTestPaths.h"
#include "tests/support/Command.h"

namespace tarlo::dbf::store {
namespace {

using test::field;
using test::TempDir;

// The peer's side of both tests, run with a command and a table path. With read it prints the code
// page name, then one line per record: a star or space for the deletion mark, then the values
// joined by bars. With another command it writes a three-record table and prints nothing. show
// strips trailing spaces, so character padding does not take part in the comparison, and None
// prints as <blank>. The script counts records from 0, so t[2] is the engine's record 3.
const char *kPeer = R"PY(
import sys, datetime, dbf

def show(v):
    if v is None: return '<blank>'
    if isinstance(v, bool): return 'T' if v else 'F'
    if isinstance(v, str): return v.rstrip(' ')
    if isinstance(v, (datetime.date,)): return v.strftime('%Y%m%d')
    if isinstance(v, float): return repr(v)
    return str(v)

cmd, path = sys.argv[1], sys.argv[2]
if cmd == 'read':
    t = dbf.Table(path)
    t.open()
    print(t.codepage.name if hasattr(t.codepage, 'name') else t.codepage)
    for r in t:
        print(('*' if dbf.is_deleted(r) else ' ') + '|'.join(show(r[f]) for f in t.field_names))
    t.close()
else:
    t = dbf.Table(path, 'NAME C(30); YEAR N(4,0); SCORE N(6,2); AVG F(12,4); OK L; DOB D',
                  dbf_type='db3', codepage='utf8')
    t.open(dbf.READ_WRITE)
    t.append(("Łucja O'Neill-Nguyễn", 2011, 2.5, 3.1416, True, datetime.date(2011, 5, 3)))
    t.append(dict())
    t.append(('Deleted', -12, -0.25, 0.0, False, datetime.date(1999, 12, 31)))
    dbf.delete(t[2])
    t.close()
)PY";

// Keep names, order, widths and decimals in step with the field list in the script's write branch;
// the expected lines of the read test follow this order too.
std::vector<FieldDef> peerFields() {
    return {field("NAME", FieldType::Character, 30),  field("YEAR", FieldType::Numeric, 4, 0),
            field("SCORE", FieldType::Numeric, 6, 2), field("AVG", FieldType::Float, 12, 4),
            field("OK", FieldType::Logical),          field("DOB", FieldType::Date)};
}

// Standard error is merged into the returned text, so a Python traceback shows up in the failure
// message, and a mere warning also breaks the callers' exact comparisons.
std::string runPeer(const TempDir &dir, const std::string &cmd, const std::string &table) {
    const std::string script = dir.file("peer.py");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python starts.
    std::ofstream(script) << kPeer;
    std::string line = std::string(TARLO_SYSTEM_PYTHON) + " " + script + " " + cmd + " " + table + " 2>&1";
    int status = -1;
    std::string out = tarlo::test::runCommand(line, &status);
    EXPECT_EQ(status, 0) << line << "\n" << out;
    return out;
}

TEST(PeerReader, ReadsWhatTheEngineWrites) {
    TempDir dir;
    const std::string path = dir.file("Pupils.dbf");
    {
        // The block ends the table's life before the peer opens the file.
        Table t = Table::create(path, peerFields());
        Record r = t.newRecord();
        r.setValue("NAME", Value::text("Łucja O'Neill-Nguyễn"));
        r.setValue("YEAR", Value::number(2011));
        r.setValue("SCORE", Value::number(2.5));
        r.setValue("AVG", Value::number(3.1416));
        r.setValue("OK", Value::logical(true));
        r.setValue("DOB", Value::date(Date::fromYmd(2011, 5, 3)));
        t.append(r);
        // No value is set here, so the peer must find each of the six fields blank, the character
        // field included.
        Record blank = t.newRecord();
        t.append(blank);
        Record gone = t.newRecord();
        gone.setValue("NAME", Value::text("Deleted"));
        gone.setValue("YEAR", Value::number(-12));
        gone.setValue("OK", Value::logical(false));
        t.append(gone);
        // Record numbers start at 1, so this marks the record named Deleted.
        t.setDeleted(3, true);
    }
    EXPECT_EQ(runPeer(dir, "read", path), "utf8\n"
                                          " Łucja O'Neill-Nguyễn|2011|2.5|3.1416|T|20110503\n"
                                          " |<blank>|<blank>|<blank>|<blank>|<blank>\n"
                                          "*Deleted|-12|<blank>|<blank>|F|<blank>\n");
}

TEST(PeerReader, TheEngineReadsWhatThePeerWrites) {
    TempDir dir;
    const std::string path = dir.file("peer.dbf");
    // An empty result means that the script neither printed nor complained; without a written
    // table the rest has nothing to check.
    ASSERT_EQ(runPeer(dir, "write", path), "");
    Table t = Table::open(path);
    ASSERT_EQ(t.fields().size(), 6u);
    EXPECT_EQ(t.fields()[2].decimals, 2);
    EXPECT_EQ(t.fields()[3].type, FieldType::Float);
    ASSERT_EQ(t.recordCount(), 3u);

    Record a = t.read(1);
    // The name has 20 characters but takes 23 bytes in UTF-8, and substr counts bytes. The rest of
    // the 30-byte field is padding.
    EXPECT_EQ(a.value("NAME").asText().substr(0, 23), "Łucja O'Neill-Nguyễn");
    EXPECT_EQ(a.value("YEAR"), Value::number(2011));
    EXPECT_EQ(a.value("SCORE"), Value::number(2.5));
    EXPECT_EQ(a.value("AVG"), Value::number(3.1416));
    EXPECT_EQ(a.value("OK"), Value::logical(true));
    EXPECT_EQ(a.value("DOB"), Value::date(Date::fromYmd(2011, 5, 3)));
    EXPECT_FALSE(a.isDeleted());

    Record b = t.read(2);
    // A blank character field reads as its full width in spaces, unlike the other types, which
    // report isBlank.
    EXPECT_EQ(b.value("NAME"), Value::text(std::string(30, ' ')));
    EXPECT_TRUE(b.value("YEAR").isBlank());
    EXPECT_TRUE(b.value("SCORE").isBlank());
    EXPECT_TRUE(b.value("AVG").isBlank());
    EXPECT_TRUE(b.value("OK").isBlank());
    EXPECT_TRUE(b.value("DOB").isBlank());

    Record c = t.read(3);
    EXPECT_TRUE(c.isDeleted());
    EXPECT_EQ(c.value("YEAR"), Value::number(-12));
    EXPECT_EQ(c.value("SCORE"), Value::number(-0.25));
    EXPECT_EQ(c.value("OK"), Value::logical(false));
    EXPECT_EQ(c.value("DOB"), Value::date(Date::fromYmd(1999, 12, 31)));

    std::vector<std::uint32_t> seen;
    // The scan passes over deleted record 3, although read(3) above returned it.
    Scanner s(t);
    while (s.next()) seen.push_back(s.record().recno());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace tarlo::dbf::store
