// The command line, the output folder and the reference files: what is refused, and how.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/mkdemo/DemoSupport.h"
#include "tools/tarlo-mkdemo/ReferenceData.h"
#include "TarloTestPaths.h"

namespace tarlo::mkdemo {
namespace {

namespace fs = std::filesystem;
using test::smallTree;
using test::TempDir;

// Cuts at single blanks, with no quoting: "--out d" gives two arguments. Two blanks in a row would
// give an empty argument between them, so the case lines use one. Arguments that may hold a blank,
// such as temporary paths, are passed as a list instead.
std::vector<std::string> split(const std::string &line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        out.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Each line gives only what its case needs, so the remaining values show the defaults. The guest
// line shows that the LA comes from the school number: 9987001 begins with 998, and no --la is
// given.
TEST(Options, DefaultsFollowTheType) {
    struct Case {
        const char *line;
        InstallType type;
        int pupils, las;
        const char *la;
    };
    const Case cases[] = {
        {"--out d --type school", InstallType::School, 120, 1, "999"},
        {"--out d --type guest --school 9987001", InstallType::Guest, 120, 1, "998"},
        {"--out d --type la", InstallType::La, 5000, 1, "999"},
        {"--out d --type vorn", InstallType::Vorn, 30000, 6, "999"},
        {"--out d --type vorn --las 2 --pupils 10", InstallType::Vorn, 10, 2, "999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedOptions p = parseOptions(split(c.line));
        // Parsing gives either options or an error text. ASSERT stops here because the lines below
        // dereference the options.
        ASSERT_TRUE(p.options) << p.error;
        EXPECT_EQ(p.options->type, c.type);
        EXPECT_EQ(p.options->pupilCount(), c.pupils);
        EXPECT_EQ(p.options->laCount(), c.las);
        EXPECT_EQ(p.options->la, c.la);
        EXPECT_EQ(p.options->password, kDefaultTablePassword);
        EXPECT_EQ(p.options->year, 2011);
    }
    EXPECT_TRUE(parseOptions(split("--out d --type la --no-password")).options->password.empty());
    // The shipped tree: year tables of every system year the installer offers and back to 2009.
    const ParsedOptions shipped = parseOptions(split("--out d --shipped --installer-tables t"));
    ASSERT_TRUE(shipped.options);
    EXPECT_TRUE(shipped.options->shipped);
    // The years run from newest to oldest, so front() is the latest and back() the earliest.
    EXPECT_EQ(treeYears(*shipped.options).front(), 2026);
    EXPECT_EQ(treeYears(*shipped.options).back(), 2009);
    EXPECT_EQ(shipped.options->installerTablesDir, "t");
}

// Whole messages are compared, so a change of wording in the parser must be made here too. Some
// refusals depend on two values together: 2005 less 6 history years is 1999, before the limit of
// 2000, and --la 998 clashes with the default school 9991234, whose number begins with 999.
TEST(Options, RefusesWhatCannotMakeATree) {
    struct Case {
        const char *line;
        const char *error;
    };
    const Case cases[] = {
        {"--type school", "--out DIR is required"},
        {"--out d", "--type is required"},
        {"--out d --type hq", "--type must be school, classroom, guest, la or vorn, not hq"},
        {"--out d --type school --school 12345", "--school needs a seven-digit DfE number, not 12345"},
        {"--out d --type la --school 9991234", "--school is for school, classroom and guest trees"},
        {"--out d --type school --las 3", "--las is for Vorn trees"},
        {"--out d --type school --la 998", "school 9991234 belongs to LA 999, not 998"},
        {"--out d --type school --year 2005 --history-years 6", "--history-years 6 reaches before 2000 from 2005"},
        {"--out d --type school --password x --no-password", "--password and --no-password exclude each other"},
        {"--out d --type school --pupils 0", "--pupils needs a number from 1 to 200000, not 0"},
        {"--out d --type school --year", "--year needs a value"},
        {"--out d --type school --colour blue", "unknown argument --colour"},
        {"--out d --shipped --type school",
         "--shipped takes no --type, --users or --pupils: the installer chooses them"},
        {"--out d --type school --installer-tables t", "--installer-tables is for --shipped trees"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedOptions p = parseOptions(split(c.line));
        EXPECT_FALSE(p.options);
        EXPECT_EQ(p.error, c.error);
    }
}

// Covers the names file from parsing to the written tables: which files are accepted, which line a
// refusal names, and that letters outside Latin-1 come back from the tables unchanged.
TEST(Options, NamesFileIsReadWholeOrRefusedWithItsLine) {
    TempDir dir;
    // 35 characters each, several bytes a character: what the tables hold and no more.
    const std::string greek = "ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ";
    const std::string turkish = "ŞAHİNOĞLU-KARAAĞAÇLI-IŞIKÇIOĞLU-İĞD";
    struct Case {
        const char *name;
        std::string text;
        std::vector<DemoName> names;
        // Empty means that the file is accepted and names holds the expected result.
        std::string error;  // a part of it
    };
    // The first file mixes CRLF, an empty line and LF, and still gives just two names. In "wide"
    // one letter added to the 35 makes 36, one too many. In "latin1" the lone byte E9 is followed
    // by a line end, which is not valid UTF-8.
    const Case cases[] = {
        {"two", greek + "\tΑθανάσιος\r\n\n" + turkish + "\tIşıl\n", {{greek, "Αθανάσιος"}, {turkish, "Işıl"}}, ""},
        {"wide", "Ab\t" + greek + "Σ\n", {}, "line 1 has a name of more than 35 characters"},
        {"notab", "Ab\tCd\nEf Gh\n", {}, "line 2 has no tab"},
        {"empty-forename", "Ab\t\n", {}, "line 1 has an empty name"},
        {"latin1", "Ab\tJos\xe9\n", {}, "not UTF-8"},
        {"blank", "\n\n", {}, "holds no names"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // Binary mode keeps the line ends as written in the case. The stream is a temporary,
        // closed at the end of this statement, so the file is complete before parseOptions opens
        // it.
        std::ofstream(path, std::ios::binary) << c.text;
        const ParsedOptions p = parseOptions({"--out", "d", "--type", "school", "--names", path});
        if (c.error.empty()) {
            ASSERT_TRUE(p.options) << p.error;
            EXPECT_EQ(p.options->names, c.names);
        } else {
            EXPECT_FALSE(p.options);
            EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
        }
    }
    // No case has written a file called "none", so this one cannot be read. The next check uses
    // "two", which the loop left behind and which is valid, so only the Vorn type can be the
    // reason for its refusal.
    EXPECT_EQ(parseOptions({"--out", "d", "--type", "school", "--names", dir.file("none")}).error,
              "--names cannot read " + dir.file("none"));
    EXPECT_EQ(parseOptions({"--out", "d", "--type", "vorn", "--names", dir.file("two")}).error,
              "--names is not for Vorn trees: they keep no names");

    // Every pupil takes them in turn, in the register and in each year's table.
    DemoOptions o = smallTree(dir.file("tree"), InstallType::School, 5, 1);
    // Set directly on the options, without a names file, so this part tests the writer alone.
    o.names = {{greek, "Αθανάσιος"}, {turkish, "Işıl"}};
    writeDemoTree(o);
    const test::Rows pupils = test::readTable(o, "Data/PPD/Pupils.dbf");
    ASSERT_EQ(pupils.size(), 5u);
    for (std::size_t k = 0; k < pupils.size(); ++k) {
        // With two names and five pupils, rows 0, 2 and 4 take the first name and rows 1 and 3 the
        // second. Surname and forename must come from the same entry.
        EXPECT_EQ(pupils.text(k, "SURNAME"), o.names[k % 2].surname);
        EXPECT_EQ(pupils.text(k, "FORENAME"), o.names[k % 2].forename);
    }
    const test::Rows year = test::readTable(o, "Data/PPD/2011.dbf");
    // Without this an empty year table would pass, as the loop below would check nothing.
    ASSERT_GT(year.size(), 0u);
    for (std::size_t k = 0; k < year.size(); ++k) {
        const std::string surname = year.text(k, "SURNAME");
        EXPECT_TRUE(surname == greek || surname == turkish) << surname;
    }
}

TEST(OutputFolder, IsNeverWrittenOverWithoutForce) {
    TempDir dir;
    DemoOptions o = smallTree(dir.path(), InstallType::School, 5, 0);
    writeDemoTree(o);
    // Written after the first tree because the stream does not create folders: "Saved reports" has
    // to be there already.
    std::ofstream(dir.file("Saved reports/mine.pdf")) << "kept";
    // The options are the same as for the first call, so the refusal comes from what the folder
    // now holds.
    EXPECT_THROW(writeDemoTree(o), DemoError);

    // --force replaces the tables with another type's and keeps the user's own files.
    o.force = true;
    o.type = InstallType::Guest;
    writeDemoTree(o);
    // Reading GUEST back proves that the settings table was replaced, not left over from the
    // school tree.
    EXPECT_EQ(test::readTable(o, "Data/SET/LocalSettings.dbf").text(0, "SYS_TYPE"), "GUEST");
    EXPECT_TRUE(fs::exists(dir.file("Saved reports/mine.pdf")));
}

// Sets the fields directly, so the numbers reach writeDemoTree without passing parseOptions.
// 9990000 has a valid form and belongs to LA 999, which the reference files do hold, so only the
// lookup of the school can fail.
TEST(OutputFolder, UnknownSchoolsAndAuthoritiesAreNamed) {
    TempDir dir;
    DemoOptions school = smallTree(dir.file("a"), InstallType::School, 5, 0);
    school.school = "9990000";
    school.la = "999";
    try {
        writeDemoTree(school);
        // Reached only when nothing was thrown; FAIL() records the failure and returns, it does
        // not throw into the handler below.
        FAIL();
    } catch (const ReferenceError &e) {
        EXPECT_NE(std::string(e.what()).find("School 9990000 is not in"), std::string::npos) << e.what();
    }
    DemoOptions la = smallTree(dir.file("b"), InstallType::La, 5, 0);
    la.la = "123";
    try {
        writeDemoTree(la);
        FAIL();
    } catch (const ReferenceError &e) {
        EXPECT_NE(std::string(e.what()).find("LA 123 is not in"), std::string::npos) << e.what();
    }
}

// A copy of the reference files with one of them changed.
class BrokenReference : public ::testing::Test {
protected:
    // Also called by the tests themselves to put changed or deleted files back, which is why
    // existing files are overwritten. It does not remove files a test has added.
    void SetUp() override {
        fs::copy(TARLO_SOURCE_DIR "/data/reference", data_.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // Replaces the first occurrence only. Reading and writing in binary leaves every other byte,
    // line ends included, as it was, so the loader meets just the one fault. The assertion catches
    // a case whose text is no longer in the reference file.
    void rewrite(const std::string &file, const std::string &from, const std::string &to) {
        const std::vector<unsigned char> bytes = dbf::test::readBytes(data_.file(file));
        std::string text(bytes.begin(), bytes.end());
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), to);
        std::ofstream(data_.file(file), std::ios::binary | std::ios::trunc) << text;
    }
    // Gives an empty string when the files load without error; the tests then fail because their
    // text is not found in it. Exceptions of other types pass through to gtest.
    std::string loadError() {
        try {
            ReferenceData::load(data_.path());
        } catch (const ReferenceError &e) {
            return e.what();
        }
        return {};
    }
    TempDir data_;
};

TEST_F(BrokenReference, NamesTheFileTheLineAndTheFault) {
    struct Case {
        const char *file, *from, *to, *error;
    };
    const Case cases[] = {
        {"NC_YEARS.csv", "NC_YEAR,YEAR", "NC_YEAR,YR", "header field 2 is YR, the table's is YEAR"},
        {"NC_YEARS.csv", "N1,-2", "N1,minus two", "NC_YEARS.csv:2: field YEAR: not a plain decimal number"},
        {"Methods.csv", ",F,F,F,F,F,F,F,F,No operation", ",F,F,F,F,F,F,F,Y,No operation",
         "Methods.csv:2: field LOG_IMPORT: a logical must be T or F"},
        {"NQFLEVELS.csv", "Entry 1", "Entry level one and wider than ten bytes",
         "NQFLEVELS.csv:2: field NQF_LEVEL: text wider than 10 bytes"},
        {"Auths.csv", "999,Tarlo Demonstration Authority,900", "999,Tarlo Demonstration Authority",
         "Auths.csv:2: 2 cells, expected 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        // Restores the file the previous case changed; otherwise the loader could stop at that
        // older fault and report it instead.
        SetUp();
        rewrite(c.file, c.from, c.to);
        const std::string error = loadError();
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(BrokenReference, AMissingOrStrayFileIsRefused) {
    fs::remove(data_.file("PData.csv"));
    EXPECT_NE(loadError().find("has no file for PData.dbf"), std::string::npos) << loadError();
    // Brings PData.csv back before the stray file is added. The order matters: SetUp would not
    // remove Extra.csv, so the missing file has to be tested first.
    SetUp();
    std::ofstream(data_.file("Extra.csv")) << "A\r\n1\r\n";
    EXPECT_NE(loadError().find("no table of the catalogue is named Extra.dbf"), std::string::npos) << loadError();
}

// A doubled quote inside a quoted cell stands for one, and a line break inside quotes does not end
// the row. The comma at the end of the last row gives an empty second cell, while the final line
// end adds no fourth row. The header counts as the first of the three.
TEST(Csv, QuotedCellsKeepCommasQuotesAndLineBreaks) {
    const auto rows = parseCsv("A,B\r\n\"x, y\",\"say \"\"hi\"\"\"\r\n\"two\r\nlines\",\r\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"x, y", "say \"hi\""}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"two\r\nlines", ""}));
}

}  // namespace
}  // namespace tarlo::mkdemo
