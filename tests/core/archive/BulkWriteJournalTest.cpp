#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/archive/BulkWriteJournal.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;

struct JournalFolder {
    JournalFolder() {
        char name[] = "/tmp/tarlo-journal-XXXXXX";
        root = ::mkdtemp(name);
        fs::create_directories(fs::path(root) / "Data" / "LCK");
    }
    ~JournalFolder() { fs::remove_all(root); }
    std::string at(const std::string &relative) const { return (fs::path(root) / relative).string(); }
    std::vector<std::string> journalFiles() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(journalFolder(root), ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string root;
};

JournalEntry swapEntry(const JournalFolder &f) {
    JournalEntry e;
    e.kind = "Restore";
    e.description = "the restore from TARLO_Backup_2026-12-16 150000_Manual.zip";
    e.computer = "OFFICE-2";
    e.user = "JSMITH";
    e.started = "2026-12-16T15:00:00";
    e.renames = {{f.at("Data/PPD/Pupils.dbf"), f.at(".tarlo-restore-ab12/old/0"),
                  f.at(".tarlo-restore-ab12/new/Data/PPD/Pupils.dbf")},
                 {f.at("Data/PPD/New.nsx"), "", f.at(".tarlo-restore-ab12/new/Data/PPD/New.nsx")}};
    e.leftovers = {f.at(".tarlo-restore-ab12")};
    e.areas = daPupilData | daAudit;
    return e;
}

// What a record says survives its text, whatever the names hold; paths inside the data folder
// are kept relative to it, so that a computer that mounts the shared folder elsewhere finds them.
TEST(BulkWriteJournal, RecordsReadBackAsWrittenAndFollowTheDataFolder) {
    JournalFolder f;
    JournalEntry plain = swapEntry(f);

    JournalEntry odd = plain;
    odd.kind = "Import";
    odd.description = "the import of \"pupils\\2026\tnew.csv\"\r\nline two = yes";
    odd.renames = {{f.at("Data/PPD/odd\tname\\x.dbf"), f.at("a\nb"), "/elsewhere/outside the folder.dbf"}};
    odd.restorePoint = "/media/usb/Backups/TARLO_Backup_x_Import.zip";  // outside the data folder
    odd.restorePointScope = TTarloBackupType::BCK_EVIDENCE;
    odd.leftovers = {};
    odd.areas = daAll;

    JournalEntry restorePointOnly;
    restorePointOnly.kind = "RollForward";
    restorePointOnly.restorePoint = f.at("Backups/TARLO_Backup_2026-12-16 150000_RollForward.zip");
    restorePointOnly.areas = daPupilData;

    for (const JournalEntry &e : {plain, odd, restorePointOnly}) {
        SCOPED_TRACE(e.kind);
        const std::string text = journalText(f.root, e);
        EXPECT_EQ(text.find(f.root), std::string::npos) << text;
        JournalEntry back;
        ASSERT_TRUE(parseJournalText(f.root, text, back)) << text;
        EXPECT_EQ(back, e);

        // The same folder mounted at another place on another computer.
        JournalEntry there;
        ASSERT_TRUE(parseJournalText("/mnt/tarlo", text, there));
        if (!e.renames.empty() && e.renames[0].live.rfind(f.root, 0) == 0)
            EXPECT_EQ(there.renames[0].live, "/mnt/tarlo" + e.renames[0].live.substr(f.root.size()));
        if (!e.restorePoint.empty() && e.restorePoint.rfind(f.root, 0) != 0)
            EXPECT_EQ(there.restorePoint, e.restorePoint);
    }
    EXPECT_NE(journalText(f.root, plain).find("rename=Data/PPD/Pupils.dbf\t.tarlo-restore-ab12/old/0\t"),
              std::string::npos);
}

// A record is only trusted whole: a text cut short, of another kind, or with a bad scope is
// not read as work to recover.
TEST(BulkWriteJournal, RecordsCutShortOrForeignAreNotRead) {
    JournalFolder f;
    const std::string whole = journalText(f.root, swapEntry(f));
    const std::string withoutEnd = whole.substr(0, whole.rfind("end\n"));
    struct Case {
        const char *name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"cut before its end", withoutEnd},
        {"cut inside a rename", whole.substr(0, whole.find("rename=") + 20)},
        {"another header", "TARLO bulk write journal 9\nkind=x\nend\n"},
        {"a scope beyond the kinds", "TARLO bulk write journal 1\nrestorePointScope=7\nend\n"},
        {"a rename without its three paths", "TARLO bulk write journal 1\nrename=a\tb\nend\n"},
    };
    for (const Case &c : cases) {
        JournalEntry e;
        EXPECT_FALSE(parseJournalText(f.root, c.text, e)) << c.name;
    }
    JournalEntry later;
    EXPECT_TRUE(parseJournalText(f.root, "TARLO bulk write journal 1\nkind=Import\nnewKey=1\nend\n", later));
    EXPECT_EQ(later.kind, "Import");
}

