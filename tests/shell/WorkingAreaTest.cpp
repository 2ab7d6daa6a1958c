// This computer's working area: a folder private to the user, the templates copied into it, and
// the help-file copy refreshed when its content changes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/DataPaths.h"
#include "core/catalogue/TableCatalogue.h"
#include "shell/startup/StartupRefused.h"
#include "shell/startup/WorkingArea.h"
#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using ::tarlo::test::ScriptedUserInterface;

// Reads the entry itself through symlink_status, so a link would show its own mode, not its
// target's. The mask keeps the nine owner, group and other bits, so results can be compared with
// plain values such as owner_all (0700).
fs::perms modeOf(const std::string &path) { return fs::symlink_status(path).permissions() & fs::perms::all; }

// The first folder in the pair exists and is used. The second is never made beforehand, so its
// absence at the end shows that the fallback was not even created.
TEST(PrivateFolder, MadeUnderTheRuntimeFolderWithModeSevenHundred) {
    Sandbox box;
    fs::create_directories(box.at("run"));
    std::string error;
    EXPECT_EQ(userPrivateFolder({box.at("run"), box.at("cache")}, error), box.at("run/tarlo"));
    EXPECT_EQ(modeOf(box.at("run/tarlo")), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(box.at("cache")));
}

// The mode is set explicitly to 0755, so the process umask cannot make the folder private by
// chance. With an empty second entry there is no fallback, so the existing folder itself has to be
// tightened.
TEST(PrivateFolder, AnOpenFolderIsMadePrivate) {
    Sandbox box;
    fs::create_directories(box.at("run/tarlo"));
    fs::permissions(box.at("run/tarlo"), fs::perms(0755), fs::perm_options::replace);
    std::string error;
    EXPECT_EQ(userPrivateFolder({box.at("run"), {}}, error), box.at("run/tarlo"));
    EXPECT_EQ(modeOf(box.at("run/tarlo")), fs::perms::owner_all);
}

// Neither folder exists at the start. The missing first one is passed over, while the cache folder
// is created together with its subfolder.
TEST(PrivateFolder, WithoutARuntimeFolderTheCacheIsUsed) {
    Sandbox box;
    std::string error;
    EXPECT_EQ(userPrivateFolder({box.at("no-such-run"), box.at("cache")}, error), box.at("cache/tarlo"));
    EXPECT_EQ(modeOf(box.at("cache/tarlo")), fs::perms::owner_all);
}

// The link leads to a real folder, so a check that followed links would accept it. Refusal is an
// empty path with the reason in `error`.
TEST(PrivateFolder, ALinkInPlaceOfTheFolderIsRefused) {
    Sandbox box;
    fs::create_directories(box.at("run"));
    fs::create_directories(box.at("elsewhere"));
    fs::create_directory_symlink(box.at("elsewhere"), box.at("run/tarlo"));
    std::string error;
    EXPECT_EQ(userPrivateFolder({box.at("run"), {}}, error), "");
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
}

// Keeps kWorkingTableFiles in step with the catalogue: adding a working table to one without the
// other fails here.
TEST(WorkingTables, TheListIsEveryWorkingTableOfTheCatalogueWithItsIndex) {
    // An index name is the table name with its last four characters replaced, so "P6Data.dbf"
    // would give "P6Data.nsx".
    std::vector<std::string> expected;
    for (const core::TableDecl &t : core::allTables()) {
        if (!t.flags.workingTable) continue;
        expected.emplace_back(t.fileName);
        if (t.hasIndexFile()) expected.push_back(std::string(t.fileName.substr(0, t.fileName.size() - 4)) + ".nsx");
    }
    std::vector<std::string> listed(kWorkingTableFiles.begin(), kWorkingTableFiles.end());
    // Sorting both lists makes the comparison blind to order, but a missing, extra or doubled name
    // still shows.
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
}

// A context whose data folder comes from the tree's TARLO.INI, without running the rest of
// start-up. Declare it after its StartupTree, whose sandbox is deleted on destruction.
struct Area {
    explicit Area(const StartupTree &tree) : ctx(tree.app()) {
        std::string message;
        if (!core::ReadDataDirectory(ctx, message)) throw std::runtime_error(message);
        ctx.folders.TempFolder = tree.box.at("run");
    }
    // TempFolder is set by hand to the "run" folder the tree has already made, so these tests do
    // not depend on userPrivateFolder.
    core::AppContext ctx;
    ScriptedUserInterface ui;
};

