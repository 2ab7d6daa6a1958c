#include "core/maintenance/StandardBulkWriteSteps.h"

#include <filesystem>

#include "core/archive/ReplaceLiveFiles.h"
#include "core/archive/RestorePoint.h"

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
        ReplaceRequest request;
        request.archivePath = archivePath;
        request.kind = TTarloBackupType::BCK_PUPILDATA;
        request.verifyCaption = "Verifying " + file;
        request.verifyStatus = "Please wait while archive is verified ...";
        request.extractCaption = "Restoring from " + file;
        request.extractStatus = "Please wait while the backup is restored ...";
        return ReplaceLiveFiles(parts, ui, request) == ReplaceOutcome::Replaced;
    };
    return steps;
}

}  // namespace tarlo::core