// The life of records: begun before the work, still there after a kill (the guard dropped
// without done), newest first when work was nested in other work, gone when done.
TEST(BulkWriteJournal, RecordsStayUntilTheWorkIsDoneAndComeNewestFirst) {
    JournalFolder f;
    std::string error;
    {
        BulkWriteJournal outer(f.root);
        JournalEntry importEntry;
        importEntry.kind = "Import";
        importEntry.restorePoint = f.at("Backups/TARLO_Backup_a_Import.zip");
        ASSERT_TRUE(outer.begin(importEntry, error)) << error;
        EXPECT_FALSE(outer.entry().started.empty());

        BulkWriteJournal inner(f.root);
        ASSERT_TRUE(inner.begin(swapEntry(f), error)) << error;
        EXPECT_EQ(f.journalFiles(), (std::vector<std::string>{"000001.journal", "000002.journal"}));

        std::vector<JournalEntry> left = interruptedWork(f.root);
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0].kind, "Restore");
        EXPECT_EQ(left[0].renames, swapEntry(f).renames);
        EXPECT_EQ(left[1].kind, "Import");
        EXPECT_EQ(left[1].restorePoint, f.at("Backups/TARLO_Backup_a_Import.zip"));

        ASSERT_TRUE(inner.done(error)) << error;
        EXPECT_FALSE(inner.open());
        JournalEntry more = outer.entry();
        more.leftovers.push_back(f.at("Data/SDR/return-x"));
        ASSERT_TRUE(outer.update(more, error)) << error;
        // outer is dropped without done: a kill.
    }
    std::vector<JournalEntry> left = interruptedWork(f.root);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].kind, "Import");
    EXPECT_EQ(left[0].leftovers, std::vector<std::string>{f.at("Data/SDR/return-x")});
    EXPECT_EQ(f.journalFiles(), std::vector<std::string>{"000001.journal"});

    // The next record after a survivor takes the next number, so the order holds.
    BulkWriteJournal next(f.root);
    ASSERT_TRUE(next.begin(swapEntry(f), error));
    EXPECT_EQ(interruptedWork(f.root).front().file, journalFolder(f.root) + "/000002.journal");

    ASSERT_TRUE(clearJournalEntry(left[0], error)) << error;
    ASSERT_TRUE(next.done(error));
    EXPECT_TRUE(interruptedWork(f.root).empty());
    EXPECT_TRUE(f.journalFiles().empty());
}

// A record that cannot be written stops the work before it starts, with the system's reason,
// and leaves nothing behind; a record file that cannot be read is still reported.
TEST(BulkWriteJournal, AFailedRecordStopsTheWorkAndABadOneIsStillSeen) {
    JournalFolder f;
    fs::remove_all(f.at("Data/LCK"));
    std::ofstream(f.at("Data/LCK")) << "not a folder";
    BulkWriteJournal journal(f.root);
    std::string error;
    EXPECT_FALSE(journal.begin(swapEntry(f), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(journal.open());

    JournalFolder g;
    fs::create_directories(journalFolder(g.root));
    std::ofstream(journalFolder(g.root) + "/000004.journal") << "TARLO bulk write journal 1\nkind=Imp";
    const std::vector<JournalEntry> left = interruptedWork(g.root);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].kind.empty());
    EXPECT_EQ(left[0].file, journalFolder(g.root) + "/000004.journal");
}

}  // namespace
}  // namespace tarlo::core::test
