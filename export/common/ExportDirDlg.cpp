/*
 * Runs the folder choice without any window, showing its messages through UserInterface. A static
 * table, looked up by mode, supplies the texts and tells which settings field holds the default.
 * FormShow has to run first: it works out the default and puts it in the edit, which browsing may
 * replace. bbOKClick then checks the edit, makes it the chosen folder and, if the user agrees,
 * stores it as the new default.
 */
#include "export/common/ExportDirDlg.h"

#include <stdexcept>

#include "core/GlobalVariables.h"
#include "core/catalogue/TableFields.h"
#include "settings/SiteFolders.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmSettings.h"
#include "core/settings/SettingsTables.h"
#include "core/ui/UserInterface.h"

namespace tarlo::exports {

namespace {

using ui::Button;
using ui::MessageKind;
namespace Site = fields::SiteSettings;

// The views point at string literals, so they stay valid for the whole run.
struct Kind {
    std::string_view mode;
    std::string_view caption;
    std::string_view kindText;
    bool laDefault;  // LA_EXP_DIR rather than EXP_DIR
    // The warning on opening: before + folder + after.
    std::string_view warningBefore;
    std::string_view warningAfter;
};

constexpr std::string_view kDefaultDirectory = "The default directory '";

// The quotes around the folder name are split over the two warning parts: a missing /x/out reads
// "The default directory '/x/out' for export of", and so on. A new row has to keep both quotes.
constexpr Kind kKinds[] = {
    {kExportLea, "Select directory for export of TARLO data for analysis", "TARLO data for analysis by LA", true,
     kDefaultDirectory,
     "' for export of TARLO data for return to your LA cannot be found - please select an "
     "appropriate directory, or click 'Cancel' to exit"},
    {kTransferPupilExport, "Select directory for export of TARLO data for transfer",
     "TARLO data for transfer to another school", false, kDefaultDirectory,
     "' for export of TARLO data for transfer to another school cannot be found - please select an appropriate "
     "directory, or click 'Cancel' to exit"},
    {kExportAM7, "Select directory for export of TARLO data to AM7 XML file",
     "TARLO data as an Assessment Manager 7 XML results file", false, kDefaultDirectory,
     "'  for export of TARLO data for transer to SIMS Assessment Manager via XML results file cannot be found - "
     "please select an appropriate directory, or click 'Cancel' to exit"},
    {kExportEoksAM7, "Select directory for export of EoKS results to AM7 XML file",
     "End of Key Stage results as an Assessment Manager 7 XML results file", false, kDefaultDirectory,
     "' for export of End of Key Stage data for transer to SIMS Assessment Manager 7 via XML results file cannot "
     "be found - please select an appropriate directory, or click 'Cancel' to exit"},
    {kExportEoksCtf, "Select directory for export of EoKS results to CTF",
     "End of Key Stage results as a Common Transfer File", false, kDefaultDirectory,
     "' for export of End of Key Stage data for transer to your school MIS via Common Transfer File cannot be "
     "found - please select an appropriate directory, or click 'Cancel' to exit"},
    {kExportAnon, "Select directory for export of anonymised TARLO data for analysis",
     "anonymised TARLO data for analysis", false, kDefaultDirectory,
     "' for export of anonymised TARLO data for analysis cannot be found - please select an appropriate "
     "directory, or click 'Cancel' to exit"},
    {kExportVorn, "Select directory for export of anonymised TARLO data for transfer to Vorn Module of TARLO",
     "anonymised TARLO data for transfer to Vorn Module of TARLO", true, kDefaultDirectory,
     "' for export of anonymised TARLO data for transfer to the Vorn Module of TARLO cannot be found - please "
     "select an appropriate directory, or click 'Cancel' to exit"},
};

// Returns a reference into the static table, so callers may hold on to it.
const Kind &kindOf(std::string_view mode) {
    for (const Kind &k : kKinds)
        if (k.mode == mode) return k;
    throw std::invalid_argument("The export folder dialog has no kind " + std::string(mode));
}

}  // namespace

// The settings, folders and user interface are kept by reference and must outlive this object.
// Filling kindText_ looks the mode up, so an unknown kind throws here and the later lookups of
// mode_ find their row.
ExportDirDlg::ExportDirDlg(core::TdmSettings &dmSettings, core::DataFolders &folders, ui::UserInterface &ui,
                           std::string_view mode, std::string missingFolder)
    : dmSettings_(dmSettings), folders_(folders), ui_(ui), mode_(mode), missing_(std::move(missingFolder)),
      kindText_(kindOf(mode).kindText) {}

std::string ExportDirDlg::caption() const { return std::string(kindOf(mode_).caption); }

std::string_view ExportDirDlg::defaultField() const {
    return kindOf(mode_).laDefault ? Site::LA_EXP_DIR.name : Site::EXP_DIR.name;
}

// Works out the default afresh on each showing. With EXP_DIR empty and an Outbox of /d/Outbox, an
// ExportAnon dialog starts with /d/Outbox in both default_ and edit_; with EXP_DIR set to /e it
// starts with /e, whether or not that folder exists.
void ExportDirDlg::FormShow() {
    const Kind &kind = kindOf(mode_);
    const std::string stored = settings::readSiteFolder(dmSettings_, defaultField());
    default_ = kind.laDefault   ? core::laExportFolderOf(folders_, stored)
               : stored.empty() ? folders_.OutboxFolder
                                : stored;
    ui_.inform(MessageKind::Warning, std::string(kind.warningBefore) + missing_ + std::string(kind.warningAfter),
               kExportDirHelpContext);
    edit_ = default_;
    // Drops the choice of an earlier showing, so chosenFolder() is empty until an OK passes the
    // checks.
    chosen_.clear();
}

void ExportDirDlg::btBrowseClick() {
    ui::FolderChoice choice;
    choice.title = "Please select the directory to which you wish to export " + kindText_;
    choice.folder = settings::isFolder(edit_) ? edit_ : folders_.AppDirectory;
    choice.allowNewFolders = true;
    // The result goes into the edit unchecked; bbOKClick does the checking.
    edit_ = ui_.chooseFolder(choice);
}

// An empty edit and a folder that does not exist each get their own message and return false
// before chosen_ is touched.
bool ExportDirDlg::bbOKClick() {
    if (edit_.empty()) {
        ui_.inform(MessageKind::Information,
                   "Please specify the directory to which you wish to export " + kindText_ +
                       ", or click Cancel to cancel this export",
                   kExportDirHelpContext);
        return false;
    }
    if (!settings::isFolder(edit_)) {
        ui_.inform(MessageKind::Information,
                   "The directory to which you have selected to export " + kindText_ +
                       " does not exist; please enter a valid directory or click the Browse button to select or "
                       "create a directory, or click Cancel to cancel this export",
                   kExportDirHelpContext);
        return false;
    }
    // Set before the save question, because the choice holds for this export whatever the answer.
    // The question depends on a plain text comparison: with a default of /d/out, picking /e/out
    // asks, keeping /d/out does not, and /d/out/ counts as different.
    chosen_ = edit_;
    // A path longer than the settings field can hold is used, but not offered as the default.
    if (edit_ != default_ && edit_.size() <= static_cast<std::size_t>(Site::EXP_DIR.width) &&
        ui_.ask(MessageKind::Confirmation,
                "Do you wish to save this directory as your default directory for future exports of " + kindText_ + "?",
                Button::Yes | Button::No, Button::None, kExportDirHelpContext) == Button::Yes) {
        // The settings come first: if saving throws, the folders in memory keep their old value.
        settings::saveSiteFolder(dmSettings_, defaultField(), edit_);
        // The exporters read the default from memory; the next export starts from the new one.
        if (kindOf(mode_).laDefault)
            folders_.LaExportFolder = edit_;
        else
            folders_.ExportFolder = edit_;
    }
    return true;
}

}  // namespace tarlo::exports
