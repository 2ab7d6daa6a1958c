#include "backup/Backup.h"

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableAccess.h"
#include "core/ui/BrowseForFolder.h"
#include "core/ui/UserInterface.h"

namespace tarlo::backup {

using ui::MessageKind;

Backup::Backup(core::AppContext &ctx, ui::UserInterface &ui, core::RestorePointOptions options)
    : ctx_(ctx), ui_(ui), options_(std::move(options)) {}

std::string Backup::caption() const { return "Back-up " + ctx_.years.ProductYearTitle + " database files"; }

bool Backup::evidenceVisible() const { return !ctx_.installation.LaModule; }

void Backup::FormShow() {
    core::OpenedTable site(ctx_.dmSettings.taSiteSettings);
    folder = site->first() ? core::trimmedText(*site, "BACKUP_DIR") : std::string();
    if (!evidenceVisible()) includeEvidence = false;
}

void Backup::btBrowseClick() {
    const std::string chosen = ui::BrowseForFolderDlg(ui_, kBackupBrowsePrompt, folder, true);
    if (!chosen.empty()) folder = chosen;
}

bool Backup::storeFolder() {
    core::TableComponent &site = ctx_.dmSettings.taSiteSettings;
    bool ok = true;
    try {
        site.close();
        site.setExclusive(true);
        site.open();
        if (!site.first())
            site.append();
        else
            site.edit();
        site.setField("BACKUP_DIR", dbf::Value::text(folder));
        site.post();
    } catch (const dbf::DbfError &) {
        ok = false;
    }
    if (site.isOpen() && site.state() != dbf::CursorState::Browse) site.cancel();
    site.close();
    site.setExclusive(false);
    if (!ok)
        ui_.inform(MessageKind::Error, "Cannot open site settings in exclusive mode - process aborted.  Please ensure "
                                       "no other users are running TARLO");
    return ok;
}

bool Backup::bbOKClick() {
    stayOpen_ = false;
    if (folder.empty()) return false;
    ctx_.folders.UserBackupFolder = folder + "/";
    if (!storeFolder()) {
        ctx_.folders.UserBackupFolder.clear();
        stayOpen_ = true;
        return false;
    }
    const bool evidence = includeEvidence && evidenceVisible();
    bool ok = false;
    {
        ui::ProgressScope progress(ui_.progress(), {.caption = evidence ? "Manual backup (Including evidence)"
                                                                        : "Manual backup (Excluding evidence)",
                                                    .status = "Manual backup starting - please wait"});
        ok = core::CreateRestorePointOfType(
            ctx_, ui_, evidence ? "BCK_EVIDENCE" : "BCK_MANUAL",
            evidence ? core::TTarloBackupType::BCK_EVIDENCE : core::TTarloBackupType::BCK_FULL, &archive_, options_);
    }
    ctx_.folders.UserBackupFolder.clear();
    if (ok) ui_.inform(MessageKind::Information, "The backup has successfully completed.");
    return ok;
}

}  // namespace tarlo::backup
