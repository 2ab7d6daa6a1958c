#include "core/maintenance/StandardBulkWriteSteps.h"

#include <filesystem>

#include "core/AppContext.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "core/archive/RestorePoint.h"

namespace tarlo::core {

BulkWriteSteps standardBulkWriteSteps(AppContext &ctx, ui::UserInterface &ui,
                                      std::function<bool()> confirmExclusiveUse) {
    BulkWriteSteps steps;
    steps.confirmExclusiveUse = std::move(confirmExclusiveUse);
    steps.createRestorePoint = [&ctx, &ui](std::string_view backupType, std::string &archivePath) {
        return CreateRestorePointOfType(ctx, ui, backupType, TTarloBackupType::BCK_PUPILDATA, &archivePath);
    };
    steps.putBackRestorePoint = [&ctx, &ui](const std::string &archivePath) {
        const std::string file = std::filesystem::path(archivePath).filename().string();
        ReplaceRequest request;
        request.archivePath = archivePath;
        request.kind = TTarloBackupType::BCK_PUPILDATA;
        request.verifyCaption = "Verifying " + file;
        request.verifyStatus = "Please wait while archive is verified ...";
        request.extractCaption = "Restoring from " + file;
        request.extractStatus = "Please wait while the backup is restored ...";
        return ReplaceLiveFiles(ctx, ui, request) == ReplaceOutcome::Replaced;
    };
    return steps;
}

}  // namespace tarlo::core
