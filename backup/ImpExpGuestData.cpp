/*
 * Copies guest data in either direction, with one class whose mode decides what the steps do.
 * FormCreate picks the starting folder, and FormShow must follow it because an export takes its
 * suggested folder from there. An import needs a file picked from the list, which bbOKClick checks
 * and hands to replaceLiveFiles. An export needs just a folder, which bbOKClick passes to
 * createRestorePoint through the shared folders. Labels and the OK state are kept as fields for a
 * view to read after each event.
 */
#include "backup/ImpExpGuestData.h"

#include <algorithm>
#include <filesystem>

#include "core/GlobalVariables.h"
#include "core/archive/Archiver.h"
#include "core/ui/BrowseForFolder.h"
#include "core/ui/UserInterface.h"

namespace tarlo::backup {

namespace fs = std::filesystem;
using ui::Button;
using ui::MessageKind;

namespace {

// File names are appended directly to the result: "/a" becomes "/a/", while "/a/" is unchanged. An
// empty folder stays empty, since adding a slash would turn it into the root.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

ImpExpGuestData::ImpExpGuestData(RestoreParts parts, ui::UserInterface &ui, GuestDataMode mode, std::string homeFolder,
                                 std::function<void()> configureMainMenus, core::ReplaceOptions options)
    : parts_(std::move(parts)), ui_(ui), mode_(mode), home_(withSlash(std::move(homeFolder))),
      configureMainMenus_(std::move(configureMainMenus)), options_(std::move(options)) {}

std::string ImpExpGuestData::caption() const { return "Copy " + parts_.years.productYearTitle() + " data files"; }

std::string ImpExpGuestData::folderLabel() const {
    return mode_ == GuestDataMode::Import ? "Select guest data file from:" : "Create guest data file in:";
}

int ImpExpGuestData::helpContext() const {
    return mode_ == GuestDataMode::Import ? kGuestImportHelpContext : kGuestExportHelpContext;
}

void ImpExpGuestData::FormCreate() {
    // With an error code, is_directory answers false for a folder that is gone instead of
    // throwing, so an export falls back to the home folder.
    std::error_code ec;
    if (mode_ == GuestDataMode::Import)
        listFolder_ = home_;
    else
        listFolder_ = !parts_.folders.ExportFolder.empty() && fs::is_directory(parts_.folders.ExportFolder, ec)
                          ? withSlash(parts_.folders.ExportFolder)
                          : home_;
    directoryLabel_ = listFolder_;
}

void ImpExpGuestData::FormShow() {
    // An import has nothing to act on until a file is picked, whereas an export can run at once
    // with the suggested folder.
    if (mode_ == GuestDataMode::Import) {
        ClearGuestFileSelection();
        okEnabled_ = false;
    } else {
        folderBox_ = listFolder_;
        okEnabled_ = true;
    }
}

void ImpExpGuestData::ClearGuestFileSelection() {
    okEnabled_ = false;
    selected_.clear();
    directoryLabel_ = mode_ == GuestDataMode::Import ? listFolder_ : std::string();
    fileNameLabel_.clear();
    dateLabel_.clear();
}

std::vector<std::string> ImpExpGuestData::listedFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    // If the folder cannot be opened, the iterator starts at its end and the list is empty.
    for (const auto &e : fs::directory_iterator(listFolder_, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && core::matchesMask(name, listPattern())) out.push_back(name);
    }
    // Directory order is unspecified, so the names are sorted.
    std::sort(out.begin(), out.end());
    return out;
}

void ImpExpGuestData::btBrowseClick() {
    if (mode_ == GuestDataMode::Import) {
        // The selection goes before the folder window opens, so a cancelled browse also leaves OK
        // disabled until a file is picked again.
        ClearGuestFileSelection();
        const std::string chosen =
            ui::BrowseForFolderDlg(ui_, "Please select the location of the guest data file", listFolder_, true);
        if (chosen.empty()) return;
        folderBox_ = chosen;
        listFolder_ = withSlash(chosen);
        directoryLabel_ = listFolder_;
        return;
    }
    ui::FolderChoice choice;
    choice.title = kGuestFolderTitle;
    choice.folder = folderBox_;
    choice.showPathInStatusArea = true;
    const std::string chosen = ui_.chooseFolder(choice);
    if (chosen.empty()) return;
    // The box keeps the folder as chosen, and exportFile adds the slash when it uses it.
    folderBox_ = chosen;
    listFolder_ = withSlash(chosen);
    directoryLabel_ = listFolder_;
    okEnabled_ = true;
}

void ImpExpGuestData::FileListBox1Click(const std::string &fileName) {
    if (fileName.empty()) {
        ClearGuestFileSelection();
        return;
    }
    selected_ = fileName;
    okEnabled_ = true;
    directoryLabel_ = listFolder_;
    fileNameLabel_ = fileName;
    // A name without a readable date only changes this label; OK stays enabled.
    dateLabel_ =
        core::restorePointDate(fileName).value_or("Invalid date - this may be an invalid TARLO guest data file");
}

bool ImpExpGuestData::bbOKClick() { return mode_ == GuestDataMode::Import ? importFile() : exportFile(); }

bool ImpExpGuestData::importFile() {
    if (selected_.empty()) return false;
    const std::string path = listFolder_ + selected_;
    {
        // The reader lives only in this block, so it is gone before replaceLiveFiles is given the
        // same path.
        core::ZipReader reader;
        std::string error;
        if (!reader.open(path, error)) {
            parts_.flags.ZipFailureFlag = true;
            ui_.inform(MessageKind::Error, "Error processing file: " + path + "\r\r" + error);
            return false;
        }
        // A matching comment skips the question; with any other, nothing but a Yes goes on.
        if (reader.comment() != core::backupComment(parts_.installation) &&
            ui_.ask(MessageKind::Warning,
                    "This archive file was NOT created by TARLO backup utilities .\r\rIf you restore this backup you "
                    "may cause damage to your TARLO installation.\r\rAre you sure you wish to continue with this "
                    "restore?",
                    Button::Yes | Button::No) != Button::Yes)
            return false;
    }
    core::ReplaceRequest request;
    request.archivePath = path;
    request.password = parts_.archivePassword;
    request.kind = core::TTarloBackupType::BCK_GUEST_DATA;
    request.verifyCaption = "Verifying " + path;
    request.verifyStatus = "Please wait while archive is verified ...";
    request.extractCaption = "Installing data from " + selected_;
    request.extractStatus = "Please wait while data is imported ...";
    request.description = "the import of TARLO data files from " + selected_;
    const core::ReplaceOutcome outcome = parts_.replaceLiveFiles(request, options_);
    // Failed gets a message here; another outcome short of Replaced returns false without one.
    if (outcome != core::ReplaceOutcome::Replaced) {
        if (outcome == core::ReplaceOutcome::Failed)
            ui_.inform(MessageKind::Error, "A problem has occurred while importing TARLO data, please ensure that no "
                                           "other users are logged on to TALRO, and retry. ");
        return false;
    }
    ui_.inform(MessageKind::Information, "The TARLO data file: " + path + " has been successfully imported. ");
    if (configureMainMenus_) configureMainMenus_();
    return true;
}

bool ImpExpGuestData::exportFile() {
    if (folderBox_.empty()) return false;
    // The createRestorePoint call takes no folder, so the choice travels in the shared
    // UserBackupFolder. It is cleared once the call returns, whether or not that succeeded, so
    // that later restore points do not find it set.
    parts_.folders.UserBackupFolder = withSlash(folderBox_);
    bool ok = false;
    {
        // The progress scope is destroyed with this block, before the success message is shown.
        ui::ProgressScope progress(ui_.progress(),
                                   {.caption = "Exporting data for transfer to CLASSROOM or GUEST installation",
                                    .status = "Backup starting - please wait",
                                    .barVisible = true});
        ok = parts_.createRestorePoint(core::kGuestDataName, core::TTarloBackupType::BCK_GUEST_DATA, &archive_,
                                       options_.restorePoint);
    }
    parts_.folders.UserBackupFolder.clear();
    if (ok)
        ui_.inform(MessageKind::Information,
                   "TARLO data for transfer to a CLASSROOM or GUEST installation has been successfully exported to "
                   "the file:\r\r" +
                       archive_);
    return ok;
}

}  // namespace tarlo::backup
