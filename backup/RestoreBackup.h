#pragma once
// `TfmRestorebackup` without its controls: the restore points of the Backups folder (system) or
// of a folder the user chooses (manual), filtered by category, what a chosen one would
// overwrite, and the restore itself through ReplaceLiveFiles.

#include <functional>
#include <string>
#include <vector>

#include "backup/RestoreParts.h"
#include "core/archive/ReplaceLiveFiles.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::backup {

struct BackupCategory {
    std::string label;     // the filter item's caption
    std::string namePart;  // what the category's file names hold
    std::string detail;
    core::TTarloBackupType kind = core::TTarloBackupType::BCK_FULL;
    bool system = false;
};

inline constexpr const char *kNoDirectorySelected =
    "No directory selected, please click on the \"Browse\" button to select.";
inline constexpr const char *kSystemBackupsHint =
    "System backups are made when pupil data is modified by an import or automatic calculation process.";

// The restore action's help page, which the window shows too.
inline constexpr int kRestoreHelpContext = 4810;

class RestoreBackup {
public:
    RestoreBackup(RestoreParts parts, ui::UserInterface &ui, std::function<void()> configureMainMenus = {},
                  core::ReplaceOptions options = {});

    static std::string caption() { return "Restore from backup"; }

    // Builds the categories; false, after the message that the installation is corrupt, when
    // they cannot be built: the program must then end.
    bool FormCreate();
    void FormShow();

    const std::vector<BackupCategory> &categories() const { return categories_; }
    // rgBackupFilter: item 0 "All ...", then one per category.
    std::vector<std::string> filterItems() const;
    bool filterItemEnabled(int item) const;

    bool manual() const { return manual_; }
    int filter() const { return filter_; }
    const std::string &folderBox() const { return folderBox_; }

    // The file list: its folder (empty: it shows nothing) and its name patterns.
    const std::string &listFolder() const { return listFolder_; }
    const std::vector<std::string> &listPatterns() const { return listPatterns_; }
    // The ".zip" files the list shows, by name.
    std::vector<std::string> listedFiles() const;

    // The selection group.
    const std::string &directoryLabel() const { return directoryLabel_; }
    const std::string &fileNameLabel() const { return fileNameLabel_; }
    const std::string &dateLabel() const { return dateLabel_; }
    const std::string &descriptionLabel() const { return descriptionLabel_; }
    bool restoreEnabled() const { return restoreEnabled_; }

    void rgBackupTypeClick(bool manual);
    void rgBackupFilterClick(int item);
    void btBrowseClick();
    void FileListBox1SelectItem(const std::string &fileName);  // empty: nothing selected
    // True when the data were restored.
    bool btnRestoreClick();

private:
    void RefreshBackupFileList();
    void ApplyBackupTypeChoice();
    void ClearBackupSelection();
    void refreshForFilter();
    bool categoryOfType(int i) const;

    RestoreParts parts_;
    ui::UserInterface &ui_;
    std::function<void()> configureMainMenus_;
    core::ReplaceOptions options_;
    std::vector<BackupCategory> categories_;
    bool manual_ = false;
    int filter_ = 0;
    std::string folderBox_;
    std::string listFolder_;
    std::vector<std::string> listPatterns_;
    std::string selected_;
    std::string directoryLabel_, fileNameLabel_, dateLabel_, descriptionLabel_;
    bool restoreEnabled_ = false;
};

}  // namespace tarlo::backup
