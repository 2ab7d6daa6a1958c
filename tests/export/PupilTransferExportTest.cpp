// The pupil transfer export over a started school demo tree: the archive read back by 7z, unzip
// and python3-dbf entry by entry, the folder it goes to, and the refusals and failures that must
// leave no table and no archive behind.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/dbf/DbfError.h"
#include "export/returns/ExportContext.h"
#include "export/returns/PupilTransferExport.h"
#include "tests/export/ExportFixture.h"
#include "tests/settings/SettingsFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::exports::test {
namespace {

using shell::test::number;
using shell::test::text;

// A path that cannot be opened gives an empty string, not an error, so two missing files would
// compare equal. Callers therefore also check that the file is there.
std::string bytesOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps the order of the table. Ids are compared as text, so `pupilId` must be written the way
// readTable prints it, without decimals.
std::vector<Row> rowsOf(const std::vector<Row> &rows, const std::string &pupilId) {
    std::vector<Row> out;
    for (const Row &r : rows)
        if (r.at("PUPIL_ID") == pupilId) out.push_back(r);
    return out;
}

// The record count python3-dbf reads in a table's header.
std::string recordCountByPythonDbf(const std::string &path) {
    const std::string script = "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\nprint(len(t))\nt.close()\n";
    // The script lies beside the table and takes its name, so it has to go again before anyone
    // lists that folder.
    const std::string file = path + ".py";
    shell::test::writeBytes(file, script);
    // Starts at a failing value, so a run that never sets it cannot pass the check.
    int status = -1;
    const std::string out =
        core::test::run(std::string(TARLO_SYSTEM_PYTHON) + " " + file + " " + core::test::shellQuoted(path), &status);
    EXPECT_EQ(status, 0) << out;
    fs::remove(file);
    // Only the first line counts; output without a line break is returned whole, since substr
    // accepts npos as a length.
    return out.substr(0, out.find('\n'));
}

// The prefix tells the working folders of export runs from anything else in the temporary folder;
// an empty result means that each run has cleaned up after itself.
std::vector<std::string> runFolders(const ExportTree &t) {
    std::vector<std::string> out;
    for (const std::string &name : filesIn(t.ctx.folders.TempFolder))
        if (name.rfind("export-", 0) == 0) out.push_back(name);
    return out;
}

// The export takes its pupil from the record the current-year table stands on, so a test calls
// openOn before run, and again after each CloseAllDataModules. The record number and the filter of
// that table are then compared before and after, because a run has to give the table back as it
// found it.
struct TransferTree : ExportTree {
    TransferTree() { chosenFolder.clear(); }

    std::string notes() const { return tree.data("Data/PPD/NOTES.DBF"); }

    // The tables as the transfer action opens them, the current-year table on the pupil with
    // `pupilId` (the first in name order when empty); the pupil's id.
    std::string openOn(const std::string &pupilId = {}) {
        OpenPupilTransferTables({ctx.dmPupilData, ctx.years, ctx.audit}, ctx.dmTemporary.taToPrint);
        // taMinus0 is the current year, 2011 in the demo tree; the number counts years back.
        core::TableComponent &current = ctx.dmPupilData.taMinus0;
        // The walk stops on the match and leaves the table there. Without a match it runs to the
        // end, so callers compare the returned id with the one they asked for.
        if (!pupilId.empty())
            for (bool on = current.first(); on && !current.eof(); on = current.next())
                if (current.field("PUPIL_ID").asNumber() == std::stod(pupilId)) break;
        // The cast drops the decimals that to_string would print for a double: 42 gives "42" and
        // not "42.000000", the form in which readTable shows ids.
        return std::to_string(static_cast<long long>(current.field("PUPIL_ID").asNumber()));
    }

