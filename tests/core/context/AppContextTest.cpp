/*
 * Checks what a freshly built AppContext holds and that two contexts in one process stay apart.
 * The first two tests only construct a context and read it back. The last one builds two program
 * folders with their own data trees in one sandbox, reads each TARLO.INI, then changes state and
 * opens a table through one context while watching the other.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DataPaths.h"
#include "core/audit/EditCapture.h"
#include "tests/core/context/ContextTestSupport.h"

namespace tarlo::core::test {
namespace {

TEST(AppContext, CreatesTheModulesInOrder) {
    Sandbox box;
    AppContext ctx(box.app());
    const std::vector<std::string_view> expected = {"TdmLookup",    "TdmSettings",    "TdmImport",
                                                    "TdmPupilData", "TdmComparative", "TdmAudit",
                                                    "TdmTemporary", "TdmLck",         "TdmSchoolDataReturns"};
    // The order is checked twice, as recorded during construction and as dataModules() lists it.
    // DataModulesTest indexes that list by DataModuleId, so a changed order would hand it the
    // wrong module.
    EXPECT_EQ(ctx.moduleCreationOrder(), expected);
    std::vector<std::string_view> listed;
    for (DataModule *m : ctx.dataModules()) listed.push_back(m->className());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(ctx.dmPupilData.databaseName(), "dbPupilData");
    EXPECT_EQ(ctx.dmSchoolDataReturns.databaseName(), "dbSchoolDataReturns");
}

TEST(AppContext, StartsFromTheDocumentedValues) {
    AppContext ctx("/opt/tarlo");
    EXPECT_EQ(ctx.folders.AppDirectory, "/opt/tarlo");
    EXPECT_EQ(ctx.tablePassword(), "k#r#vbo");
    EXPECT_EQ(ctx.audit.CurrentAuditMethod, AUD_Undefined);
    // The numbers themselves are pinned, so an enumerator slipped in ahead of BCK_PUPILDATA fails
    // here.
    EXPECT_EQ(static_cast<int>(TTarloBackupType::BCK_FULL), 0);
    EXPECT_EQ(static_cast<int>(TTarloBackupType::BCK_PUPILDATA), 3);
    const EditCapture capture;
    EXPECT_EQ(capture.OldResultValues.size(), 26u);
    EXPECT_EQ(capture.OldResultValues[25].size(), 17u);
}

TEST(AppContext, TwoContextsShareNothing) {
    Sandbox box;
    const std::string appA = box.at("a"), appB = box.at("b");
    makeTree(box.at("a/data"));
    // This tree's table is created under the password that b's TARLO.INI names below; a names none
    // and keeps the default.
    makeTree(box.at("b/data"), "b-password");
    writeFile(appA + "/TARLO.INI", "[TARLO]\nData Directory=data\n");
    writeFile(appB + "/TARLO.INI", "[TARLO]\nData Directory=data\nTable Password=b-password\n");

    AppContext a(appA), b(appB);
    std::string message;
    ASSERT_TRUE(ReadDataDirectory(a, message)) << message;
    ASSERT_TRUE(ReadDataDirectory(b, message)) << message;
    EXPECT_EQ(a.folders.DataDirectory, box.at("a/data"));
    EXPECT_EQ(b.folders.DataDirectory, box.at("b/data"));
    EXPECT_EQ(a.dmSettings.taUsers.filePath(), box.at("a/data/Data/SET/USERS.DBF"));
    EXPECT_EQ(b.dmSettings.taUsers.filePath(), box.at("b/data/Data/SET/USERS.DBF"));
    EXPECT_EQ(a.dmSettings.taUsers.password(), "k#r#vbo");
    EXPECT_EQ(b.dmSettings.taUsers.password(), "b-password");

    a.installation.VornModule = true;
    a.user.CurrentUserId = 7;
    EXPECT_FALSE(b.installation.VornModule);
    EXPECT_EQ(b.user.CurrentUserId, 0);

    // The same component of each context is its own cursor on its own tree.
    a.dmSettings.taLocalSettings.open();
    // The opens and closes are interleaved so that a cursor shared by both contexts would show up
    // in either direction.
    EXPECT_FALSE(b.dmSettings.taLocalSettings.isOpen());
    b.dmSettings.taLocalSettings.open();
    EXPECT_NE(a.dmSettings.taLocalSettings.path(), b.dmSettings.taLocalSettings.path());
    a.dmSettings.taLocalSettings.close();
    EXPECT_TRUE(b.dmSettings.taLocalSettings.isOpen());
}

}  // namespace
}  // namespace tarlo::core::test
