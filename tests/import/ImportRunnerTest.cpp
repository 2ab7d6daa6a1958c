// The path every import shares, run over a small real format (a CSV file staged by position into
// InterimCSV.dbf): the order of the steps, where a cancel, a refusal or a bad row stops it, and a
// failed write putting its restore point back; the work folder never outlives the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/catalogue/TableCatalogue.h"
#include "import/assessment/Am7File.h"
#include "import/assessment/ImportGrid.h"
#include "import/common/CsvStaging.h"
#include "import/common/ImportRunner.h"
#include "core/ui/Progress.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/ScriptedUserInterface.h"
#include "import/common/WorkbookReader.h"
#include "import/viewers/XmlFileViewer.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"

namespace tarlo::imports {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The pupils of a CSV file with the staging table's columns, header first.
class CsvPupilsImporter : public Importer {
public:
    // The trail belongs to the test fixture and is shared with the steps, which is how reading and
    // the other steps end up in one ordered list. It must outlive the importer.
    explicit CsvPupilsImporter(std::string stagingPath, std::vector<std::string> *trail)
        : staging_(std::move(stagingPath)), trail_(trail) {
        // The tests meet these values again: the title in the chooser's trail entry, the backup
        // type in the restore point's entry, and the help context on the error messages.
        format_.dialogTitle = "Select Comma Separated Variable (CSV) file";
        format_.filter = "CSV files|*.csv";
        format_.backupType = "BCK_CSV";
        format_.helpContext = 4103;
    }
    const ImportFormat &format() const override { return format_; }
    // The file is copied as UTF-8 into the run's work folder, and the copy, not the original, is
    // parsed and staged. The trail entry comes first, so a refused or cancelled read still shows
    // as the last step.
    void read(ImportRunState &run) override {
        trail_->push_back("read");
        const TextCopy copy = copyImportTextFile(run.path, run.limitMb(), run.work(), run.cancel);
        // Kept because the run state is out of reach once the run is over, and the tests then
        // check that this folder is gone.
        workFolder = run.work().path();
        std::ifstream in(copy.path, std::ios::binary);
        CsvReader reader(in);
        std::vector<std::string> header;
        // Takes the header off before staging, which goes by position and would otherwise store
        // the column names as a pupil. Line numbers in errors still count it.
        reader.next(header);
        CsvStaging s;
        s.table = core::findTableByFile("InterimCSV.dbf");
        s.path = staging_;
        s.identityColumns = {"UPN", "SURNAME", "FORENAME"};
        // The same cancel goes to the copy and to the staging, so a long file can be stopped in
        // either.
        s.cancel = run.cancel;
        run.counts.staged = stageCsvRows(reader, s);
        run.counts.read = run.counts.staged;
    }
    std::string workFolder;

private:
    ImportFormat format_;
    std::string staging_;
    std::vector<std::string> *trail_;
};

struct Script {
    // The defaults let every step succeed; a test changes just the one answer it is about.
    bool validates = true, confirms = true, restorePointMade = true, writeFails = false;
};

class ImportRunnerTest : public ::testing::Test {
protected:
    // Work folders go into temp, while the CSV file and the staging table go into files. That is
    // why the tests can demand that temp is empty after a run.
    TempDir temp, files;
    std::vector<std::string> trail;
    tarlo::test::ScriptedUserInterface ui;

