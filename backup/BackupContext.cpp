/*
 * Builds the bundles of references and callbacks through which the dialogs reach the program's
 * state. RestoreParts binds its data members as references, so a dialog's writes to the folders or
 * flags land in the context itself. The callbacks keep their own copy of the core parts but only a
 * reference to the user interface. Both the context and the interface must therefore outlive the
 * returned bundle.
 */
#include "backup/BackupContext.h"

#include "backup/Backup.h"
#include "core/AppContext.h"
#include "core/archive/RestorePoint.h"

namespace tarlo::backup {

BackupParts backupParts(core::AppContext &ctx, ui::UserInterface &ui) {
    const core::RestorePointParts restorePoint = core::restorePointParts(ctx);
    return {.years = ctx.years,
            .installation = ctx.installation,
            .settingsTables = ctx.dmSettings,
            .folders = ctx.folders,
            .createRestorePoint = [restorePoint, &ui](std::string_view code, core::TTarloBackupType scope,
                                                      std::string *archivePath,
                                                      const core::RestorePointOptions &options) {
                return core::CreateRestorePointOfType(restorePoint, ui, code, scope, archivePath, options);
            }};
}

RestoreParts restoreParts(core::AppContext &ctx, ui::UserInterface &ui) {
    const core::LiveFileParts liveFiles = core::liveFileParts(ctx);
    const core::RestorePointParts restorePoint = core::restorePointParts(ctx);
    // Capturing this reference by reference binds the lambda to the settings object itself, so it
    // stays valid after the function returns. The folder is looked up on each call, and so
    // reflects the settings as they are then.
    core::TdmSettings &settingsTables = ctx.dmSettings;
    return {.years = ctx.years,
            .installation = ctx.installation,
            .backupTypes = ctx.backupTypes,
            .folders = ctx.folders,
            .flags = ctx.flags,
            .archivePassword = ctx.archivePassword,
            .replaceLiveFiles =
                [liveFiles, &ui](const core::ReplaceRequest &request, const core::ReplaceOptions &options) {
                    return core::ReplaceLiveFiles(liveFiles, ui, request, options);
                },
            .createRestorePoint =
                [restorePoint, &ui](std::string_view name, core::TTarloBackupType scope, std::string *archivePath,
                                    const core::RestorePointOptions &options) {
                    return core::CreateRestorePoint(restorePoint, ui, name, scope, archivePath, options);
                },
            .lastBackupFolder = [&settingsTables] { return lastBackupFolder(settingsTables); }};
}

}  // namespace tarlo::backup
