#pragma once
// `TfmImpExpGuestData` without its controls: a MAIN installation exports its data as an encrypted
// guest data file; a CLASSROOM or GUEST installation imports one over its own data.

#include <functional>
#include <string>
#include <vector>

#include "backup/RestoreParts.h"
#include "core/archive/ReplaceLiveFiles.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::backup {

enum class GuestDataMode { Import, Export };

inline constexpr int kGuestImportHelpContext = 4155;
inline constexpr int kGuestExportHelpContext = 4215;
inline constexpr const char *kGuestFolderTitle = "Select directory for TARLO guest data files";

class ImpExpGuestData {
public:
    // `homeFolder` is the folder the dialog starts in (the user's home).
    ImpExpGuestData(RestoreParts parts, ui::UserInterface &ui, GuestDataMode mode, std::string homeFolder,
                    std::function<void()> configureMainMenus = {}, core::ReplaceOptions options = {});

    GuestDataMode mode() const { return mode_; }
    std::string caption() const;  // "Copy " + ProductYearTitle + " data files"
    std::string folderLabel() const;
    int helpContext() const;

    void FormCreate();
    void FormShow();

    // The folder box (edCopyDir).
    const std::string &folderBox() const { return folderBox_; }
    void setFolderBox(std::string folder) { folderBox_ = std::move(folder); }
    // The file list's folder and the names it shows.
    const std::string &listFolder() const { return listFolder_; }
    static std::string listPattern() { return "*GUEST_DATA*"; }
    std::vector<std::string> listedFiles() const;

    const std::string &directoryLabel() const { return directoryLabel_; }
    const std::string &fileNameLabel() const { return fileNameLabel_; }
    const std::string &dateLabel() const { return dateLabel_; }
    bool okEnabled() const { return okEnabled_; }

    void btBrowseClick();
    void FileListBox1Click(const std::string &fileName);  // empty: nothing selected
    // True when the dialog closes with OK.
    bool bbOKClick();
    const std::string &exportedArchive() const { return archive_; }

private:
    void ClearGuestFileSelection();
    bool importFile();
    bool exportFile();

    RestoreParts parts_;
    ui::UserInterface &ui_;
    GuestDataMode mode_;
    std::string home_;
    std::function<void()> configureMainMenus_;
    core::ReplaceOptions options_;
    std::string folderBox_;
    std::string listFolder_;
    std::string selected_;
    std::string directoryLabel_, fileNameLabel_, dateLabel_;
    bool okEnabled_ = false;
    std::string archive_;
};

}  // namespace tarlo::backup
