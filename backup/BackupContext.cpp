#include "backup/BackupContext.h"

#include "core/AppContext.h"

namespace tarlo::backup {

BackupParts backupParts(core::AppContext &ctx, ui::UserInterface &ui) {
    return {.years = ctx.years,
            .installation = ctx.installation,
            .settingsTables = ctx.dmSettings,
            .folders = ctx.folders,
            .createRestorePoint = [&ctx, &ui](std::string_view code, core::TTarloBackupType scope,
                                              std::string *archivePath, const core::RestorePointOptions &options) {
                return core::CreateRestorePointOfType(ctx, ui, code, scope, archivePath, options);
            }};
}

}  // namespace tarlo::backup
