/*
 * Carries guest data from one installation to another through a file in a shared sandbox folder.
 * exportGuestData writes the archive from a tree of its own, and Classroom opens the import on
 * that folder and stops before a file is chosen. The tests then select a file, press OK and
 * compare the classroom's live data with what it was or with the archive. Each test declares the
 * sandbox before the Classroom, so the folder outlives the logic that lists it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "backup/BackupContext.h"
#include "backup/ImpExpGuestData.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::backup {
namespace {

namespace fs = std::filesystem;
using core::test::fixedClock;
using core::test::LockedTree;
using core::test::run;
using core::test::shellQuoted;
using shell::test::readBytes;
using shell::test::snapshot;
using ui::Button;
using ui::MessageKind;

// A guest data file exported by the School tree into `folder`.
std::string exportGuestData(const std::string &folder) {
    // This tree lives just as long as the call, so the folder passed in must lie outside it for
    // the returned archive to be of use.
    LockedTree main;
    EXPECT_TRUE(main.locked);
    core::ReplaceOptions options;
    // The clock goes in through the options, and it is what stamps the archive 2011-03-07 090503.
    options.restorePoint = fixedClock();
    // The empty argument sits where Classroom passes its menu callback; the export is run without
    // one.
    ImpExpGuestData g(restoreParts(main.ctx, main.ui), main.ui, GuestDataMode::Export, main.tree.box.at("home"), {},
                      options);
    g.FormCreate();
    g.FormShow();
    EXPECT_EQ(g.folderLabel(), "Create guest data file in:");
    main.ui.answerFolder(folder);
    g.btBrowseClick();
    EXPECT_TRUE(main.ui.asked().back().folder.showPathInStatusArea);
    EXPECT_EQ(main.ui.asked().back().folder.title, "Select directory for TARLO guest data files");
    EXPECT_TRUE(g.bbOKClick());
    EXPECT_EQ(fs::path(g.exportedArchive()).filename(), "TARLO_Backup_2011-03-07 090503_GUEST_DATA.zip");
    EXPECT_EQ(main.ui.lastMessage().text, "TARLO data for transfer to a CLASSROOM or GUEST installation has been "
                                          "successfully exported to the file:\r\r" +
                                              g.exportedArchive());
    EXPECT_TRUE(main.ctx.folders.UserBackupFolder.empty());
    return g.exportedArchive();
}

// An import window on a locked classroom tree, already browsed to the guest folder but with no
// file selected. t is declared before g, which is built from its context, so g is destroyed first.
// The callback captures this, so the object must not be moved.
struct Classroom {
    LockedTree t{mkdemo::InstallType::Classroom};
    std::string folder;
    std::unique_ptr<ImpExpGuestData> g;
    int menus = 0;

    explicit Classroom(const std::string &guestFolder) : folder(guestFolder) {
        EXPECT_TRUE(t.locked);
        g = std::make_unique<ImpExpGuestData>(restoreParts(t.ctx, t.ui), t.ui, GuestDataMode::Import,
                                              t.tree.box.at("home"), [this] { ++menus; });
        g->FormCreate();
        g->FormShow();
        EXPECT_FALSE(g->okEnabled());
        // The answer has to be waiting before Browse asks for it.
        t.ui.answerFolder(folder);
        g->btBrowseClick();
    }
};

TEST(GuestData, ExportThenImportIntoAClassroom) {
    shell::test::Sandbox usb;
    fs::create_directories(usb.at("stick"));
    const std::string archive = exportGuestData(usb.at("stick"));
    // A zip without GUEST_DATA in its name, which the list must pass over.
    shell::test::writeBytes(usb.at("stick/notes.zip"), "not listed");

    Classroom c(usb.at("stick"));
    EXPECT_EQ(c.g->listedFiles(), std::vector<std::string>{"TARLO_Backup_2011-03-07 090503_GUEST_DATA.zip"});
    // Users and computers belong to the classroom itself. Their bytes are read before the import
    // so that the checks after it can show they were not replaced.
    const std::string users = readBytes(c.t.tree.data("Data/SET/USERS.DBF"));
    const std::string computers = readBytes(c.t.tree.data("Data/AUD/Computers.dbf"));
    c.g->FileListBox1Click(fs::path(archive).filename().string());
    EXPECT_TRUE(c.g->okEnabled());
    EXPECT_EQ(c.g->dateLabel(), "07/03/2011 09:05:03");
    ASSERT_TRUE(c.g->bbOKClick());
    EXPECT_EQ(c.t.ui.lastMessage().text, "The TARLO data file: " + archive + " has been successfully imported. ");
    // The menu callback has to run once after a successful import.
    EXPECT_EQ(c.menus, 1);
    EXPECT_EQ(readBytes(c.t.tree.data("Data/SET/USERS.DBF")), users);
    EXPECT_EQ(readBytes(c.t.tree.data("Data/AUD/Computers.dbf")), computers);

    // Every table of the export is now the classroom's, byte for byte.
    shell::test::Sandbox out;
    // Starts as a failure, so a status that is never filled in cannot pass for success.
    int status = -1;
    run("7z x -y -p" + shellQuoted(c.t.ctx.archivePassword) + " -o" + shellQuoted(out.path()) + " " +
            shellQuoted(archive),
        &status);
    ASSERT_EQ(status, 0);
    int compared = 0;
    for (const auto &e : fs::recursive_directory_iterator(out.path()))
        if (e.is_regular_file()) {
            const std::string relative = fs::relative(e.path(), out.path()).string();
            // The path inside the archive is mapped to the matching live file of the classroom.
            EXPECT_EQ(readBytes(e.path().string()), readBytes(core::test::LockedTree::livePath(c.t, relative)))
                << relative;
            ++compared;
        }
    // Without this, an archive that unpacked to nothing would pass, since the loop would have
    // compared no file.
    EXPECT_GT(compared, 10);
    // The import made a restore point of the classroom's own data first.
    ASSERT_EQ(c.t.archives(c.t.ctx.folders.BackupsFolder).size(), 1u);
    EXPECT_NE(c.t.archives(c.t.ctx.folders.BackupsFolder)[0].find("_PreRestoreFull.zip"), std::string::npos);
}

TEST(GuestData, AForeignFileIsQuestionedBeforeAnythingIsUnpacked) {
    shell::test::Sandbox usb;
    fs::create_directories(usb.at("stick"));
    const std::string archive = exportGuestData(usb.at("stick"));
    std::string error;
    // Changes the archive's comment and leaves its entries alone, so the question that follows is
    // caused by the comment.
    ASSERT_TRUE(core::setArchiveCommentInPlace(archive, "9990001DataBackup,DS_1.0", error));

    Classroom c(usb.at("stick"));
    const auto live = snapshot(c.t.tree.data("Data"));
    c.g->FileListBox1Click(fs::path(archive).filename().string());
    c.t.ui.answer(Button::No);
    EXPECT_FALSE(c.g->bbOKClick());
    EXPECT_EQ(c.t.ui.lastMessage().kind, MessageKind::Warning);
    EXPECT_EQ(c.t.ui.lastMessage().text.rfind("This archive file was NOT created by TARLO backup utilities .\r\r", 0),
              0u);
    EXPECT_EQ(snapshot(c.t.tree.data("Data")), live);
    // Not even a restore point was made, so the question comes before the import's first write to
    // the Backups folder.
    EXPECT_TRUE(c.t.archives(c.t.ctx.folders.BackupsFolder).empty());
}

TEST(GuestData, FileNameWithoutADateIsShownSoAndCanBeChosen) {
    shell::test::Sandbox usb;
    Classroom c(usb.path());
    // No such file exists in the empty sandbox; the label is worked out from the name alone. A
    // name without a date changes the label but does not block OK.
    c.g->FileListBox1Click("old_GUEST_DATA.zip");
    EXPECT_EQ(c.g->dateLabel(), "Invalid date - this may be an invalid TARLO guest data file");
    EXPECT_TRUE(c.g->okEnabled());
    // An empty name means that nothing is selected, which clears the label and disables OK.
    c.g->FileListBox1Click("");
    EXPECT_FALSE(c.g->okEnabled());
    EXPECT_EQ(c.g->fileNameLabel(), "");
}

}  // namespace
}  // namespace tarlo::backup
