// A generated tree as the program meets it: every table of the catalogue in its folder, each
// opening shared with the table password, its tags seeking their own keys and its check
// clean; and the same options always giving the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/support/Command.h"
#include "tests/tools/mkdemo/DemoSupport.h"

namespace tarlo::mkdemo {
namespace {

namespace fs = std::filesystem;
using core::DataModuleId;
using test::smallTree;
using test::TempDir;

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 127 can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The table files below Data/, with the folder, in lower case.
std::set<std::string> dbfFilesOnDisk(const std::string &root) {
    std::set<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root + "/Data"))
        if (e.is_regular_file() && lower(e.path().extension().string()) == ".dbf")
            out.insert(lower(fs::relative(e.path(), root).generic_string()));
    return out;
}

class GeneratedTree : public ::testing::TestWithParam<InstallType> {};

// Builds the expected set of files from the catalogue alone and compares it with the disk in both
// directions, so a missing table and a stray one both fail.
TEST_P(GeneratedTree, HoldsEveryTableOfTheCatalogueAndNothingElse) {
    TempDir dir;
    const DemoOptions o = smallTree(dir.path(), GetParam());
    writeDemoTree(o);

    std::set<std::string> expected;
    for (const core::TableDecl &t : core::allTables()) {
        // Installer tables and runtime copies are not expected on disk; if one were written, the
        // set comparison below would report it as a stray.
        if (t.module == DataModuleId::Installer || t.flags.runtimeCopy) continue;
        const std::string folder = t.module == DataModuleId::Temporary ? std::string(core::kWorkingTableTemplateFolder)
                                                                       : std::string(*core::dataFolder(t.module));
        // Three years match smallTree's default of two history years: the current one and two
        // back. A table that is not per year has one file, so the break at the end of the body
        // leaves after the first pass.
        for (int year : {o.year, o.year - 1, o.year - 2}) {
            const std::string file = folder + "/" + t.fileNameFor(year);
            expected.insert(lower(file));
            SCOPED_TRACE(file);
            ASSERT_TRUE(fs::exists(dir.file(file)));
            // The index file's extension follows the case of the table's own, which matters on a
            // case-sensitive file system: X.DBF goes with X.NSX, x.dbf with x.nsx.
            const fs::path nsx =
                fs::path(dir.file(file)).replace_extension(fs::path(file).extension() == ".DBF" ? ".NSX" : ".nsx");
            // Holds both ways: a table with tags must have its index file, and a table without
            // tags must not have one.
            EXPECT_EQ(fs::exists(nsx), !t.tags.empty());
            if (!t.perYear()) break;
        }
    }
    EXPECT_EQ(dbfFilesOnDisk(dir.path()), expected);
    for (const std::string &folder : treeFolders()) EXPECT_TRUE(fs::is_directory(dir.file(folder))) << folder;
    // One year beyond the history must be absent: with year 2011 and two history years the tables
    // reach back to 2009, so 2008.dbf may not exist.
    EXPECT_FALSE(fs::exists(dir.file("Data/PPD/" + std::to_string(o.year - 3) + ".dbf")));
}

