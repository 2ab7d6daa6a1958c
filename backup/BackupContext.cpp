#include "backup/BackupContext.h"

#include "backup/Backup.h"
#include "core/AppContext.h"
#include "core/archive/RestorePoint.h"

namespace tarlo::backup {

BackupParts backupParts(core::AppContext &ctx, ui::UserInterface &ui) {
    return {.years = ctx.years,
            .installation = ctx.installation,
            .settingsTables = ctx.dmSettings,
            .folders = ctx.folders,
            .createRestorePoint = [&ctx, &ui](std::string_view code, core::TTarloBackupType scope,
                                              std::string *archivePath, const core::RestorePointOptions &options) {
                return core::CreateRestorePointOfType(core::restorePointParts(ctx), ui, code, scope, archivePath,
                                                      options);
            }};
}

RestoreParts restoreParts(core::AppContext &ctx, ui::UserInterface &ui) {
    return {.years = ctx.years,
            .installation = ctx.installation,
            .backupTypes = ctx.backupTypes,
            .folders = ctx.folders,
            .flags = ctx.flags,
            .archivePassword = ctx.archivePassword,
            .replaceLiveFiles =
                [&ctx, &ui](const core::ReplaceRequest &request, const core::ReplaceOptions &options) {
                    return core::ReplaceLiveFiles(core::liveFileParts(ctx), ui, request, options);
                },
            .createRestorePoint =
                [&ctx, &ui](std::string_view name, core::TTarloBackupType scope, std::string *archivePath,
                            const core::RestorePointOptions &options) {
                    return core::CreateRestorePoint(core::restorePointParts(ctx), ui, name, scope, archivePath,
                                                    options);
                },
            .lastBackupFolder = [&ctx] { return lastBackupFolder(ctx.dmSettings); }};
}

}  // namespace tarlo::backup