    // Builds steps that note their name in the trail and answer as the script says. They hold
    // copies of the script and file name, so callers may pass temporaries, but they also hold the
    // fixture.
    ImportSteps steps(const Script &s, const std::string &file) {
        ImportSteps st;
        st.chooseFile = [this, file](const ImportFormat &f) -> std::optional<std::string> {
            trail.push_back("choose " + f.dialogTitle);
            return file;
        };
        st.checkEarlierImports = [this](ImportRunState &run) {
            // The file's stamp must be in the log record by now, because a check against earlier
            // imports has nothing to go by without it.
            trail.push_back("earlier " + std::string(run.log.FileStamp.empty() ? "no stamp" : "stamp"));
            return true;
        };
        st.validate = [this, s](ImportRunState &) {
            trail.push_back("validate");
            return s.validates;
        };
        st.match = [this](ImportRunState &) {
            trail.push_back("match");
            return true;
        };
        st.preview = [this](ImportRunState &) { trail.push_back("preview"); };
        st.confirm = [this, s](ImportRunState &) {
            trail.push_back("confirm");
            return s.confirms;
        };
        st.bulk.createRestorePoint = [this, s](std::string_view type, std::string &archive) {
            trail.push_back("restore point " + std::string(type));
            // The runner gets the archive's path through this parameter and must hand the same
            // path to putBackRestorePoint if the write fails.
            archive = "/backups/TARLO_Backup_x.zip";
            return s.restorePointMade;
        };
        st.bulk.putBackRestorePoint = [this](const std::string &archive) {
            trail.push_back("put back " + archive);
            return true;
        };
        st.write = [this, s](ImportRunState &run) {
            // The cancel must have been taken away before writing, since a write stopped half-way
            // would leave the data partly changed. If it is still there, the different entry
            // breaks the comparison of the trail.
            trail.push_back(run.cancel ? "write (cancellable!)" : "write");
            // A plain runtime_error, not an ImportError: the runner has to put the data back for a
            // failure of this kind too.
            if (s.writeFails) throw std::runtime_error("Pupils.dbf is locked");
            run.counts.written = run.counts.staged;
        };
        st.log = [this](ImportRunState &) { trail.push_back("log"); };
        return st;
    }

    std::string csv(const std::string &surname = "Smith") {
        const std::string path = files.file("pupils.csv");
        test::writeFile(path, "UPN,FORMERUPN,SURNAME,FORENAME\r\nA1,,Jones,Ann\r\nA2,,\"" + surname + "\",Bob\r\n");
        return path;
    }
};

TEST_F(ImportRunnerTest, RunsEveryStepInOrderAndCounts) {
    CsvPupilsImporter importer(files.file("InterimCSV.dbf"), &trail);
    ImportRunner runner(ui, steps({}, csv()), temp.path(), 64);
    EXPECT_EQ(runner.run(importer), ImportOutcome::Imported);
    // The whole trail is compared, so a missing, repeated or swapped step fails. The restore point
    // has to come after the confirmation and before the write.
    EXPECT_EQ(trail, (std::vector<std::string>{"choose Select Comma Separated Variable (CSV) file", "earlier stamp",
                                               "read", "validate", "match", "preview", "confirm",
                                               "restore point BCK_CSV", "write", "log"}));
    EXPECT_EQ(runner.counts().staged, 2u);
    EXPECT_EQ(runner.counts().written, 2u);
    EXPECT_EQ(test::peerRows(files.file("InterimCSV.dbf")).size(), 2u);
    EXPECT_FALSE(fs::exists(importer.workFolder));
    EXPECT_TRUE(fs::is_empty(temp.path()));
    EXPECT_TRUE(ui.messages().empty());
}

// A progress form already up over the checks before an import (its bar part-way) shows no bar
// while the user chooses the file: the bar comes back at 0 when the work starts.
TEST_F(ImportRunnerTest, NoBarPartWayWhileTheFileIsChosen) {
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "a file chosen" : "nothing chosen");
        trail.clear();
        ui::Progress &progress = ui.progress();
        // Plays the caller who already has the form up. The runner works with that same form and
        // has to leave it usable.
        const ui::ProgressHandle shown = progress.ShowProgress({.caption = "Create or refresh pupil data",
                                                                .status = "Checking", .barVisible = true});
        progress.SetProgressPosition(50);  // the integrity check before the import
        ImportSteps st = steps({}, csv());
        // The state has to be caught inside the chooser, because the bar is shown again by the
        // time the run returns.
        ui::ProgressFormState atChoice;
        st.chooseFile = [&](const ImportFormat &) -> std::optional<std::string> {
            atChoice = progress.state();
            // No file name stands for a user who closes the dialog without choosing.
            if (!chosen) return std::nullopt;
            return csv();
        };
        // Starts at -1 so that the 0 expected later can only come from the step having run.
        int positionAtRead = -1;
        bool barAtRead = false;
        st.checkEarlierImports = [&](ImportRunState &) {
            positionAtRead = progress.GetProgressPosition();
            barAtRead = progress.state().barVisible;
            return true;
        };
        CsvPupilsImporter importer(files.file("InterimCSV.dbf"), &trail);
        ImportRunner runner(ui, std::move(st), temp.path(), 64);
        runner.run(importer);
        EXPECT_FALSE(atChoice.barVisible) << "no bar over the file dialog";
        EXPECT_EQ(atChoice.position, 0);
        // Holds on both paths: the bar must come back even when the run ends at the dialog.
        EXPECT_TRUE(progress.state().barVisible) << "the form's bar is back for whoever shows it next";
        if (chosen) {
            EXPECT_TRUE(barAtRead);
            EXPECT_EQ(positionAtRead, 0) << "the work starts at 0";
        }
        // Takes the form down so that the second pass starts with one of its own.
        progress.HideProgress(shown);
    }
}

