#pragma once
// `TfmExportDirDlg` without its controls: shown by an exporter whose folder does not exist. It
// names the missing folder, proposes the kind's default, lets the user browse for another and
// can save the choice as the default of that kind.
//
// Each kind reads and saves one default: LA_EXP_DIR for the LA and Vorn exports, EXP_DIR for the
// others (the Outbox data folder when it is empty); the save question compares with that default.

#include <string>
#include <string_view>

namespace tarlo::core {
class TdmSettings;
struct DataFolders;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::exports {

inline constexpr int kExportDirHelpContext = 4160;

// The export kinds, as the exporters name them.
inline constexpr std::string_view kExportLea = "ExportLea";
inline constexpr std::string_view kExportAnon = "ExportAnon";
inline constexpr std::string_view kExportVorn = "ExportVorn";
inline constexpr std::string_view kExportAM7 = "ExportAM7";
inline constexpr std::string_view kExportEoksAM7 = "ExportEoksAM7";
inline constexpr std::string_view kExportEoksCtf = "ExportEoksCtf";
inline constexpr std::string_view kTransferPupilExport = "TransferPupilExport";

class ExportDirDlg {
public:
    // `mode` is the export kind; `missingFolder` the exporter's folder that was not found. The
    // kind's default is read from and saved into the site settings, and a saved default becomes
    // the export folder of `folders`. Throws std::invalid_argument for a kind it does not know.
    ExportDirDlg(core::TdmSettings &dmSettings, core::DataFolders &folders, ui::UserInterface &ui,
                 std::string_view mode, std::string missingFolder);

    const std::string &mode() const { return mode_; }
    std::string caption() const;
    const std::string &kindText() const { return kindText_; }
    // The SiteSettings field the kind's default is read from and saved into.
    std::string_view defaultField() const;
    const std::string &defaultFolder() const { return default_; }

    // On show: the default folder, the kind's warning, the edit.
    void FormShow();
    // edExportDir: changed only by browsing.
    const std::string &folder() const { return edit_; }
    void setTypedFolder(const std::string &folder) { edit_ = folder; }
    void btBrowseClick();
    // True when the dialog closes with OK; chosenFolder() then holds the folder.
    bool bbOKClick();
    const std::string &chosenFolder() const { return chosen_; }

private:
    core::TdmSettings &dmSettings_;
    core::DataFolders &folders_;
    ui::UserInterface &ui_;
    std::string mode_;
    std::string missing_;
    std::string kindText_;
    std::string default_;
    std::string edit_;
    std::string chosen_;
};

// What an exporter does when its folder is missing: shows the dialog through `run` (which shows
// the window and returns true for OK). The chosen folder, or empty text when the user cancelled.
template <class Run>
std::string chooseExportFolder(core::TdmSettings &dmSettings, core::DataFolders &folders, ui::UserInterface &ui,
                               std::string_view mode, const std::string &missingFolder, Run &&run) {
    ExportDirDlg dlg(dmSettings, folders, ui, mode, missingFolder);
    dlg.FormShow();
    return run(dlg) ? dlg.chosenFolder() : std::string();
}

}  // namespace tarlo::exports
