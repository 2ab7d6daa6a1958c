#include "import/common/ImportRunner.h"

#include <filesystem>

#include "core/base/WriteFailure.h"
#include "core/maintenance/RestorePoint.h"
#include "core/ui/Progress.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports {

namespace {

template <class F, class... A>
bool step(const F &f, A &...args) {
    return !f || f(args...);
}

}  // namespace

std::optional<std::string> chooseFormatFile(ui::UserInterface &ui, const ImportFormat &format,
                                            const std::string &folder, bool mustExist) {
    ui::FileChoice choice;
    choice.title = format.dialogTitle;
    choice.filter = format.filter;
    choice.defaultExtension = format.defaultExtension;
    choice.folder = folder;
    choice.mustExist = mustExist;
    const auto answer = ui.chooseFile(choice);
    if (!answer || answer->path.empty()) return std::nullopt;
    return answer->path;
}

namespace {

// A failure before the restore point: the live data are as they were.
std::string notStartedText(const std::exception &e) {
    const core::WriteFailure cause = core::writeFailureOf(e);
    if (cause != core::WriteFailure::Other) return core::bulkWriteFailedText(e, "The import", true);
    return "The import could not be completed: " + std::string(e.what()) + "\r\rNothing has been changed.";
}

}  // namespace

std::string afterImportFailedText(std::string_view imported, std::string_view step, const std::exception &e) {
    std::string text = std::string(imported) + ", but " + std::string(step) + " did not complete: " + e.what();
    switch (core::writeFailureOf(e)) {
    case core::WriteFailure::DiskFull: text += "\r\rThe disk holding the TARLO data is full: free some space."; break;
    case core::WriteFailure::AccessRefused:
        text += "\r\rTARLO may not write to its data files: ask whoever looks after this computer to give you the "
                "right to write to the TARLO data folder.";
        break;
    case core::WriteFailure::Other: break;
    }
    return text;
}

bool afterImport(ui::UserInterface &ui, std::string_view imported, std::string_view step,
                 const std::function<void()> &run, int helpContext) {
    try {
        run();
        return true;
    } catch (const std::exception &e) {
        ui.inform(ui::MessageKind::Warning, afterImportFailedText(imported, step, e), helpContext);
        return false;
    }
}

ImportOutcome ImportRunner::failed(const ImportFormat &format, const std::string &text) {
    ui_.inform(ui::MessageKind::Error, text, format.helpContext);
    if (run_) counts_ = run_->counts;
    return ImportOutcome::Failed;
}

ImportOutcome ImportRunner::ended(ImportOutcome outcome) {
    if (run_) counts_ = run_->counts;
    run_.reset();
    staged_ = false;
    return outcome;
}

ImportOutcome ImportRunner::run(Importer &importer, const CancelCheck &cancel) {
    const ImportFormat &format = importer.format();
    ended(ImportOutcome::Stopped);
    counts_ = {};
    // The run and its work folder go on every way out, an engine error's too.
    struct EndRun {
        std::unique_ptr<ImportRunState> &run;
        bool &staged;
        ~EndRun() {
            run.reset();
            staged = false;
        }
    } end{run_, staged_};
    std::string path;
    if (steps_.chooseFile) {
        // Nothing is under way while the user chooses the file: a progress form already up (over
        // the checks before the import) hides its bar, which comes back at 0 when the work starts.
        struct BarAtRest {
            ui::Progress &progress;
            bool visible = progress.state().barVisible;
            explicit BarAtRest(ui::Progress &p) : progress(p) {
                if (!progress.isShown()) return;
                progress.SetProgressPosition(0);
                progress.setBarVisible(false);
            }
            ~BarAtRest() {
                if (progress.isShown()) progress.setBarVisible(visible);
            }
        } rest(ui_.progress());
        try {
            const auto chosen = steps_.chooseFile(format);
            if (!chosen) return ended(ImportOutcome::Stopped);
            path = *chosen;
        } catch (const ImportCancelled &) {
            return ended(ImportOutcome::Stopped);
        } catch (const ImportError &e) {
            return ended(failed(format, e.what()));
        }
    }
    ImportOutcome outcome = begin(path, importer);
    if (outcome == ImportOutcome::Imported) outcome = stage(importer, cancel);
    if (outcome == ImportOutcome::Imported) outcome = commit(format);
    return ended(outcome);
}

ImportOutcome ImportRunner::begin(const std::string &path, const ImportFormat &format) {
    return start(path, format, nullptr);
}