TEST_F(ImportRunnerTest, StopsBeforeTheRestorePointWhenAStepSaysNo) {
    struct Case {
        const char *name;
        Script script;
        std::string lastStep;
    } cases[] = {
        {"validation refuses", {.validates = false}, "validate"},
        {"the user declines", {.confirms = false}, "confirm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        trail.clear();
        CsvPupilsImporter importer(files.file("InterimCSV.dbf"), &trail);
        ImportRunner runner(ui, steps(c.script, csv()), temp.path(), 64);
        // A step that says no gives Stopped, not Failed. The runner shows no message for it, as
        // the check after the loop confirms for both cases.
        EXPECT_EQ(runner.run(importer), ImportOutcome::Stopped);
        // The refusing step being last in the trail shows that neither the restore point nor the
        // write was reached.
        EXPECT_EQ(trail.back(), c.lastStep);
        EXPECT_TRUE(fs::is_empty(temp.path()));
    }
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(ImportRunnerTest, ACancelWhileReadingEndsSilentlyAndLeavesNoWorkFolder) {
    CsvPupilsImporter importer(files.file("InterimCSV.dbf"), &trail);
    ImportRunner runner(ui, steps({}, csv()), temp.path(), 64);
    // The cancel given to run() reaches the importer as run.cancel and says yes at once, so
    // reading begins but no later step does.
    EXPECT_EQ(runner.run(importer, [] { return true; }), ImportOutcome::Stopped);
    EXPECT_EQ(trail.back(), "read");
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(ImportRunnerTest, ABadRowIsAnErrorNamingItsLineAndColumn) {
    CsvPupilsImporter importer(files.file("InterimCSV.dbf"), &trail);
    ImportRunner runner(ui, steps({}, csv("=HYPERLINK(\"\"http://x\"\",\"\"a\"\")")), temp.path(), 64);
    EXPECT_EQ(runner.run(importer), ImportOutcome::Failed);
    EXPECT_EQ(trail.back(), "read");
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_TRUE(ui.lastMessage().text.starts_with("Line 3, column SURNAME: the value '=HYPERLINK(")) << ui.lastMessage().text;
    EXPECT_EQ(ui.lastMessage().helpContext, 4103);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(ImportRunnerTest, AFailedWritePutsTheRestorePointBackAndLogsNothing) {
    CsvPupilsImporter importer(files.file("InterimCSV.dbf"), &trail);
    ImportRunner runner(ui, steps({.writeFails = true}, csv()), temp.path(), 64);
    EXPECT_EQ(runner.run(importer), ImportOutcome::Failed);
    // The last three entries show both halves of the rule: the archive just made is the one put
    // back, and no log entry follows a failed write.
    EXPECT_EQ(std::vector<std::string>(trail.end() - 3, trail.end()),
              (std::vector<std::string>{"restore point BCK_CSV", "write", "put back /backups/TARLO_Backup_x.zip"}));
    EXPECT_NE(ui.lastMessage().text.find("Pupils.dbf is locked"), std::string::npos);
    EXPECT_NE(ui.lastMessage().text.find("restored to its state before the import"), std::string::npos);

    trail.clear();
    // The step reports that no restore point was made. The run then fails before the write, so
    // there is nothing to put back either.
    ImportRunner noPoint(ui, steps({.restorePointMade = false}, csv()), temp.path(), 64);
    EXPECT_EQ(noPoint.run(importer), ImportOutcome::Failed);
    EXPECT_EQ(trail.back(), "restore point BCK_CSV") << "nothing is written without a restore point";

    // An import whose message names what it was writing gives its own text.
    trail.clear();
    ImportSteps named = steps({.writeFails = true}, csv());
    // Receives the text of the exception and whether the data was put back. Its result replaces
    // the runner's own wording completely, while the help context still comes from the format.
    named.failedWriteMessage = [](ImportRunState &, const std::string &why, bool restored) {
        return "Problem with the file: " + why + (restored ? " (restored)" : "");
    };
    ImportRunner naming(ui, std::move(named), temp.path(), 64);
    EXPECT_EQ(naming.run(importer), ImportOutcome::Failed);
    EXPECT_EQ(ui.lastMessage().text, "Problem with the file: Pupils.dbf is locked (restored)");
    EXPECT_EQ(ui.lastMessage().helpContext, 4103);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

// A wizard drives the parts from its stages: the user may go back and stage again before
// committing, a refused stage leaves nothing to commit, and the run's work folder lives from
// begin to the end of the run.
TEST_F(ImportRunnerTest, AWizardRunsThePartsFromItsStages) {
    CsvPupilsImporter importer(files.file("InterimCSV.dbf"), &trail);
    // The file name is left empty because begin() is given the file directly. The chooser is not
    // called on this path, and the trail below has no "choose" entry.
    ImportRunner runner(ui, steps({}, {}), temp.path(), 64);
    EXPECT_EQ(runner.commit(importer.format()), ImportOutcome::Stopped) << "nothing begun";
    EXPECT_TRUE(trail.empty());

    const std::string file = csv();
    // Imported here only means that the run may go on. The earlier-imports check has been made,
    // and nothing has been read yet.
    ASSERT_EQ(runner.begin(file, importer.format()), ImportOutcome::Imported);
    ASSERT_NE(runner.current(), nullptr);
    EXPECT_EQ(runner.current()->log.FileName, file);
    ASSERT_EQ(runner.stage(importer), ImportOutcome::Imported);
    EXPECT_TRUE(fs::exists(importer.workFolder)) << "kept until the run ends";
    // Staging again repeats read, validate, match and preview within the same run, without another
    // begin(). The second pass replaces the first, since the written count below is 2 and not 4.
    ASSERT_EQ(runner.stage(importer), ImportOutcome::Imported) << "staged again after going back";
    EXPECT_EQ(runner.commit(importer.format()), ImportOutcome::Imported);
    EXPECT_EQ(trail, (std::vector<std::string>{"earlier stamp", "read", "validate", "match", "preview", "read",
                                               "validate", "match", "preview", "confirm", "restore point BCK_CSV",
                                               "write", "log"}));
    EXPECT_EQ(runner.counts().written, 2u);
    // A commit that succeeds also ends the run, which removes the work folder without a call of
    // end().
    EXPECT_EQ(runner.current(), nullptr);
    EXPECT_TRUE(fs::is_empty(temp.path()));

    // A refused stage keeps the run for another try, with nothing to commit; end() ends it.
    trail.clear();
    ImportRunner refusing(ui, steps({.validates = false}, {}), temp.path(), 64);
    ASSERT_EQ(refusing.begin(file, importer.format()), ImportOutcome::Imported);
    // The refusal comes after the rows were read, yet the stage must not count as done. The commit
    // that follows stops before asking for confirmation, so "validate" stays last in the trail.
    EXPECT_EQ(refusing.stage(importer), ImportOutcome::Stopped);
    EXPECT_FALSE(refusing.staged());
    EXPECT_EQ(refusing.commit(importer.format()), ImportOutcome::Stopped) << "nothing staged to commit";
    EXPECT_EQ(trail.back(), "validate");
    ASSERT_NE(refusing.current(), nullptr);
    EXPECT_FALSE(fs::is_empty(temp.path())) << "the work folder stays with the run";
    // After a refusal the run and its folder stay until the caller ends them.
    refusing.end();
    EXPECT_EQ(refusing.current(), nullptr);
    EXPECT_TRUE(fs::is_empty(temp.path()));
    EXPECT_TRUE(ui.messages().empty());
}

// Every file of the tree outside Data/IMP, with its bytes.
std::map<std::string, std::string> treeBytes(const std::string &root) {
    std::map<std::string, std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        // Data/IMP is left out because staging is allowed to write there.
        if (!e.is_regular_file() || rel.starts_with("Data/IMP/")) continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[rel] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return out;
}

TEST_F(ImportRunnerTest, HostileFilesForEveryReaderLeaveTheDataOutsideImpAlone) {
    TempDir tree, hostile;
    mkdemo::DemoOptions o;
    o.outDir = tree.path();
    o.pupils = 20;
    o.historyYears = 1;
    mkdemo::writeDemoTree(o);
    mkdemo::writeImportFiles(o, hostile.path());
    // Taken after the demo tree is complete and before the first reader runs; later work on the
    // tree outside Data/IMP would count as damage.
    const auto before = treeBytes(tree.path());
    // Staging points into the tree itself, so the readers run beside real tables and not in an
    // empty folder.
    const std::string staging = tree.path() + "/Data/IMP/InterimCSV.dbf";
    for (const auto &entry : fs::directory_iterator(hostile.path())) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("hostile_")) continue;
        SCOPED_TRACE(name);
        trail.clear();
        CsvPupilsImporter importer(staging, &trail);
        ImportRunner runner(ui, steps({}, entry.path().string()), temp.path(), 64);
        EXPECT_EQ(runner.run(importer), ImportOutcome::Failed);
        // Each file has to be stopped while it is being read, before validation or any later step
        // sees it.
        EXPECT_EQ(trail.back(), "read");
        EXPECT_THROW(readWorkbook(entry.path().string(), 64), ImportError);
        // The Excel/CSV wizard's readers and the AM7 wizard's: a workbook and an AM7 file are
        // refused; a text file that is not binary, oversized or UTF-16 without its mark is only
        // text to the CSV reader (its identity cells are checked when they are staged).
        EXPECT_THROW(assessment::readExcelGrids(entry.path().string(), 64), ImportError);
        EXPECT_THROW(assessment::readAm7File(entry.path().string(), std::string(TARLO_SOURCE_DIR) + "/data/mappings", 64),
                     ImportError);
        if (name == "hostile_binary.csv" || name == "hostile_utf16_no_bom.csv" || name == "hostile_sparse.csv") {
            EXPECT_THROW(assessment::readCsvGrids(entry.path().string(), 64, temp.path()), ImportError);
        } else {
            // Either result is accepted for the remaining files. Any other kind of exception still
            // escapes and fails the test.
            try {
                assessment::readCsvGrids(entry.path().string(), 64, temp.path());
            } catch (const ImportError &) {
            }
        }
        for (const ViewerConfig *config : allViewers()) {
            XmlFileViewer viewer(*config, ui, std::string(TARLO_SOURCE_DIR) + "/data/mappings");
            // The viewers report a refusal by returning false, where the readers above throw.
            EXPECT_FALSE(viewer.load(entry.path().string())) << config->caption;
        }
    }
    EXPECT_TRUE(fs::is_empty(temp.path()));
    // Compared as a plain condition, so a difference is reported without printing the bytes of
    // every file.
    EXPECT_TRUE(before == treeBytes(tree.path()));
}

}  // namespace
}  // namespace tarlo::imports
