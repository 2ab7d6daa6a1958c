// The housekeeping after updates: delivered system files take the place of the current ones,
// left-over files named by the earlier version go, and nothing else is touched.
#include <gtest/gtest.h>

#include "core/DataPaths.h"
#include "shell/startup/StartupChecks.h"
#include "shell/startup/StartupRefused.h"
#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using ::tarlo::test::ScriptedUserInterface;

struct Tidying {
    explicit Tidying(const StartupTree &tree) : ctx(tree.app()) {
        std::string message;
        if (!core::ReadDataDirectory(ctx, message)) throw std::runtime_error(message);
    }
    void run() { TidyUpAfterUpdate(ctx.folders, ctx.dmSettings, ui, "2.6.0.0"); }
    core::AppContext ctx;
    ScriptedUserInterface ui;
};

TEST(TidyUpAfterUpdate, ADeliveredSchemeTableReplacesTheCurrentOneAndTheVariantsGo) {
    StartupTree tree;
    setFields(tree.data("Data/SET/SystemSettings.dbf"), {{"SCHEME_NUM", number(3)}});
    const std::string lkp = tree.data("Data/LKP/");
    const std::string current = readBytes(lkp + "PData.dbf");
    writeBytes(lkp + "PData3.dbf", "scheme 3 level table");
    writeBytes(lkp + "PData1.dbf", "scheme 1");
    writeBytes(lkp + "PData5.dbf", "scheme 5");
    writeBytes(tree.app() + "/TarloAspects3.inc", "aspects of scheme 3");

    Tidying t(tree);
    t.run();
    EXPECT_TRUE(t.ui.messages().empty());
    EXPECT_EQ(readBytes(lkp + "PData.dbf.bak"), current);
    EXPECT_EQ(readBytes(lkp + "PData.dbf"), "scheme 3 level table");
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(fs::exists(lkp + "PData" + std::to_string(n) + ".dbf")) << n;
    // A file that had no current version is simply put in place.
    EXPECT_EQ(readBytes(tree.app() + "/TarloAspects.inc"), "aspects of scheme 3");
    EXPECT_FALSE(fs::exists(tree.app() + "/TarloAspects.inc.bak"));
}

TEST(TidyUpAfterUpdate, TheCurrentFileKeepsItsSpelling) {
    StartupTree tree;
    setFields(tree.data("Data/SET/SystemSettings.dbf"), {{"SCHEME_NUM", number(2)}});
    const std::string lkp = tree.data("Data/LKP/");
    const std::string current = readBytes(lkp + "PIVATSXREF.DBF");
    writeBytes(lkp + "PivatsXRef2.dbf", "scheme 2 cross-reference");
    Tidying t(tree);
    t.run();
    EXPECT_EQ(readBytes(lkp + "PIVATSXREF.DBF"), "scheme 2 cross-reference");
    EXPECT_EQ(readBytes(lkp + "PIVATSXREF.DBF.bak"), current);
}

TEST(TidyUpAfterUpdate, ADeliveredSystemSettingsTableOfThisLa) {
    for (const bool laModule : {false, true}) {
        StartupTree tree;
        const std::string set = tree.data("Data/SET/");
        setFields(set + "SystemSettings.dbf", {{"HQ_VERSION", logical(laModule)}});
        const std::string current = readBytes(set + "SystemSettings.dbf");
        writeBytes(set + "SystemSettings999.dbf", "delivered for LA 999");
        writeBytes(set + "SystemSettings123.dbf", "delivered for LA 123");
        Tidying t(tree);
        t.run();
        // An LA module keeps its own settings; a school takes those of its LA.
        EXPECT_EQ(readBytes(set + "SystemSettings.dbf"), laModule ? current : "delivered for LA 999") << laModule;
        EXPECT_FALSE(fs::exists(set + "SystemSettings999.dbf"));
        EXPECT_EQ(fs::exists(set + "SystemSettings.dbf.bak"), !laModule);
        // Files for other LAs are named by no rule of this installation and stay.
        EXPECT_TRUE(fs::exists(set + "SystemSettings123.dbf"));
    }
}