ImportOutcome ImportRunner::begin(const std::string &path, Importer &importer) {
    return start(path, importer.format(), &importer);
}

ImportOutcome ImportRunner::start(const std::string &path, const ImportFormat &format, Importer *importer) {
    ended(ImportOutcome::Stopped);
    run_ = std::make_unique<ImportRunState>(tempFolder_, limitMb_);
    counts_ = {};
    ImportRunState &run = *run_;
    try {
        run.path = path;
        run.log.FileName = run.path;
        // A file that is not there has no stamp; the format's reader says so.
        std::error_code missing;
        if (std::filesystem::is_regular_file(run.path, missing)) run.log.FileStamp = core::fileStampOf(run.path);
        if (importer) {
            // The file is checked before the user is asked about importing it.
            importer->check(run);
            if (const std::optional<ImportLogKind> kind = importer->logKind()) {
                run.log.DataType = kind->dataType;
                run.log.MethodId = kind->methodId;
                run.log.Year = kind->year;
            }
            if (const EarlierImportTexts *question = importer->refreshQuestion();
                question && !confirmRefresh(ui_, *question, run.log, run.path, steps_.importLog))
                return ended(ImportOutcome::Stopped);
        }
        if (!step(steps_.checkEarlierImports, run)) return ended(ImportOutcome::Stopped);
    } catch (const ImportCancelled &) {
        return ended(ImportOutcome::Stopped);
    } catch (const ImportError &e) {
        return ended(failed(format, e.what()));
    } catch (const std::exception &e) {
        // The work folder could not be written (a full disk): nothing live has changed.
        return ended(failed(format, notStartedText(e)));
    }
    return ImportOutcome::Imported;
}

ImportOutcome ImportRunner::stage(Importer &importer, const CancelCheck &cancel) {
    if (!run_) return ImportOutcome::Stopped;
    ImportRunState &run = *run_;
    staged_ = false;
    run.counts = {};
    run.cancel = cancel;
    try {
        importer.read(run);
        counts_ = run.counts;
        throwIfCancelled(run.cancel);
        if (!step(steps_.validate, run) || !step(steps_.match, run)) return ImportOutcome::Stopped;
        throwIfCancelled(run.cancel);
        if (steps_.preview) steps_.preview(run);
    } catch (const ImportCancelled &) {
        return ImportOutcome::Stopped;
    } catch (const ImportError &e) {
        return failed(importer.format(), e.what());
    } catch (const std::exception &e) {
        // The staging tables could not be written (a full disk): nothing live has changed.
        return failed(importer.format(), notStartedText(e));
    }
    staged_ = true;
    return ImportOutcome::Imported;
}

ImportOutcome ImportRunner::commit(const ImportFormat &format) {
    if (!staged()) return ImportOutcome::Stopped;
    ImportRunState &run = *run_;
    try {
        if (!step(steps_.confirm, run)) return ImportOutcome::Stopped;
    } catch (const ImportCancelled &) {
        return ImportOutcome::Stopped;
    } catch (const ImportError &e) {
        return failed(format, e.what());
    }

    // From here the live tables change: no cancel, and a failure puts the restore point back.
    run.cancel = {};
    core::RestorePoint restorePoint(steps_.bulk);
    // Not taken: it said why, and nothing was written.
    if (!restorePoint.takeIfPossible(format.backupType)) return ImportOutcome::Failed;
    try {
        if (steps_.write) steps_.write(run);
        // The import log follows the data: a log row that cannot be written undoes the import, so
        // that the log never lists an import the data lack, nor the data hold one it does not list.
        if (steps_.log) steps_.log(run);
    } catch (const ImportCancelled &) {
        // The write gave up before it changed anything (the user aborted opening the tables).
        restorePoint.finished();
        return ImportOutcome::Stopped;
    } catch (const std::exception &e) {
        const bool putBack = restorePoint.putBack();
        const core::WriteFailure cause = core::writeFailureOf(e);
        // A full disk and a refused write are told in the same words by every import; so is a
        // write that could not be undone, with what happens next.
        const std::string text =
            steps_.failedWriteMessage && putBack && cause == core::WriteFailure::Other
                ? steps_.failedWriteMessage(run, e.what(), putBack)
                : core::bulkWriteFailedText(e.what(), cause, "The import", putBack, restorePoint.archive());
        return ended(failed(format, text));
    }
    restorePoint.finished();
    counts_ = run.counts;
    return ended(ImportOutcome::Imported);
}

}  // namespace tarlo::imports
