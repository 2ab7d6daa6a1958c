// Filling records through the typed fields: a new file through TableWriter and a cursor's edit
// buffer through CursorRecord, read back through the engine by name.

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/Cipher.h"
#include "core/modules/CatalogueSchema.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableWriter.h"

namespace tarlo::core {
namespace {

namespace U = fields::Users;
namespace fs = std::filesystem;

class RecordFillerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tarlo-records-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        path_ = dir_ + "/USERS.DBF";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Two users: one named by constants, one filled by name as data-driven code does.
    void writeUsers() {
        TableWriter w(declarationOf<U::Table>(), path_, "");
        w.set(U::USER_ID, "1");
        w.set(U::SURNAME, "Nguyễn");
        w.set(U::LIVE, true);
        w.set(U::ONCE_EXPIR, 45000.5);
        w.append();
        w.setByName("USER_ID", dbf::Value::text("2"));
        w.setByName("SURNAME", dbf::Value::text("Łucja"));
        w.append();
        w.finish();
    }

    std::string dir_, path_;
};

TEST_F(RecordFillerTest, TableWriterRowsReadBackByName) {
    writeUsers();
    dbf::Cursor users;
    users.open(path_);
    ASSERT_EQ(users.recordCount(), 2u);
    users.setOrder("USER_ID");  // the index was built from the catalogue's tags
    ASSERT_TRUE(users.seek(dbf::Value::text("1   ")));
    EXPECT_EQ(users.field("SURNAME").asText().substr(0, 8), "Nguyễn");
    EXPECT_TRUE(users.field("LIVE").asLogical());
    EXPECT_DOUBLE_EQ(users.field("ONCE_EXPIR").asNumber(), 45000.5);
    ASSERT_TRUE(users.seek(dbf::Value::text("2   ")));
    EXPECT_FALSE(users.field("LIVE").asLogical());  // logicals of a new row start false
}

// Text put straight into the writer's row: each case's field holds the text and then blanks to its
// width, byte for byte; text longer than the field (in bytes) is refused as the record refuses it,
// and leaves the field as it was. Every row starts blank, logicals false, whatever the row before held.
TEST_F(RecordFillerTest, TableWriterTextFillsItsFieldAndEachRowStartsBlank) {
    using TextField = Field<U::Table, FieldType::Character>;
    const struct {
        const char *what;
        TextField field;
        std::size_t width;  // bytes
        std::string text;
        bool fits;
    } cases[] = {
        {"empty", U::USER_NAME, 20, "", true},
        {"short", U::USER_NAME, 20, "Li", true},
        {"the whole width", U::USER_NAME, 20, std::string(20, 'W'), true},
        {"multibyte within the width", U::USER_NAME, 20, "Łucja Nguyễn", true},
        {"one byte too many", U::USER_NAME, 20, std::string(21, 'X'), false},
        {"fewer characters than the width, more bytes", U::USER_NAME, 20, "Łucja Nguyễn Łucja", false},
        {"a name of 35 characters, 4 bytes each", U::SURNAME, 140, std::string(35, 'N'), true},
        {"a name in bytes to the brim", U::SURNAME, 140, [] { std::string t; for (int i = 0; i < 35; ++i) t += "\xF0\x9F\x98\x80"; return t; }(), true},
        {"a name a byte past", U::SURNAME, 140, std::string(141, 'n'), false},
    };
    {
        TableWriter w(declarationOf<U::Table>(), path_, "");
        for (const auto &k : cases) {
            w.set(U::USER_ID, "1");
            w.set(k.field, "Before");
            w.set(U::LIVE, true);
            if (k.fits) {
                w.set(k.field, k.text);
            } else {
                try {
                    w.set(k.field, k.text);
                    ADD_FAILURE() << k.what << ": not refused";
                } catch (const dbf::DbfError &e) {
                    EXPECT_EQ(e.code(), dbf::ErrorCode::InvalidValue) << k.what;
                    EXPECT_NE(std::string(e.what()).find(k.field.name), std::string::npos) << e.what();
                }
            }
            w.append();
            w.append();  // a row nothing was set in
        }
        w.finish();
    }
    dbf::Cursor users;
    users.open(path_);
    ASSERT_EQ(users.recordCount(), 2 * std::size(cases));
    std::uint32_t recno = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const int field = users.fieldIndex(k.field.name);
        users.goTo(++recno);
        const std::string held = k.fits ? k.text : "Before";
        EXPECT_EQ(users.field(field).asText(), held + std::string(k.width - held.size(), ' '));
        EXPECT_TRUE(users.field("LIVE").asLogical());
        users.goTo(++recno);
        EXPECT_EQ(users.field(field).asText(), std::string(k.width, ' '));
        EXPECT_EQ(users.field("USER_ID").asText(), "    ");
        EXPECT_FALSE(users.field("LIVE").isBlank());
        EXPECT_FALSE(users.field("LIVE").asLogical());
    }
}

