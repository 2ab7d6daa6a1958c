/*
 * Runs a manual backup: it proposes a folder, checks or creates it, has a restore point made there
 * and remembers the folder in the site settings. FormShow fills the choices, btBrowseClick changes
 * the folder, and bbOKClick does the work through folderReady and storeFolder. The settings are
 * opened twice, first only to test that they can be had exclusively, then to write the folder
 * after a successful backup.
 */
#include "backup/Backup.h"

#include <filesystem>
#include <system_error>

#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmSettings.h"
#include "core/ui/BrowseForFolder.h"
#include "core/ui/UserInterface.h"

namespace tarlo::backup {

namespace fs = std::filesystem;
using ui::Button;
using ui::MessageKind;

Backup::Backup(BackupParts parts, ui::UserInterface &ui, core::RestorePointOptions options)
    : parts_(std::move(parts)), ui_(ui), options_(std::move(options)) {}

std::string lastBackupFolder(core::TdmSettings &settingsTables) {
    core::OpenedTable site(settingsTables.taSiteSettings);
    // A settings table without a record gives an empty text, the same as no earlier backup.
    return site->first() ? core::trimmedText(*site, fields::SiteSettings::BACKUP_DIR.name) : std::string();
}

std::string Backup::caption() const { return "Back up " + parts_.years.productYearTitle() + " database files"; }

bool Backup::evidenceVisible() const { return !parts_.installation.LaModule; }

void Backup::FormShow() {
    folder = lastBackupFolder(parts_.settingsTables);
    // Before the first backup the box offers the data tree's own Backups folder.
    std::error_code ec;
    if (folder.empty() && !parts_.folders.BackupsFolder.empty() && fs::is_directory(parts_.folders.BackupsFolder, ec))
        folder = parts_.folders.BackupsFolder;
    if (!evidenceVisible()) includeEvidence = false;
}

void Backup::btBrowseClick() {
    const std::string chosen = ui::BrowseForFolderDlg(ui_, kBackupBrowsePrompt, folder, true);
    // An empty answer means nothing was chosen and leaves the folder as it was.
    if (!chosen.empty()) folder = chosen;
}

bool Backup::folderReady() {
    std::error_code ec;
    // With an error code a missing path does not throw; it falls through to the question below.
    const fs::file_status status = fs::status(folder, ec);
    if (fs::is_directory(status)) return true;
    if (fs::exists(status)) {
        ui_.inform(MessageKind::Error, "The backup location " + folder + " is a file, not a folder.\r\r"
                                       "Please select a folder to which to back up TARLO files.");
        return false;
    }
    if (ui_.ask(MessageKind::Confirmation,
                "The folder " + folder + " does not exist.\r\rDo you wish to create it and back up TARLO files to it?",
                Button::Yes | Button::No, Button::No, kBackupHelpContext) != Button::Yes)
        return false;
    // create_directories also gives false when there was nothing left to create, so only a folder
    // that is still missing counts as failure.
    if (!fs::create_directories(folder, ec) && !fs::is_directory(folder)) {
        ui_.inform(MessageKind::Error, "The folder " + folder + " cannot be created.\r\r"
                                       "Please select another folder to which to back up TARLO files.");
        return false;
    }
    return true;
}

// The table is closed first because exclusive use has to be set before it is opened. On success
// and on a DbfError alike, it ends closed and back in shared mode.
bool Backup::storeFolder(bool write) {
    core::TableComponent &site = parts_.settingsTables.taSiteSettings;
    bool ok = true;
    try {
        site.close();
        site.setExclusive(true);
        site.open();
        if (write) {
            // The settings are one record: an empty table gets its first, otherwise the existing
            // one is changed.
            if (!site.first())
                site.append();
            else
                site.edit();
            core::CursorRecord(site).set(fields::SiteSettings::BACKUP_DIR, folder);
            site.post();
        }
    } catch (const dbf::DbfError &) {
        ok = false;
    }
    // An error between edit or append and post leaves a record half changed; it is dropped before
    // the table closes.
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
    // A folder that is not there, or settings nobody may change now, leave the window open for
    // another choice; the folder becomes the default only once a backup has gone into it.
    if (!folderReady() || !storeFolder(false)) {
        stayOpen_ = true;
        return false;
    }
    // Set only while the restore point is being made and cleared again below, whether or not it
    // succeeded.
    parts_.folders.UserBackupFolder = folder + "/";
    const bool evidence = includeEvidence && evidenceVisible();
    bool ok = false;
    {
        ui::ProgressScope progress(ui_.progress(), {.caption = evidence ? "Manual backup (Including evidence)"
                                                                        : "Manual backup (Excluding evidence)",
                                                    .status = "Manual backup starting - please wait"});
        ok = parts_.createRestorePoint(
            evidence ? "BCK_EVIDENCE" : "BCK_MANUAL",
            evidence ? core::TTarloBackupType::BCK_EVIDENCE : core::TTarloBackupType::BCK_FULL, &archive_, options_);
    }
    parts_.folders.UserBackupFolder.clear();
    // stayOpen_ is still false here, so a failed backup closes the window, and the folder is not
    // remembered.
    if (!ok) return false;
    // The result is ignored on purpose of the return value: the backup exists by now, so failing
    // to remember the folder brings storeFolder's message but still counts as success.
    storeFolder(true);
    // The user is told where the backup is, so that it can be found, copied away or restored.
    ui_.inform(MessageKind::Information, "The backup has successfully completed.\r\rThe backup file " +
                                             fs::path(archive_).filename().string() + " was written to the folder " +
                                             fs::path(archive_).parent_path().string() + ".");
    return true;
}

}  // namespace tarlo::backup
