#include "import/common/ImportRunner.h"

#include <filesystem>

#include "core/maintenance/RestorePoint.h"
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
    ImportOutcome outcome = begin(path, format);
    if (outcome == ImportOutcome::Imported) outcome = stage(importer, cancel);
    if (outcome == ImportOutcome::Imported) outcome = commit(format);
    return ended(outcome);
}

ImportOutcome ImportRunner::begin(const std::string &path, const ImportFormat &format) {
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
        if (!step(steps_.checkEarlierImports, run)) return ended(ImportOutcome::Stopped);
    } catch (const ImportCancelled &) {
        return ended(ImportOutcome::Stopped);
    } catch (const ImportError &e) {
        return ended(failed(format, e.what()));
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
    } catch (const ImportCancelled &) {
        // The write gave up before it changed anything (the user aborted opening the tables).
        return ImportOutcome::Stopped;
    } catch (const std::exception &e) {
        const bool putBack = restorePoint.putBack();
        const std::string why = e.what();
        const std::string text =
            steps_.failedWriteMessage
                ? steps_.failedWriteMessage(run, why, putBack)
                : "The import could not be completed: " + why +
                      (putBack ? "\r\rThe data has been restored to its state before the import." : "");
        return ended(failed(format, text));
    }
    counts_ = run.counts;
    if (steps_.log) steps_.log(run);
    return ended(ImportOutcome::Imported);
}

}  // namespace tarlo::imports