    // Each run gets a new exporter, so no result of an earlier run can show through. The services
    // come by value, which lets a test replace single hooks in its own copy first. An empty path
    // means that no archive was made.
    std::string run(ExporterServices s) {
        PupilTransferExport e(exporterParts(ctx), ui, std::move(s));
        e.ExportPupilTransfer();
        return e.archive();
    }
    std::string run() { return run(services(beforeWindow())); }

    // Reads the pupil table from disk, not through the open components. An unknown pupil and a
    // blank UPN both give an empty string.
    std::string upnOf(const std::string &pupilId) const {
        for (const Row &r : readTable(pupils(), kPassword))
            if (r.at("PUPIL_ID") == pupilId) return r.at("UPN");
        return {};
    }
    // Changes the stored table directly, so a test calls it before openOn and the export then sees
    // the new value.
    void setUpn(const std::string &pupilId, const std::string &upn) {
        settings::test::updateRows(
            pupils(), [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(pupilId); },
            {{"UPN", text(upn)}});
    }
    // Files of the Outbox and of the working folder's export runs.
    std::vector<std::string> written() const {
        // Both places go into one list, so comparing it with a single archive name proves at once
        // that no loose table and no run folder remains.
        std::vector<std::string> out = filesIn(outbox());
        for (const std::string &r : runFolders(*this)) out.push_back(r);
        return out;
    }
};

// Twelve years, oldest first, and the notes last make 13 entries. The order matters, because the
// result is compared with the archive listing as a list.
std::vector<std::string> transferEntries(const std::string &upn) {
    std::vector<std::string> names;
    for (int y = 2000; y <= 2011; ++y) names.push_back(upn + "_" + std::to_string(y) + ".dbf");
    names.push_back(upn + "_Notes.dbf");
    return names;
}

TEST(PupilTransferExport, ArchiveHoldsEveryTableOfThePupilInOrder) {
    TransferTree t;
    ASSERT_TRUE(t.started);
    t.openOn();
    core::TableComponent &current = t.ctx.dmPupilData.taMinus0;
    current.next();  // the browser's current row: the second pupil in name order
    const std::string chosen = std::to_string(static_cast<long long>(current.field("PUPIL_ID").asNumber()));
    // The pupil's note goes in; another pupil's stays out.
    core::CloseAllDataModules(core::dataModuleSet(t.ctx));
    // Where the demo tree has no notes table, the archive must still hold a notes file with its
    // columns; only the checks on its rows are skipped.
    const bool hasNotes = fs::exists(t.notes());
    if (hasNotes) {
        settings::test::appendRow(t.notes(), {{"PUPIL_ID", number(std::stod(chosen))}, {"NOTE", text("Moving to X")}});
        settings::test::appendRow(t.notes(), {{"PUPIL_ID", number(999999)}, {"NOTE", text("Someone else")}});
    }
    ASSERT_EQ(t.openOn(chosen), chosen);
    // Taken after the tables were closed and opened again, so it is the position the export itself
    // starts from.
    const std::uint32_t recno = current.recno();
    const std::string upn = t.upnOf(chosen);
    ASSERT_EQ(upn.size(), 13u);

    const std::string archive = t.run();
    // The current-year table is back on its record, with no condition of the export's.
    EXPECT_EQ(current.recno(), recno);
    EXPECT_EQ(current.filter(), "");
    core::CloseAllDataModules(core::dataModuleSet(t.ctx));
    ASSERT_EQ(archive, t.outbox() + "/9991234_" + upn + "_TARLO_PUPILTXF_1_2011.zip")
        << ::testing::PrintToString(t.messages());
    // The length is 8 for "9991234_", 13 for the UPN and 26 for "_TARLO_PUPILTXF_1_2011.zip", 47
    // in all.
    EXPECT_EQ(fs::path(archive).filename().string().size(), 47u);
    EXPECT_EQ(t.validated, std::vector<std::string>{"TransferPupilExport"});
    EXPECT_EQ(t.validatedRows, std::vector<int>{1});  // the validation saw this pupil alone
    const auto shown = t.messages();
    ASSERT_EQ(shown.size(), 1u);
    // The names in the message are expected as the current-year table holds them; at(0) throws if
    // the pupil has no row there.
    const Row live = rowsOf(readTable(t.year(2011), kPassword), chosen).at(0);
    EXPECT_EQ(shown[0], "TARLO data for " + live.at("FORENAME") + " " + live.at("SURNAME") + " exported to file\r'" +
                            archive + "'\rfor transfer to another school.");

    const Listing listing = listArchive(archive);
    EXPECT_EQ(listing.names, transferEntries(upn));
    // One encrypted entry for each of the 12 year files and the notes file.
    EXPECT_EQ(listing.aes, 13);
    // The archive comment is readable without the password. The second check searches the same
    // output for unzip's words about a damaged archive.
    EXPECT_NE(core::test::run("unzip -z " + core::test::shellQuoted(archive)).find("9991234PupilTransfer,DS_1.0"),
              std::string::npos);
    EXPECT_EQ(core::test::run("unzip -z " + core::test::shellQuoted(archive)).find("may be corrupt"),
              std::string::npos);
    // Nothing but the archive is left.
    EXPECT_EQ(t.written(), std::vector<std::string>{fs::path(archive).filename().string()});

    const std::string out = extractArchive(archive, t.work("transfer"));
    int empty = 0, filled = 0;
    for (int y = 2000; y <= 2011; ++y) {
        SCOPED_TRACE(y);
        const std::string file = out + "/" + upn + "_" + std::to_string(y) + ".dbf";
        std::vector<Row> expected;
        // A year without a live table leaves `expected` empty: its file must still be in the
        // archive, with no rows, but there is no layout to compare it with.
        if (fs::exists(t.year(y))) {
            expected = rowsOf(readTable(t.year(y), kPassword), chosen);
            EXPECT_EQ(fieldNames(file, kPassword), fieldNames(t.year(y), kPassword));
        }
        // Field by field, under the table password as well as the archive's.
        EXPECT_TRUE(refusedWithoutPassword(file));
        EXPECT_EQ(readTable(file, kPassword), expected);
        EXPECT_EQ(recordCountByPythonDbf(file), std::to_string(expected.size()));
        (expected.empty() ? empty : filled) += 1;
    }
    // The 2011 file accounts for one, so more than one means that at least one earlier year was
    // really compared row by row.
    EXPECT_GT(filled, 1) << "the pupil has records in earlier years";
    const std::string notesFile = out + "/" + upn + "_Notes.dbf";
    EXPECT_EQ(fieldNames(notesFile, kPassword),
              (std::vector<std::string>{"CREATED", "UPDATED", "INDEX_DATE", "NOTE", "PUPIL_ID"}));
    if (hasNotes) {
        const std::vector<Row> notes = readTable(notesFile, kPassword);
        EXPECT_EQ(notes, rowsOf(readTable(t.notes(), kPassword), chosen));
        ASSERT_FALSE(notes.empty());
        // The test appended this note after any the demo already had, so it is the last row.
        EXPECT_EQ(notes.back().at("NOTE"), "Moving to X");
    }
}

TEST(PupilTransferExport, PupilWithoutEarlierRecordsGetsEmptyFiles) {
    TransferTree t;
    ASSERT_TRUE(t.started);
    const std::string pupilId = t.openOn();
    // Take the pupil out of every earlier year.
    for (int y = 2000; y <= 2010; ++y)
        if (fs::exists(t.year(y))) {
            // The argument is the distance from 2011, so 2010 is taMinus(1) and 2000 is
            // taMinus(11).
            t.ctx.dmPupilData.taMinus(2011 - y).close();
        }
    core::CloseAllDataModules(core::dataModuleSet(t.ctx));
    // The rows get another pupil's id and are not deleted. The tables stay as full as before, so
    // an empty export file can only come from the condition on the pupil.
    for (int y = 2000; y <= 2010; ++y)
        if (fs::exists(t.year(y)))
            settings::test::updateRows(
                t.year(y), [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(pupilId); },
                {{"PUPIL_ID", number(888888)}});
    ASSERT_EQ(t.openOn(pupilId), pupilId);
    const std::string archive = t.run();
    ASSERT_FALSE(archive.empty()) << ::testing::PrintToString(t.messages());
    const std::string out = extractArchive(archive, t.work("empty"));
    const std::string upn = t.upnOf(pupilId);
    for (int y = 2000; y <= 2010; ++y)
        EXPECT_TRUE(readTable(out + "/" + upn + "_" + std::to_string(y) + ".dbf", kPassword).empty()) << y;
    EXPECT_EQ(readTable(out + "/" + upn + "_2011.dbf", kPassword).size(), 1u);
}

TEST(PupilTransferExport, FolderRule) {
    TransferTree t;
    ASSERT_TRUE(t.started);
    const std::string outbox = t.ctx.folders.OutboxFolder;
    struct Case {
        std::string exportDir, laDir, expected;
    };
    // ExportFolder wins when it holds more than blanks, then LaExportFolder, then the Outbox,
    // which the bare name "Outbox" also stands for. A slash or backslash at the end is dropped:
    // "/srv/exports\" and "/srv/exports/" both give "/srv/exports".
    const Case cases[] = {
        {"/srv/exports/", "/srv/la", "/srv/exports"},
        {"/srv/exports\\", "", "/srv/exports"},
        {"", "Outbox\\", outbox},
        {"", "Outbox", outbox},
        {"", "", outbox},
        {"  ", "/srv/la/", "/srv/la"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exportDir + "|" + c.laDir);
        t.ctx.folders.ExportFolder = c.exportDir;
        t.ctx.folders.LaExportFolder = c.laDir;
        EXPECT_EQ(pupilTransferFolder(t.ctx.folders), c.expected);
    }
}

TEST(PupilTransferExport, MissingFolderAsksForOneAndCancelWritesNothing) {
    TransferTree t;
    ASSERT_TRUE(t.started);
    const std::string missing = t.work("gone");
    // The test needs a path that does not exist, whatever the call above may have left there.
    fs::remove_all(missing);
    t.ctx.folders.ExportFolder = missing;
    const std::string pupilId = t.openOn();
    const std::uint32_t recno = t.ctx.dmPupilData.taMinus0.recno();

    EXPECT_EQ(t.run(), "");
    EXPECT_EQ(t.folderDialogs, std::vector<std::string>{"TransferPupilExport"});
    // Only the dialog's own word on the missing folder.
    const auto shown = t.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("'" + missing + "'"), std::string::npos) << shown[0];
    EXPECT_EQ(t.written(), std::vector<std::string>{});
    // The export must not create the configured folder on its own.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(t.ctx.dmPupilData.taMinus0.recno(), recno);
    EXPECT_EQ(t.ctx.dmPupilData.taMinus0.filter(), "");

