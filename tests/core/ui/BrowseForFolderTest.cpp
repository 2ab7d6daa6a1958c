/*
 * Checks how a long folder path is cut down for display, and how a folder question passes its
 * title, starting folder and permission for new folders to the user interface and hands back the
 * answer.
 */
#include <gtest/gtest.h>

#include "core/ui/BrowseForFolder.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::ui {
namespace {

// The limit is 35 characters. In the first case "/..." and the last four folders make 4 + 29 = 33;
// adding "/teacher" would make 41, so it is dropped.
TEST(ShortenPathForStatus, KeepsTheFirstPartAndTheLastFoldersThatFit) {
    const struct {
        const char *path;
        const char *shown;
    } cases[] = {
        {"/home/teacher/Documents/Backups/Tarlo/2011", "/.../Documents/Backups/Tarlo/2011"},
        {"/home/teacher/Backups", "/home/teacher/Backups"},                              // short enough
        {"/home/teacher/Documents/Backups/Tar", "/home/teacher/Documents/Backups/Tar"},  // 35 exactly
        {"/a_very_long_folder_name_that_goes_on_and_on", "/a_very_long_folder_name_that_goes_on_and_on"},  // 2 parts
        {"/srv/a_very_long_folder_name_that_goes_on/x", "/.../x"},  // only the last folder fits
        {"/srv/one/two/three/a_folder_name_thirty_one_chars", "/.../a_folder_name_thirty_one_chars"},
    };
    for (const auto &c : cases) EXPECT_EQ(shortenPathForStatus(c.path), c.shown) << c.path;
    EXPECT_EQ(shortenPathForStatus("/home/teacher/Documents/Backups/Tarlo/2011").size(), 33u);
}

TEST(BrowseForFolderDlg, AsksForAFolderAndGivesEmptyTextWhenCancelled) {
    test::ScriptedUserInterface ui;
    // Answers are used in order; the empty one plays a cancelled dialog.
    ui.answerFolder("/srv/backups").answerFolder("");
    EXPECT_EQ(BrowseForFolderDlg(ui, "Pick", "/srv", true), "/srv/backups");
    EXPECT_EQ(BrowseForFolderDlg(ui, "Pick", "", true), "");
    // Must hold before the first question is looked at by index below.
    ASSERT_EQ(ui.asked().size(), 2u);
    EXPECT_EQ(ui.asked()[0].folder.title, "Pick");
    EXPECT_EQ(ui.asked()[0].folder.folder, "/srv");
    EXPECT_TRUE(ui.asked()[0].folder.allowNewFolders);
}

}  // namespace
}  // namespace tarlo::ui
