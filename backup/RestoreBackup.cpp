/*
 * Lets a user pick a backup file and puts its data over the live data. FormCreate must run first
 * and succeed, since it builds the categories on which the filter, the name patterns and the
 * restore kind rest. Changes of type, filter or folder end in refreshForFilter, which rebuilds the
 * folder and patterns that listedFiles reads once a folder is known. Picking a file fills the
 * labels. btnRestoreClick then works out the kind afresh, asks for consent, checks the archive and
 * calls replaceLiveFiles.
 */
#include "backup/RestoreBackup.h"

#include <algorithm>
#include <filesystem>

#include "core/GlobalVariables.h"
#include "core/archive/Archiver.h"
#include "core/ui/BrowseForFolder.h"
#include "core/ui/UserInterface.h"

namespace tarlo::backup {

namespace fs = std::filesystem;
using core::TTarloBackupType;
using ui::Button;
using ui::MessageKind;

namespace {

const char *const kContinueQuestion = "Are you sure you wish to continue with this restore?";

// What a restore of each kind overwrites; nothing for a kind the dialog cannot restore.
const char *kindText(TTarloBackupType kind) {
    // Guest data and any other kind reach the default, and btnRestoreClick takes the null as a
    // refusal.
    switch (kind) {
    case TTarloBackupType::BCK_PUPILDATA: return "All pupil data and associated audit history.";
    case TTarloBackupType::BCK_FULL:
        return "All pupil data, excluding evidence, associated audit history, user accounts and system settings.";
    case TTarloBackupType::BCK_EVIDENCE:
        return "All pupil data, including evidence, associated audit history, user accounts and system settings.";
    default: return nullptr;
    }
}

}  // namespace

RestoreBackup::RestoreBackup(RestoreParts parts, ui::UserInterface &ui, std::function<void()> configureMainMenus,
                             core::ReplaceOptions options)
    : parts_(std::move(parts)), ui_(ui), configureMainMenus_(std::move(configureMainMenus)),
      options_(std::move(options)) {}

bool RestoreBackup::FormCreate() {
    manual_ = false;
    std::error_code ec;
    if (fs::is_directory(parts_.folders.BackupsFolder + "/", ec)) listFolder_ = parts_.folders.BackupsFolder + "/";
    ClearBackupSelection();
    const core::BackupTypeGlobals &b = parts_.backupTypes;
    const std::size_t n = b.BackupTypeTags.size();
    // The tables are parallel, so index i must exist in each. When a size differs, the loop below
    // does not run, which keeps it from indexing past an end. Empty tables pass and leave just the
    // "All" filter item.
    const bool consistent = b.BackupTypeFileNames.size() == n && b.BackupTypeDetails.size() == n &&
                            b.BackupTypeLabels.size() == n && b.BackupTypeKinds.size() == n &&
                            b.BackupTypeForSchool.size() == n && b.BackupTypeForLa.size() == n &&
                            b.BackupTypeForSystem.size() == n;
    bool named = true;
    categories_.clear();
    for (std::size_t i = 0; consistent && i < n; ++i) {
        if (!(parts_.installation.LaModule ? b.BackupTypeForLa[i] : b.BackupTypeForSchool[i])) continue;
        // An empty name part is treated as corruption because it would be found in any file name,
        // and its pattern "**.zip" would list each zip.
        named = named && !b.BackupTypeFileNames[i].empty();
        categories_.push_back({b.BackupTypeLabels[i], b.BackupTypeFileNames[i], b.BackupTypeDetails[i],
                               b.BackupTypeKinds[i], b.BackupTypeForSystem[i]});
    }
    if (!consistent || !named) {
        ui_.inform(MessageKind::Error,
                   "It appears that your TARLO installation is corrupt, it is not possible to restore from backups "
                   "through the \"Restore\" functionality.\r\rYou should be able to restore from a backup manually, "
                   "please contact your support for advice.\r\rTARLO will now shutdown.");
        return false;
    }
    return true;
}

void RestoreBackup::FormShow() {
    // A user backup is most likely where the last one was written.
    if (folderBox_.empty() && parts_.lastBackupFolder) {
        folderBox_ = parts_.lastBackupFolder();
        if (!folderBox_.empty() && folderBox_.back() != '/') folderBox_ += "/";
    }
    RefreshBackupFileList();
    ApplyBackupTypeChoice();
}

std::vector<std::string> RestoreBackup::filterItems() const {
    // Item 0 stands for all categories, so category i is item i + 1 here and in filter_.
    std::vector<std::string> items{manual_ ? "All user backup categories" : "All system backup categories"};
    for (const auto &c : categories_) items.push_back(c.label);
    return items;
}

bool RestoreBackup::categoryOfType(int i) const {
    // With manual_ false the system categories qualify, with manual_ true the others. The at()
    // throws for an index outside the list.
    return categories_.at(static_cast<std::size_t>(i)).system != manual_;
}

bool RestoreBackup::filterItemEnabled(int item) const { return item == 0 || categoryOfType(item - 1); }

std::vector<std::string> RestoreBackup::listedFiles() const {
    std::vector<std::string> out;
    if (listFolder_.empty()) return out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(listFolder_, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        // One match suffices, so a name that fits two patterns is listed once.
        if (std::any_of(listPatterns_.begin(), listPatterns_.end(),
                        [&](const std::string &p) { return core::matchesMask(name, p); }))
            out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Leaves directoryLabel_ alone, because RefreshBackupFileList sets that label and then calls this.
void RestoreBackup::ClearBackupSelection() {
    selected_.clear();
    fileNameLabel_.clear();
    dateLabel_.clear();
    descriptionLabel_.clear();
    restoreEnabled_ = false;
}

void RestoreBackup::RefreshBackupFileList() {
    restoreEnabled_ = false;
    const std::string folder = manual_ ? folderBox_ : parts_.folders.DataDirectory + "/Backups" + "/";
    directoryLabel_ = folder;
    listPatterns_.clear();
    std::error_code ec;
    // The folder is checked at each refresh; when it is missing, listFolder_ and the patterns are
    // left empty so that nothing is listed.
    if (!fs::is_directory(folder, ec)) {
        listFolder_.clear();
        ui_.inform(MessageKind::Error, "The backup directory: " + folder +
                                           " does not exist please select another directory or contact your "
                                           "support provider");
    } else {
        listFolder_ = folder;
        // With filter_ 0, each category of the current type adds a pattern; with filter_ 2, only
        // categories_[1] does. The second case does not check the type, relying on
        // rgBackupFilterClick to refuse disabled items and on rgBackupTypeClick to reset the
        // filter.
        for (int i = 0; i < static_cast<int>(categories_.size()); ++i)
            if ((filter_ == 0 && categoryOfType(i)) || filter_ == i + 1)
                listPatterns_.push_back("*" + categories_[static_cast<std::size_t>(i)].namePart + "*.zip");
    }
    ClearBackupSelection();
}

void RestoreBackup::refreshForFilter() {
    if (manual_) {
        directoryLabel_ = folderBox_;
        // A manual restore with no folder yet shows a prompt instead of the missing-directory
        // error. This path leaves the list fields as they are, so callers that change the type or
        // filter empty them first.
        if (folderBox_.empty()) {
            directoryLabel_ = kNoDirectorySelected;
            return;
        }
    }
    RefreshBackupFileList();
}

void RestoreBackup::ApplyBackupTypeChoice() {
    ClearBackupSelection();
    listFolder_.clear();
    listPatterns_.clear();
    refreshForFilter();
}

void RestoreBackup::rgBackupTypeClick(bool manual) {
    manual_ = manual;
    // A category item enabled for one type is disabled for the other, so the filter must go back
    // to 0.
    filter_ = 0;
    ApplyBackupTypeChoice();
}

void RestoreBackup::rgBackupFilterClick(int item) {
    // The range is tested first because filterItemEnabled would throw on an item past the last
    // category.
    if (item < 0 || item > static_cast<int>(categories_.size()) || !filterItemEnabled(item)) return;
    filter_ = item;
    ClearBackupSelection();
    listFolder_.clear();
    listPatterns_.clear();
    refreshForFilter();
}

void RestoreBackup::btBrowseClick() {
    const std::string chosen =
        ui::BrowseForFolderDlg(ui_, "Please select the location of the backup file", folderBox_, true);
    if (chosen.empty()) return;
    folderBox_ = chosen;
    if (folderBox_.back() != '/') folderBox_ += "/";
    // In system mode this lists the system folder again; the chosen folder waits in folderBox_
    // until the type changes to manual.
    refreshForFilter();
}

void RestoreBackup::FileListBox1SelectItem(const std::string &fileName) {
    ClearBackupSelection();
    if (fileName.empty()) return;
    selected_ = fileName;
    fileNameLabel_ = fileName;
    dateLabel_ = core::restorePointDate(fileName).value_or("Invalid date - this may be an invalid backup file");
    // Name parts are sought in the file's name only, never in its folder.
    const BackupCategory *match = nullptr;
    // The loop does not stop at a hit, so the last matching category wins: with name parts "A" and
    // then "AB", the name "xABx" takes the second. btnRestoreClick repeats this rule, and the two
    // must agree or the kind restored would differ from the one described.
    for (const auto &c : categories_)
        if (fileName.find(c.namePart) != std::string::npos) match = &c;
    if (!match) {
        descriptionLabel_ = "Unknown backup type - this may be an invalid backup file";
        return;
    }
    descriptionLabel_ = match->detail;
    restoreEnabled_ = true;
}

bool RestoreBackup::btnRestoreClick() {
    if (selected_.empty() || listFolder_.empty()) return false;
    const std::string file = selected_;
    const std::string path = listFolder_ + file;
    // Any answer but Yes ends the restore, here and at the questions below.
    if (ui_.ask(MessageKind::Information,
                "You are about to restore TARLO data files from a backup.\r\rPlease ensure that there are no other "
                "TARLO users logged in.\r\r" +
                    std::string(kContinueQuestion),
                Button::Yes | Button::No) != Button::Yes)
        return false;

    const BackupCategory *match = nullptr;
    for (const auto &c : categories_)
        if (file.find(c.namePart) != std::string::npos) match = &c;
    // Null covers both a name that fits no category and a kind the dialog does not restore. Past
    // the check below, match is therefore not null.
    const char *overwrites = match ? kindText(match->kind) : nullptr;
    if (!overwrites) {
        ui_.inform(MessageKind::Error,
                   "The backup type of this file cannot be determined.\r\rPlease select an alternative restore file.");
        return false;
    }
    if (ui_.ask(MessageKind::Information,
                "Restoring data from " + file + ".\r\rThe restore you have selected is a \"" + match->detail +
                    "\" which will over-write the following data in TARLO: \r\r" + overwrites +
                    "\r\rPlease ensure you fully understand the implications of and intend all the consequences of "
                    "rolling your TARLO databases back to a restore point before proceeding.\r\rWhen you roll your "
                    "TARLO databases back to a restore point, for example to their state immediately before an "
                    "import of data or the generation of expected outcome levels, you will restore your database to "
                    "the state at that moment in time.  All changes made to TARLO data since the restore point was "
                    "created will be permanently lost.\r\r" +
                    kContinueQuestion,
                Button::Yes | Button::No) != Button::Yes)
        return false;

    {
        // An archive that cannot be opened stops the restore before replaceLiveFiles is called.
        // The block also ends the reader before that call is given the same path.
        core::ZipReader reader;
        std::string error;
        if (!reader.open(path, error)) {
            parts_.flags.ZipFailureFlag = true;
            ui_.inform(MessageKind::Error, "Error processing: " + file + "\r\r" + error);
            return false;
        }
        const std::string comment = reader.comment();
        if (comment != core::backupComment(parts_.installation)) {
            // The corrupt mark is refused outright, with no question; another unexpected comment
            // is left to the user to decide.
            if (comment == core::kCorruptArchiveComment) {
                ui_.inform(MessageKind::Error, "This archive file has been marked corrupted by TARLO backup "
                                               "utilities.\r\rTARLO will not allow this file to be used for "
                                               "restoring data.");
                return false;
            }
            if (ui_.ask(MessageKind::Warning,
                        "This archive file may NOT have created by TARLO backup utilities .\r\rIf you restore this "
                        "backup you may cause damage to your TARLO installation.\r\r" +
                            std::string(kContinueQuestion),
                        Button::Yes | Button::No) != Button::Yes)
                return false;
        }
    }

    core::ReplaceRequest request;
    request.archivePath = path;
    request.kind = match->kind;
    request.verifyCaption = "Verifying " + file;
    request.verifyStatus = "Please wait while archive is verified ...";
    request.extractCaption = "Restoring from " + file;
    request.extractStatus = "Please wait while the backup is restored ...";
    request.failurePrefix = "Error processing: ";
    const core::ReplaceOutcome outcome = parts_.replaceLiveFiles(request, options_);
    if (outcome == core::ReplaceOutcome::Replaced)
        ui_.inform(MessageKind::Information, "The backup has been successfully restored. ");
    else if (outcome == core::ReplaceOutcome::Failed)
        ui_.inform(MessageKind::Error, "A problem has occurred while restoring from backup, please ensure that no "
                                       "other users are logged on to TALRO, and retry. ");
    // Menus are set up again after a failure as well as a success; only Refused skips this, and it
    // gets no message here.
    if (outcome != core::ReplaceOutcome::Refused && configureMainMenus_) configureMainMenus_();
    // The refresh also clears the selection, so another restore needs a new pick.
    refreshForFilter();
    return outcome == core::ReplaceOutcome::Replaced;
}

}  // namespace tarlo::backup