    // OK: the archive goes to the folder chosen.
    const std::string other = t.work("chosen");
    fs::create_directories(other);
    ExporterServices s = t.services(beforeWindow());
    // Plays the user at the dialog. Each answer is laid ready before the click that asks for it:
    // the folder before Browse, the No before OK.
    s.exportFolderDialog = [&t, other](ExportDirDlg &dlg) {
        t.ui.answerFolder(other);
        dlg.btBrowseClick();
        t.ui.answer(ui::Button::No);  // not as the default
        return dlg.bbOKClick();
    };
    const std::string archive = t.run(s);
    EXPECT_EQ(fs::path(archive).parent_path(), fs::path(other));
    EXPECT_EQ(filesIn(other).size(), 1u);
    // The 22 characters are the school number (7), an underscore, the UPN (13) and another
    // underscore.
    EXPECT_EQ(fs::path(archive).filename().string().substr(0, 22), "9991234_" + t.upnOf(pupilId) + "_");
}

TEST(PupilTransferExport, UpnThatCannotNameTheArchiveIsRefused) {
    // The first and last values have the wrong length, 12 and 0. The other three have the right 13
    // characters but contain a slash, dots or a space.
    for (const std::string upn : {"A12345678901", "A1234/6789012", "..23456789012", "A12345 789012", ""}) {
        SCOPED_TRACE(upn);
        TransferTree t;
        ASSERT_TRUE(t.started);
        // The id is looked up in a second tree, so the tree under test has no table open when its
        // UPN is changed. The check below confirms that both trees put the same pupil first.
        const std::string pupilId = [&] {
            TransferTree probe;
            return probe.openOn();
        }();
        t.setUpn(pupilId, upn);
        ASSERT_EQ(t.openOn(), pupilId);
        EXPECT_EQ(t.run(), "");
        EXPECT_EQ(t.messages(), std::vector<std::string>{kInvalidTransferUpn});
        // The refusal comes before the validation, which is not even started.
        EXPECT_TRUE(t.validated.empty());
        EXPECT_EQ(t.written(), std::vector<std::string>{});
    }
}