TEST(WorkingTables, ATargetThatCannotBeWrittenEndsStartUpWithItsMessage) {
    StartupTree tree;
    Area a(tree);
    // A folder where the copy must go cannot be replaced by a file.
    fs::create_directories(a.ctx.folders.TempFolder + "/P6Data.dbf/inside");
    // The refusal reaches the user as one message and the caller as an exception; both are
    // checked.
    EXPECT_THROW(CopyWorkingTables(a.ctx.folders, a.ctx.dmTemporary, a.ui), StartupRefused);
    ASSERT_EQ(a.ui.messages().size(), 1u);
    const std::string target = a.ctx.folders.TempFolder + "/P6Data.dbf";
    EXPECT_TRUE(a.ui.lastMessage().text.starts_with("TARLO cannot write to the file '" + target + "'.\r\r"));
    EXPECT_TRUE(a.ui.lastMessage().text.ends_with("\r\rTARLO will now terminate."));
    // Start-up stops at the first such file.
    EXPECT_TRUE(fs::exists(a.ctx.folders.TempFolder + "/CompResults.dbf"));
    // The tables are copied in a fixed order with CompResults before P6Data and SchlData after it,
    // so this pair shows exactly where the copying stopped. Reordering the list can break the
    // test.
    EXPECT_FALSE(fs::exists(a.ctx.folders.TempFolder + "/SchlData.dbf"));
}

TEST(HelpFile, CopiedWhenMissingOrDifferentAndLeftAloneWhenEqual) {
    StartupTree tree;
    Area a(tree);
    const std::string master = tree.app() + "/" + std::string(kHelpFileName);
    const std::string copy = a.ctx.folders.TempFolder + "/" + std::string(kHelpFileName);

    // Even with no master file the setting is pointed at the private copy's path.
    RefreshHelpFile(a.ctx.folders, a.ctx.settings, a.ui);
    EXPECT_FALSE(fs::exists(copy)) << "no help shipped, nothing copied";
    EXPECT_EQ(a.ctx.settings.HelpFileName, copy);

    writeBytes(master, "help version 1");
    RefreshHelpFile(a.ctx.folders, a.ctx.settings, a.ui);
    EXPECT_EQ(readBytes(copy), "help version 1");

    // Same size, other content: refreshed all the same.
    writeBytes(master, "help version 2");
    RefreshHelpFile(a.ctx.folders, a.ctx.settings, a.ui);
    EXPECT_EQ(readBytes(copy), "help version 2");

    // The copy's time is moved back an hour. If an equal file were written again, its time would
    // jump to the present and the check would fail.
    const auto stamp = fs::last_write_time(copy);
    fs::last_write_time(copy, stamp - std::chrono::hours(1));
    RefreshHelpFile(a.ctx.folders, a.ctx.settings, a.ui);
    EXPECT_EQ(fs::last_write_time(copy), stamp - std::chrono::hours(1)) << "an equal copy is not rewritten";
    EXPECT_TRUE(a.ui.messages().empty());
}

// Unlike a working table that cannot be written, this must not throw: the call returns and leaves
// one warning. The folder in the way is not empty, so it cannot be swapped for a file.
TEST(HelpFile, ACopyThatCannotBeWrittenIsOnlyAWarning) {
    StartupTree tree;
    Area a(tree);
    writeBytes(tree.app() + "/" + std::string(kHelpFileName), "help");
    fs::create_directories(a.ctx.folders.TempFolder + "/" + std::string(kHelpFileName) + "/inside");
    RefreshHelpFile(a.ctx.folders, a.ctx.settings, a.ui);
    ASSERT_EQ(a.ui.messages().size(), 1u);
    EXPECT_EQ(a.ui.lastMessage().kind, ui::MessageKind::Warning);
    EXPECT_TRUE(a.ui.lastMessage().text.starts_with("TARLO cannot update your TARLO Help file"));
}

}  // namespace
}  // namespace tarlo::shell::test
