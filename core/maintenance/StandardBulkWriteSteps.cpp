#include "core/maintenance/StandardBulkWriteSteps.h"

#include <filesystem>

#include "core/archive/PutBackRestorePoint.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "core/archive/RestorePoint.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

BulkWriteSteps standardBulkWriteSteps(LiveFileParts parts, ui::UserInterface &ui,
                                      std::function<bool()> confirmExclusiveUse) {
    BulkWriteSteps steps;
    steps.confirmExclusiveUse = std::move(confirmExclusiveUse);
    steps.createRestorePoint = [parts, &ui](std::string_view backupType, std::string &archivePath) {
        return CreateRestorePointOfType(parts.restorePoint, ui, backupType, TTarloBackupType::BCK_PUPILDATA,
                                        &archivePath);
    };
    steps.putBackRestorePoint = [parts, &ui](const std::string &archivePath) {
        const std::string file = std::filesystem::path(archivePath).filename().string();
        ui::ProgressScope shown(ui.progress(), {.caption = "Restoring from " + file,
                                                .status = "Please wait while the data are put back as they were ..."});
        // The failed write may have left tables it cannot flush (a full disk): they are let go of
        // whatever their state, for the restore point replaces them.
        ReleaseAllDataModules(parts.restorePoint.modules);
        std::string error;
        if (PutBackRestorePoint(parts.restorePoint.archive.folders.DataDirectory, archivePath,
                                TTarloBackupType::BCK_PUPILDATA, error))
            return true;
        ui.inform(ui::MessageKind::Error, "The data could not be put back from the restore point " + file + ": " +
                                              error);
        return false;
    };
    return steps;
}

}  // namespace tarlo::core
