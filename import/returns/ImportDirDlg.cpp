/*
 * Takes an import folder from a saved default, from typing or from browsing, and checks it before
 * it is accepted. The caller sets the mode first, since the texts, the settings field of the
 * default and the folder that OK fills follow from it. FormShow then loads the default into the
 * edit, and bbOKClick checks whatever the edit holds by that time. The folders accepted for each
 * mode outlive a showing, while the default and the edit are reset by every FormShow.
 */
#include "import/returns/ImportDirDlg.h"

#include <filesystem>

#include "core/GlobalVariables.h"
#include "core/catalogue/TableFields.h"
#include "settings/SiteFolders.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::returns {

namespace {

using ui::Button;
using ui::MessageKind;
namespace Site = fields::SiteSettings;

}  // namespace

ImportDirDlg::ImportDirDlg(core::TdmSettings &settingsTables, core::DataFolders &dataFolders, ui::UserInterface &ui)
    : settingsTables_(settingsTables), dataFolders_(dataFolders), ui_(ui) {}

// FormShow offers no default and gives no warning in any other mode, and the help topic is then 0.
bool ImportDirDlg::knownMode() const {
    return ImportDirMode == kSimsDataMode || ImportDirMode == kSchoolReturnMode || ImportDirMode == kLaReturnMode;
}

std::string_view ImportDirDlg::defaultField() const {
    return ImportDirMode == kSimsDataMode ? Site::SIMSIMPDIR.name : Site::IMP_DIR.name;
}

std::string ImportDirDlg::caption() const {
    if (ImportDirMode == kSimsDataMode) return "Select directory for import of SIMS .net XML export file";
    if (ImportDirMode == kSchoolReturnMode)
        return "Select directory for import of TARLO data files returned by schools";
    if (ImportDirMode == kLaReturnMode) return "Select directory for import of TARLO data files submitted by LAs";
    return "Select directory for import of historic and comparative P Level data";
}

int ImportDirDlg::helpTopic() const { return knownMode() ? helpContext : 0; }

void ImportDirDlg::FormShow() {
    default_.clear();
    edit_.clear();
    if (!knownMode()) return;
    default_ = settings::readSiteFolder(settingsTables_, defaultField());
    if (default_.empty()) return;
    // Only a default that still exists fills the edit. One that is gone stays in default_ while
    // the edit is left empty, so another folder chosen instead differs from it in bbOKClick and
    // can be saved in its place.
    if (settings::isFolder(default_)) {
        edit_ = default_;
        return;
    }
    std::string text;
    if (ImportDirMode == kSimsDataMode)
        text = "The previously saved directory " + default_ +
               " cannot be found - please select the directory from which you wish to import the SIMS .net XML "
               "export file";
    else if (ImportDirMode == kSchoolReturnMode)
        text = "The default import directory " + default_ +
               " cannot be found - please select the directory containing your TARLO data files returned by schools";
    else
        text = "The default import directory " + default_ +
               " cannot be found - please select the directory containing TARLO data files submitted by LAs";
    ui_.inform(MessageKind::Warning, text, helpTopic());
}

void ImportDirDlg::btBrowseClick() {
    ui::FolderChoice choice;
    choice.title = caption();
    // Browsing starts at the folder already in the edit, so a second browse goes on from the first
    // choice; the inbox folder serves only while the edit is empty.
    choice.folder = edit_.empty() ? dataFolders_.InboxFolder : edit_;
    choice.allowNewFolders = false;
    choice.showPathInStatusArea = true;
    const std::string chosen = ui_.chooseFolder(choice);
    // An empty answer means that nothing was chosen, and the edit keeps what it had.
    if (chosen.empty()) return;
    // A path that is not a folder is replaced by the one above it: "/in/export.xml" becomes "/in".
    edit_ = settings::isFolder(chosen) ? chosen : std::filesystem::path(chosen).parent_path().string();
}

// The checks run from an empty edit to a missing folder to a missing export file, and each refusal
// returns false, so the dialog stays open with the edit as it was. No folder is stored until they
// have all passed.
bool ImportDirDlg::bbOKClick() {
    if (edit_.empty()) {
        std::string text;
        if (ImportDirMode == kSimsDataMode)
            text = "Please specify the directory where the file " + SimsExportFileName +
                   "containing pupil data exported from SIMS .net can be found for import, or click Cancel to "
                   "cancel this import";
        else if (ImportDirMode == kSchoolReturnMode)
            text = "Please specify the directory from which you wish to import TARLO data files returned by schools";
        else
            text = "Please specify the directory from which you wish to import TARLO data files submitted by LAs";
        ui_.inform(MessageKind::Information, text, helpTopic());
        return false;
    }
    if (!settings::isFolder(edit_)) {
        // A typed folder that is not there is refused here, not taken as the import folder.
        ui_.inform(MessageKind::Information,
                   "The directory '" + edit_ +
                       "' does not exist; please enter a valid directory or click the Browse button to select one, "
                       "or click Cancel to cancel this import",
                   helpTopic());
        return false;
    }
    if (ImportDirMode == kSimsDataMode) {
        // The error code form does not throw: a path that cannot be examined counts as a missing
        // file and gets the message below.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(edit_) / SimsExportFileName, ec)) {
            ui_.inform(MessageKind::Error,
                       "The file '" + SimsExportFileName + "' cannot be found in the directory '" + edit_ +
                           "'.  Please check the location to which you saved your SIMS.net export file, and select "
                           "that directory as the directory to import from",
                       helpTopic());
            return false;
        }
        folders_.SimsImportFolder = edit_;
    } else if (ImportDirMode == kSchoolReturnMode) {
        folders_.SchoolReturnImportFolder = edit_;
    } else if (ImportDirMode == kLaReturnMode) {
        folders_.LaReturnImportFolder = edit_;
    }
    // A path longer than the settings field can hold is used, but not offered as the default.
    if (edit_ != default_ && edit_.size() <= static_cast<std::size_t>(Site::IMP_DIR.width)) {
        const std::string what = ImportDirMode == kSchoolReturnMode ? "TARLO data files returned by schools"
                                 : ImportDirMode == kSimsDataMode   ? "SIMS .net XML export files"
                                                                    : "TARLO data files submitted by LAs";
        // The answer settles only the default. After a No the folder is still used for this
        // import, because the mode's folder was set above and the method goes on to return true.
        if (ui_.ask(MessageKind::Confirmation,
                    "Do you wish to save this directory as your default directory for future imports of " + what + "?",
                    Button::Yes | Button::No, Button::None, helpTopic()) == Button::Yes) {
            settings::saveSiteFolder(settingsTables_, defaultField(), edit_);
            // The SIMS folder has a settings field of its own, so saving it must not move the
            // folder that the return imports share.
            if (ImportDirMode != kSimsDataMode) dataFolders_.ImportFolder = edit_;
        }
    }
    return true;
}

}  // namespace tarlo::imports::returns