// Goes through treeTables, the writer's own list of tables for these options, and opens each one
// with the engine's cursor, shared and read-only.
TEST_P(GeneratedTree, OpensSharedAndEveryTagSeeksItsOwnKeys) {
    TempDir dir;
    const DemoOptions o = smallTree(dir.path(), GetParam());
    writeDemoTree(o);

    for (const TreeTable &t : treeTables(o)) {
        SCOPED_TRACE(t.relativePath);
        dbf::Cursor c;
        dbf::CursorOptions co;
        co.mode = dbf::OpenMode::Shared;
        co.readOnly = true;
        co.password = o.password;
        c.open(dir.file(t.relativePath), co);
        // The message after << is evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(c.check().empty()) << c.check().front();

        std::set<std::string> tags;
        for (const dbf::index::TagInfo &info : c.tags()) tags.insert(info.name);
        std::set<std::string> declared;
        for (const core::TagDecl &tag : t.table->tags) declared.insert(std::string(tag.name));
        // Compared as sets, so the order of the tags in the index does not matter, but an
        // undeclared tag fails as much as a missing one.
        EXPECT_EQ(tags, declared);

        // An empty table has no key to seek; its check and its tag names have been tested by now.
        if (c.recordCount() == 0) continue;
        for (const std::string &tag : declared) {
            SCOPED_TRACE(tag);
            c.setOrder(tag);
            ASSERT_TRUE(c.first());
            const std::uint32_t recno = c.recno();
            const std::string key = c.keyValue(tag);
            // Moves away from the first record, so that in a table of several rows the seek has to
            // find its way back instead of succeeding where it stands.
            c.last();
            ASSERT_TRUE(c.seek(key));
            EXPECT_EQ(c.keyValue(tag), key);
            // The key came from the first record in tag order, so where several records share it
            // the seek must land on the first of them, not just on an equal key.
            EXPECT_EQ(c.recno(), recno);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, GeneratedTree,
                         ::testing::Values(InstallType::School, InstallType::La, InstallType::Vorn),
                         [](const auto &info) { return typeName(info.param); });

// Runs the command-line tool over the same tree, this time with user accounts written too, so the
// check also passes through a separate process and its password option.
TEST(GeneratedTree, TheSupportToolFindsEveryFileSound) {
    TempDir dir;
    DemoOptions o = smallTree(dir.path(), InstallType::School);
    o.users = true;
    writeDemoTree(o);
    const std::string list = dir.file("tables.txt");
    {
        std::ofstream out(list);
        for (const TreeTable &t : treeTables(o)) out << dir.file(t.relativePath) << '\n';
    }
    // xargs takes one path per line, so blanks in folder names survive, and starts one check per
    // table, four at a time. It ends with a non-zero status if a check fails, which the status
    // test below relies on.
    const std::string command = "xargs -d '\\n' -n 1 -P 4 '" + std::string(TARLO_DBF_TOOL) + "' check --password '" +
                                o.password + "' < '" + list + "' 2>&1";
    int status = -1;
    const std::string output = tarlo::test::runCommand(command, &status);
    EXPECT_EQ(status, 0) << output;
    std::size_t sound = 0;
    // Counts the tool's success marker. The ++at steps past the start of the last match; without
    // it find would return the same position for ever. The count must equal the number of tables,
    // so a table passed over in silence fails as well.
    for (std::size_t at = 0; (at = output.find(": sound (", at)) != std::string::npos; ++at) ++sound;
    EXPECT_EQ(sound, treeTables(o).size()) << output;
}

TEST(GeneratedTree, AWrongPasswordIsRefusedNamingTheTable) {
    TempDir dir;
    const DemoOptions o = smallTree(dir.path(), InstallType::School, 5, 0);
    writeDemoTree(o);
    dbf::Cursor c;
    dbf::CursorOptions co;
    co.password = "not the password";
    // The name given here is the one the error text has to contain.
    co.tableName = "Pupils.dbf";
    try {
        c.open(dir.file("Data/PPD/Pupils.dbf"), co);
        FAIL() << "opened with a wrong password";
    } catch (const dbf::DbfError &e) {
        // The code is checked as well as the text, so a missing file or a damaged header cannot
        // pass for a refused password.
        EXPECT_EQ(e.code(), dbf::ErrorCode::WrongPassword);
        EXPECT_NE(std::string(e.what()).find("Pupils.dbf"), std::string::npos) << e.what();
    }
}

// Every file of the tree, header dates of the tables (bytes 1-3) blanked.
std::map<std::string, std::vector<unsigned char>> treeBytes(const std::string &root) {
    std::map<std::string, std::vector<unsigned char>> out;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::vector<unsigned char> bytes = dbf::test::readBytes(e.path().string());
        // These bytes hold the date of last update, so two runs either side of midnight would
        // differ in them alone. The size test keeps the writes inside a file of three bytes or
        // fewer.
        if (lower(e.path().extension().string()) == ".dbf" && bytes.size() > 3) bytes[1] = bytes[2] = bytes[3] = 0;
        out[fs::relative(e.path(), root).generic_string()] = std::move(bytes);
    }
    return out;
}

struct RepeatCase {
    const char *name;
    InstallType type;
    bool encrypted;
    bool users;
};

// Found by gtest through the argument's type; without it a failing case would be printed as raw
// bytes of the struct.
void PrintTo(const RepeatCase &c, std::ostream *os) { *os << c.name; }

class RepeatedRun : public ::testing::TestWithParam<RepeatCase> {};

// Writes two trees from options that differ only in the output folder, so a path, a clock reading
// or an unseeded random value that reached a file would show as a difference.
TEST_P(RepeatedRun, WritesTheSameBytes) {
    TempDir first, second;
    DemoOptions a = smallTree(first.path(), GetParam().type);
    a.users = GetParam().users;
    // An empty password makes the tables plain, so both the encrypted and the unencrypted way of
    // writing are covered.
    if (!GetParam().encrypted) a.password.clear();
    DemoOptions b = a;
    b.outDir = second.path();
    writeDemoTree(a);
    writeDemoTree(b);

    const auto one = treeBytes(first.path());
    const auto two = treeBytes(second.path());
    // Equal counts, together with each file of the first tree being found in the second, prove
    // that both hold the same names.
    ASSERT_EQ(one.size(), two.size());
    for (const auto &[file, bytes] : one) {
        auto other = two.find(file);
        ASSERT_NE(other, two.end()) << file;
        // EXPECT_TRUE on the comparison, not EXPECT_EQ, so that a mismatch names the file instead
        // of printing its bytes.
        EXPECT_TRUE(bytes == other->second) << file << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, RepeatedRun,
                         ::testing::Values(RepeatCase{"EncryptedSchoolWithUsers", InstallType::School, true, true},
                                           RepeatCase{"PlainLa", InstallType::La, false, false},
                                           RepeatCase{"EncryptedVorn", InstallType::Vorn, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RepeatedRun, AnotherSeedGivesOtherPupils) {
    TempDir first, second;
    DemoOptions a = smallTree(first.path(), InstallType::School);
    DemoOptions b = a;
    b.outDir = second.path();
    b.seed = 2;
    writeDemoTree(a);
    writeDemoTree(b);
    const test::Rows one = test::readTable(a, "Data/PPD/Pupils.dbf");
    const test::Rows two = test::readTable(b, "Data/PPD/Pupils.dbf");
    ASSERT_EQ(one.size(), two.size());
    // Counts the rows where surname and date of birth both agree, each comparison adding 0 or 1.
    // Chance matches are allowed, but fewer than half: with 30 pupils, at most 14.
    std::size_t same = 0;
    for (std::size_t i = 0; i < one.size(); ++i)
        same += one.text(i, "SURNAME") == two.text(i, "SURNAME") && one.at(i, "DOB") == two.at(i, "DOB");
    EXPECT_LT(same, one.size() / 2);
}

}  // namespace
}  // namespace tarlo::mkdemo
