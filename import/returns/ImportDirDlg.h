#pragma once
// `TfmImportDirDlg` without its controls: asks for the folder a file is imported from and can
// save it as the default. Three modes: "SimsData" (the SIMS .net pupil export), "ImpSchl" (data
// returns from schools) and "ImportVorn" (data returns from LAs); the two return modes share the
// default IMP_DIR, the SIMS mode has SIMSIMPDIR.
//
// One object lives for the whole program run, so that each mode's folder is kept between imports.

#include <string>
#include <string_view>

namespace tarlo::core {
class TdmSettings;
struct DataFolders;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::returns {

inline constexpr std::string_view kSimsDataMode = "SimsData";
inline constexpr std::string_view kSchoolReturnMode = "ImpSchl";
inline constexpr std::string_view kLaReturnMode = "ImportVorn";

// Each mode's import folder, kept while the program runs.
struct ImportFolders {
    std::string SimsImportFolder;
    std::string SchoolReturnImportFolder;
    std::string LaReturnImportFolder;
};

class ImportDirDlg {
public:
    // The site settings hold each mode's default folder; a saved default of a return mode becomes
    // the data folders' ImportFolder, and browsing starts in their InboxFolder.
    ImportDirDlg(core::TdmSettings &settingsTables, core::DataFolders &dataFolders, ui::UserInterface &ui);

    // Set by the caller before each showing.
    std::string ImportDirMode;
    std::string SimsExportFileName;  // "SimsData": the file the folder must hold
    int helpContext = 0;             // the help topic of the action that imports

    const ImportFolders &folders() const { return folders_; }

    // The caption by mode; another mode gives the design caption.
    std::string caption() const;
    // The mode's help topic; 0 for another mode.
    int helpTopic() const;
    // The default, the caption and the edit; a saved default that is gone is warned about.
    void FormShow();
    const std::string &defaultFolder() const { return default_; }
    // edImportDir: typed, or chosen by browsing.
    const std::string &folder() const { return edit_; }
    void setTypedFolder(const std::string &folder) { edit_ = folder; }
    void btBrowseClick();
    // True when the dialog closes with OK: the mode's import folder is set.
    bool bbOKClick();

private:
    bool knownMode() const;
    std::string_view defaultField() const;

    core::TdmSettings &settingsTables_;
    core::DataFolders &dataFolders_;
    ui::UserInterface &ui_;
    ImportFolders folders_;
    std::string default_;
    std::string edit_;
};

}  // namespace tarlo::imports::returns