// Left-over files of earlier versions, by the version that ran last.
struct LeftOver {
    const char *lastVersion;
    const char *file;  // in the program folder, or "Data/..." in the tree
    bool deleted;
};

void PrintTo(const LeftOver &c, std::ostream *os) { *os << "LAST_VER '" << c.lastVersion << "', " << c.file; }

class LeftOvers : public testing::TestWithParam<LeftOver> {};

TEST_P(LeftOvers, DeletedOnlyWhenTheirRuleApplies) {
    StartupTree tree;
    setFields(tree.data("Data/SET/LocalSettings.dbf"), {{"LAST_VER", text(GetParam().lastVersion)}});
    const std::string file = GetParam().file;
    const std::string path = file.starts_with("Data/") ? tree.data(file) : tree.app() + "/" + file;
    writeBytes(path, "left over");
    Tidying t(tree);
    t.run();
    EXPECT_EQ(!fs::exists(path), GetParam().deleted) << GetParam().lastVersion << " " << file;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftOvers,
    testing::Values(
        // First run: no rule that names the last version deletes anything.
        LeftOver{"", "tarlowhatsnew.txt", false}, LeftOver{"", "TarloUpdate.exe", false},
        LeftOver{"", "CTFResults.xtr", false}, LeftOver{"", "Data/AUD/Methods.dbf", false},
        LeftOver{"", "TarloUpdate1100.exe", false},
        // Files of the running version and superseded documents go whatever ran last.
        LeftOver{"", "TarloUpdate2600.exe", true}, LeftOver{"", "ApplyUpdate2600.exe", true},
        LeftOver{"", "Install TARLO LA Module.pdf", true}, LeftOver{"", "Tarlo Pupil Data 2010.RptDef", true},
        LeftOver{"", "Tarlo Pupil Data 2011.RptDef", false},
        // The last version's own files.
        LeftOver{"2.5.0.0", "tarlowhatsnew2500.txt", true}, LeftOver{"2.5.0.0", "TarloReleaseNote2500.pdf", true},
        LeftOver{"2.6.0.0", "tarlowhatsnew2600.txt", false}, LeftOver{"1.0.5.0", "tarlo2010whatsnew1050.txt", true},
        LeftOver{"1.1.0.0", "TarloUpdate1100.exe", true}, LeftOver{"1.1.0.0", "CTFResults.xtr", true},
        LeftOver{"1.1.0.0", "Data/AUD/Methods.dbf", true}, LeftOver{"1.1.3.0", "CTFResults.xtr", false},
        // The shipped lookup table of that name lives in Data/LKP and is never touched.
        LeftOver{"1.1.0.0", "Data/LKP/Methods.dbf", false}));

TEST(TidyUpAfterUpdate, ARenameThatFailsEndsStartUpWithItsMessage) {
    StartupTree tree;
    setFields(tree.data("Data/SET/SystemSettings.dbf"), {{"SCHEME_NUM", number(3)}});
    const std::string lkp = tree.data("Data/LKP/");
    writeBytes(lkp + "PData3.dbf", "scheme 3");
    // A folder in the way of the ".bak" name cannot be replaced by the old table.
    writeBytes(lkp + "PData.dbf.bak/keep", "");
    Tidying t(tree);
    EXPECT_THROW(t.run(), StartupRefused);
    ASSERT_EQ(t.ui.messages().size(), 1u);
    EXPECT_EQ(t.ui.lastMessage().text,
              "Cannot rename existing file 'PData.dbf' to 'PData.dbf.bak' during update of system files.  Please "
              "ensure no other users are running TARLO then start TARLO again.");
    EXPECT_EQ(readBytes(lkp + "PData3.dbf"), "scheme 3");
}

}  // namespace
}  // namespace tarlo::shell::test