// 2,500 rows of a comparison's working table, with names, groups and statuses that repeat.
void addCompDataRows(TableWriter &w) {
    namespace CD = fields::CompData;
    const char *names[] = {"Łucja", "Smith", "O'Brien", "Nguyễn", "van Dijk"};
    for (int i = 0; i < 2500; ++i) {
        w.set(CD::GROUP_KEY, "G" + std::to_string(i % 17));
        w.set(CD::GROUP_VAL, "Group " + std::to_string(i % 17));
        w.set(CD::SCHOOL_NUM, std::to_string(9990000 + i % 40));
        w.set(CD::FULLNAME, std::string(names[i % 5]) + std::to_string(i % 300));
        w.set(CD::PCTLSTATUS, std::string(1, "ABCXZ"[i % 5]));
        w.set(CD::RESSTATUS, std::string(1, "ABXZ"[i % 4]));
        w.set(CD::PROGSTATUS, std::string(1, "ABCDEYZ"[i % 7]));
        w.set(CD::QTLSTATUS, std::string(1, "ABCDXYZ"[i % 7]));
        w.set(CD::USES_GCSE, i % 9 ? "B" : "A");
        w.set(CD::START, (i % 31) * 0.5);
        w.append();
    }
}

// A comparison's working table written as the progress engine writes it: the index built from
// what the writer gathered is the file a rebuild from the rows makes, and sound by the check.
TEST_F(RecordFillerTest, TableWriterIndexIsTheOneARebuildFromItsRowsMakes) {
    namespace CD = fields::CompData;
    const TableDecl &decl = declarationOf<CD::Table>();
    const dbf::os::Cipher::Salt salt{7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    dbf::os::Cipher::SaltOverride fixed([&] { return salt; });
    const std::string written = dir_ + "/CompData.dbf";
    {
        TableWriter w(decl, written, "Pass 9");
        addCompDataRows(w);
        w.finish();
    }
    const std::string copied = dir_ + "/copy/CompData.dbf";
    fs::create_directory(dir_ + "/copy");
    fs::copy_file(written, copied);
    dbf::Cursor rebuilt;  // no index beside the copy: the open builds it from the rows
    rebuilt.open(copied, {.mode = dbf::OpenMode::Exclusive, .password = "Pass 9", .tags = engineTags(decl)});
    rebuilt.close();
    auto bytes = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::vector<char> index = bytes(dir_ + "/CompData.nsx");
    EXPECT_GT(index.size(), 100000u);
    EXPECT_TRUE(index == bytes(dir_ + "/copy/CompData.nsx"));
    dbf::Cursor c;
    c.open(written, {.password = "Pass 9"});
    EXPECT_EQ(c.recordCount(), 2500u);
    EXPECT_EQ(c.check(), std::vector<std::string>{});
}

// The same table with only some of its tags built by the writer: the others are built when an
// order first needs them, and every order then lists the records as a rebuild from the rows does.
TEST_F(RecordFillerTest, TableWriterLeavesTheTagsNotAskedForToTheirFirstReader) {
    namespace CD = fields::CompData;
    const TableDecl &decl = declarationOf<CD::Table>();
    const std::string written = dir_ + "/CompData.dbf";
    const std::string copied = dir_ + "/copy/CompData.dbf";
    fs::create_directory(dir_ + "/copy");
    {
        TableWriter w(decl, copied, "Pass 9");
        addCompDataRows(w);
        w.finish();
    }
    auto ordersOf = [&](const std::string &path) {
        dbf::Cursor c;
        c.open(path, {.password = "Pass 9"});
        std::map<std::string, std::vector<std::uint32_t>> orders;
        for (const TagDecl &t : decl.tags) {
            c.setOrder(t.name);
            for (bool on = c.first(); on; on = c.next()) orders[std::string(t.name)].push_back(c.recno());
        }
        EXPECT_EQ(c.check(), std::vector<std::string>{});
        return orders;
    };
    const auto whole = ordersOf(copied);
    const struct {
        const char *what;
        std::vector<std::string_view> now;
    } cases[] = {{"one tag", {"grpgcsenam"}}, {"two tags", {"GROUP_KEY", "GRPPCTLNAM"}}, {"none", {}}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        {
            TableWriter w(decl, written, "Pass 9");
            w.buildOnly(k.now);
            addCompDataRows(w);
            EXPECT_THROW(w.buildOnly({"GROUP_KEY"}), std::logic_error);
            w.finish();
        }
        {
            dbf::Cursor c;
            c.open(written, {.password = "Pass 9"});
            std::vector<std::string> built;
            for (const dbf::index::TagInfo &t : c.tags())
                if (!t.deferred) built.push_back(t.name);
            std::vector<std::string> asked;
            for (std::string_view n : k.now) {
                asked.emplace_back(n);
                for (char &ch : asked.back()) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            std::sort(built.begin(), built.end());
            std::sort(asked.begin(), asked.end());
            EXPECT_EQ(built, asked);
        }
        EXPECT_EQ(ordersOf(written), whole);
    }
    TableWriter w(decl, written, "");
    EXPECT_THROW(w.buildOnly({"NO_SUCH"}), std::logic_error);
}

// A field of another table is refused before it reaches the record, in both fillers.
TEST_F(RecordFillerTest, FieldOfAnotherTableIsRefused) {
    {
        TableWriter w(declarationOf<U::Table>(), path_, "");
        w.set(U::USER_ID, "1");
        EXPECT_THROW(w.set(fields::History::SUBJECT, "READING"), std::logic_error);
        EXPECT_THROW(w.setByName("SUBJECT", dbf::Value::text("READING")), std::exception);
        w.finish();
    }
    writeUsers();
    dbf::Cursor users;
    users.open(path_);
    users.first();
    users.edit();
    CursorRecord row(users, U::Table{});
    row.set(U::SURNAME, "Smith");
    EXPECT_THROW(row.set(fields::Computers::COMPUTER, "PC-1"), std::logic_error);
    users.post();
    users.first();
    EXPECT_EQ(users.field("SURNAME").asText().substr(0, 5), "Smith");
}

}  // namespace
}  // namespace tarlo::core
