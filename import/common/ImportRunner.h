#pragma once
// The one path every import takes after its format has read the file: each step is given by the
// driver that composes the import, so that the pupil import and the assessment pipeline share the
// order, the cancel rule, the restore point and the clean-up, and tests script every step.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/maintenance/BulkWriteSteps.h"
#include "import/common/Importer.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports {

// The open-file box for a format's file: its title, filter and extension, starting in `folder` (empty: the
// box's own choice). Nothing chosen gives no path.
std::optional<std::string> chooseFormatFile(ui::UserInterface &ui, const ImportFormat &format,
                                            const std::string &folder = {}, bool mustExist = false);

// Runs a step that follows a completed import (the check of the data afterwards, the school's lists
// reloaded, the follow-up questions): its failure is told as what did not complete, never as a
// failed import, for the data are imported. `imported` says what was imported ("The pupil data
// have been imported from your CSV file"), `step` names the step ("the check of the data
// afterwards"). False when the step failed (told).
bool afterImport(ui::UserInterface &ui, std::string_view imported, std::string_view step,
                 const std::function<void()> &run, int helpContext = 0);
// What the user is told when such a step fails.
std::string afterImportFailedText(std::string_view imported, std::string_view step, const std::exception &e);

struct ImportSteps {
    // The file dialog of the format; nothing when cancelled.
    std::function<std::optional<std::string>(const ImportFormat &)> chooseFile;
    // The import log's lookups for a format's refresh question (Importer::refreshQuestion).
    ImportLogLookup importLog;
    // The earlier-import check (FindPreviousImport, ConfirmYearsAlreadyImported); false when the
    // user declines. Runs before the file is read, after the format's refresh question.
    std::function<bool(ImportRunState &)> checkEarlierImports;
    // The validation of the staged rows in the format's mode; false when it refuses them (it has
    // shown why).
    std::function<bool(ImportRunState &)> validate;
    // The matching of staged rows to pupils; false when the user stops there.
    std::function<bool(ImportRunState &)> match;
    std::function<void(ImportRunState &)> preview;
    // The last questions before anything live changes; false ends the import.
    std::function<bool(ImportRunState &)> confirm;
    // The restore point before the write and its putting back (confirmExclusiveUse is not used).
    core::BulkWriteSteps bulk;
    // Writes the staged rows to the live tables with audit; throws on failure. ImportCancelled,
    // thrown before anything was written, stops the import with the restore point left as it is.
    std::function<void(ImportRunState &)> write;
    // The import log rows of a successful write. They belong to the write: a failure here puts the
    // restore point back as a failed write does.
    std::function<void(ImportRunState &)> log;
    // The message of a write that failed part-way and was put back, given why; empty: "The import
    // could not be completed: <why>" and that the data was restored. An import whose message names
    // the file it was writing from gives its own. A full disk, a refused write and a write that
    // could not be put back are told in the words every bulk write uses (core/base/WriteFailure.h).
    std::function<std::string(ImportRunState &, const std::string &why, bool restored)> failedWriteMessage;
};

// An import that reads in its own way (a wizard's staging rows): its format and its reading.
class ReadingImporter : public Importer {
public:
    ReadingImporter(ImportFormat format, std::function<void(ImportRunState &)> read)
        : format_(std::move(format)), read_(std::move(read)) {}
    const ImportFormat &format() const override { return format_; }
    void read(ImportRunState &run) override { read_(run); }

private:
    ImportFormat format_;
    std::function<void(ImportRunState &)> read_;
};

enum class ImportOutcome {
    Imported,  // written and logged
    Stopped,   // cancelled, declined or refused by a step (already said why): nothing written
    Failed,    // an error shown to the user; a failed write had its restore point put back
};

class ImportRunner {
public:
    ImportRunner(ui::UserInterface &ui, ImportSteps steps, std::string tempFolder, std::uint64_t limitMb)
        : ui_(ui), steps_(std::move(steps)), tempFolder_(std::move(tempFolder)), limitMb_(limitMb) {}

    // Runs the import of one format in one go: the file, then begin, stage and commit. `cancel` is
    // asked while reading, staging and validating.
    ImportOutcome run(Importer &importer, const CancelCheck &cancel = {});

    // A wizard runs the same parts from its own stages, on one run kept between them; each part
    // answers Imported when the next may follow. A new begin starts the run afresh (the user went
    // back to the options). A stage or commit that stops short (refused, declined, an error before
    // anything was written) keeps the run, so that the user may go back a stage and try again;
    // the run ends with a declined begin, with a write (done or failed) and with end().
    //   begin: the file chosen (its name and stamp into the import log), the earlier-import check.
    ImportOutcome begin(const std::string &path, const ImportFormat &format);
    //   and for a format that checks its file, gives the import log's kind and asks before a refresh:
    //   the checks, the record's kind, the refresh question, then as above.
    ImportOutcome begin(const std::string &path, Importer &importer);
    //   stage: the reading into the staging tables, validation, matching and preview.
    ImportOutcome stage(Importer &importer, const CancelCheck &cancel = {});
    //   commit: the confirmation, the restore point, the write (its restore point put back when it
    //   fails) and the import log; only after a stage that reached its preview.
    ImportOutcome commit(const ImportFormat &format);
    // The run between its parts; null before begin and after a part that ended it.
    ImportRunState *current() { return run_.get(); }
    // A stage reached its preview and nothing has been written since: commit may follow.
    bool staged() const { return run_ && staged_; }
    // Ends the run (the wizard closes): its work folder goes.
    void end() { ended(ImportOutcome::Stopped); }

    // The counts of the last run.
    const ImportRunState::Counts &counts() const { return counts_; }

private:
    ImportOutcome start(const std::string &path, const ImportFormat &format, Importer *importer);
    // Shows the error; the run is kept for the user's next attempt (run() ends it).
    ImportOutcome failed(const ImportFormat &format, const std::string &text);
    ImportOutcome ended(ImportOutcome outcome);

    ui::UserInterface &ui_;
    ImportSteps steps_;
    std::string tempFolder_;
    std::uint64_t limitMb_;
    ImportRunState::Counts counts_;
    std::unique_ptr<ImportRunState> run_;
    bool staged_ = false;
};

}  // namespace tarlo::imports
