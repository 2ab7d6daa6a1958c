// Filling records through the typed fields: a new file through TableWriter and a cursor's edit
// buffer through CursorRecord, read back through the engine by name.

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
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