TEST(PupilTransferExport, FailureLeavesNoTableAndTheEarlierArchive) {
    struct Case {
        const char *what;
        std::function<void(ExporterServices &)> fail;
        std::string message;  // the start of the one box shown
    };
    const Case cases[] = {
        {"copy at slot 2",
         [](ExporterServices &s) {
             // 2009 is two years before 2011, which is the slot number 2 in the expected message.
             s.beforeTableCreated = [](const std::string &path) {
                 if (path.ends_with("_2009.dbf")) throw dbf::DbfError(dbf::ErrorCode::Io, "disk full");
             };
         },
         "Could not export data for 2 to file \r"},
        {"notes",
         [](ExporterServices &s) {
             // The notes have no year slot and appear as -1. A plain runtime_error is thrown here,
             // so the export has to handle more than the table engine's own error type.
             s.beforeTableCreated = [](const std::string &path) {
                 if (path.ends_with("_Notes.dbf")) throw std::runtime_error("no room");
             };
         },
         "Could not export data for -1 to file \r"},
        {"archive",
         [](ExporterServices &s) {
             // Acts like a failing open() for one entry, with -1 and errno set, and really opens
             // the others. 2005 is the sixth entry, so the failure falls in the middle of the
             // list.
             s.archiveOpener = [](const std::string &path) {
                 if (path.ends_with("_2005.dbf")) {
                     errno = EIO;
                     return -1;
                 }
                 return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
             };
         },
         "Error processing file: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TransferTree t;
        ASSERT_TRUE(t.started);
        t.openOn();
        const std::uint32_t recno = t.ctx.dmPupilData.taMinus0.recno();
        // The same pupil and year give the same archive name, so the failing run below aims at
        // this very file and must leave it alone.
        const std::string earlier = t.run();
        ASSERT_FALSE(earlier.empty());
        const std::string before = bytesOf(earlier);
        // Takes away the boxes of the good run, so the count below covers the failing run alone.
        t.messages();

        ExporterServices s = t.services(beforeWindow());
        c.fail(s);
        EXPECT_EQ(t.run(s), "");
        const auto shown = t.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(c.message, 0), 0u) << shown[0];
        // A failure while packing has its own wording without this ending; for that case only the
        // start of the box is checked.
        if (std::string(c.what) != "archive") {
            EXPECT_TRUE(shown[0].ends_with("\r - export aborted")) << shown[0];
        }
        EXPECT_EQ(bytesOf(earlier), before);
        EXPECT_EQ(t.written(), std::vector<std::string>{fs::path(earlier).filename().string()});
        EXPECT_EQ(t.ctx.dmPupilData.taMinus0.recno(), recno);
        EXPECT_EQ(t.ctx.dmPupilData.taMinus0.filter(), "");
    }
}

}  // namespace
}  // namespace tarlo::exports::test
