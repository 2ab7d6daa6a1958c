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

ImportOutcome ImportRunner::run(Importer &importer, const CancelCheck &cancel) {
    const ImportFormat &format = importer.format();
    ImportRunState run(tempFolder_, limitMb_);
    run.cancel = cancel;
    counts_ = {};
    const auto error = [this, &format](const std::string &text) {
        ui_.inform(ui::MessageKind::Error, text, format.helpContext);
        return ImportOutcome::Failed;
    };
    try {
        if (steps_.chooseFile) {
            const auto path = steps_.chooseFile(format);
            if (!path) return ImportOutcome::Stopped;
            run.path = *path;
        }
        run.log.FileName = run.path;
        // A file that is not there has no stamp; the format's reader says so.
        std::error_code missing;
        if (std::filesystem::is_regular_file(run.path, missing)) run.log.FileStamp = core::fileStampOf(run.path);
        if (!step(steps_.checkEarlierImports, run)) return ImportOutcome::Stopped;
        importer.read(run);
        counts_ = run.counts;
        throwIfCancelled(run.cancel);
        if (!step(steps_.validate, run) || !step(steps_.match, run)) return ImportOutcome::Stopped;
        throwIfCancelled(run.cancel);
        if (steps_.preview) steps_.preview(run);
        if (!step(steps_.confirm, run)) return ImportOutcome::Stopped;
    } catch (const ImportCancelled &) {
        return ImportOutcome::Stopped;
    } catch (const ImportError &e) {
        return error(e.what());
    }

    // From here the live tables change: no cancel, and a failure puts the restore point back.
    run.cancel = {};
    core::RestorePoint restorePoint(steps_.bulk);
    if (!restorePoint.takeIfPossible(format.backupType)) return ImportOutcome::Failed;
    try {
        if (steps_.write) steps_.write(run);
    } catch (const ImportCancelled &) {
        // The write gave up before it changed anything (the user aborted opening the tables).
        counts_ = run.counts;
        return ImportOutcome::Stopped;
    } catch (const std::exception &e) {
        counts_ = run.counts;
        const bool putBack = restorePoint.putBack();
        return error(std::string("The import could not be completed: ") + e.what() +
                     (putBack ? "\r\rThe data has been restored to its state before the import." : ""));
    }
    counts_ = run.counts;
    if (steps_.log) steps_.log(run);
    return ImportOutcome::Imported;
}

}  // namespace tarlo::imports
