#pragma once
// `TfmBackup` without its controls: a manual backup of all data, with or without the evidence
// files, into a folder the user chooses and the site settings remember.

#include <functional>
#include <string>
#include <string_view>

#include "core/archive/RestorePoint.h"

namespace tarlo::core {
class TdmSettings;
struct DataFolders;
struct InstallationFlags;
struct YearGlobals;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::backup {

inline constexpr int kBackupHelpContext = 4250;
inline constexpr const char *kBackupBrowsePrompt =
    "Please select the directory to which you wish to back up TARLO files; if you wish to create a new folder for "
    "your backup, please click the 'Make New Folder' button";

// What the backup reads and sets: the title's year, the kind of installation, the site settings
// that remember the folder, the folder the restore point goes to, and how a restore point of a
// BackupTypes code is made (core::CreateRestorePointOfType over the program's tables).
struct BackupParts {
    const core::YearGlobals &years;
    const core::InstallationFlags &installation;
    core::TdmSettings &settingsTables;
    core::DataFolders &folders;
    std::function<bool(std::string_view backupTypeCode, core::TTarloBackupType scope, std::string *archivePath,
                       const core::RestorePointOptions &options)>
        createRestorePoint;
};

// The folder the last manual backup went to (SiteSettings.BACKUP_DIR); empty before the first.
std::string lastBackupFolder(core::TdmSettings &settingsTables);

class Backup {
public:
    Backup(BackupParts parts, ui::UserInterface &ui, core::RestorePointOptions options = {});

    std::string caption() const;   // "Back up " + ProductYearTitle + " database files"
    bool evidenceVisible() const;  // not on an LA module
    bool okEnabled() const { return !folder.empty(); }

    // The folder box (edBackupDir) and the evidence box (cbBackupEvidence).
    std::string folder;
    bool includeEvidence = false;

    // The folder box from SiteSettings.BACKUP_DIR, else the data tree's Backups folder.
    void FormShow();
    void btBrowseClick();
    // True when the backup was made and the dialog closes with OK; false closes it with Cancel,
    // except when the folder is not there (and was not made on the user's word) or the settings
    // cannot be changed now: then it stays open (`stayOpen`) with the folder box as it was.
    bool bbOKClick();
    bool stayOpen() const { return stayOpen_; }
    const std::string &archive() const { return archive_; }

private:
    bool folderReady();
    // Opens the site settings exclusively (the test that nobody else changes them) and, with
    // `write`, remembers the folder in them; false after the message when they cannot be opened.
    bool storeFolder(bool write);

    BackupParts parts_;
    ui::UserInterface &ui_;
    core::RestorePointOptions options_;
    bool stayOpen_ = false;
    std::string archive_;
};

}  // namespace tarlo::backup
