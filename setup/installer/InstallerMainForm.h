#pragma once
// The logic of the installer's wizard window `TfmInstallerMainForm`: its fourteen pages, which of
// them are shown, when Next is enabled, the choices and their log entries, the folders page with
// its checks, the setup summary, the document and upgrade links, and closing. The Qt window binds
// its controls to this class and renders what it says; tests drive it without a display.

#include <optional>
#include <string>
#include <vector>

#include "setup/installer/InstallerState.h"
#include "setup/installer/InstallerTables.h"

namespace tarlo::core {
class DesktopOpener;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::setup {

enum class Module { None, School, La, Vorn };
enum class SystemType { None, Main, Classroom, Guest };
enum class MisType { None, Sims, Xml, Manual };

// What the pages collect (the controls' values).
struct InstallerChoices {
    std::string code;          // edLaNum
    std::string customerName;  // lblLaName
    Module module = Module::None;
    std::string schoolNumber;  // edSchoolNum
    std::string schoolName, schoolType;
    SystemType systemType = SystemType::None;
    MisType mis = MisType::None;
    std::string systemYear;   // cbSystemYear
    std::string lowHistYear;  // cbLowHistYear
    bool infoRead = false, licenceAccepted = false, launchTarlo = false;

    bool laNumber() const { return !code.empty() && code[0] >= '0' && code[0] <= '9'; }
};

// What the wizard window does besides showing the logic's state.
class InstallerView {
public:
    virtual ~InstallerView() = default;
    // The page, texts or enabled states changed.
    virtual void refresh() = 0;
    virtual void setStatus(const std::string &text) = 0;
    virtual void setBar(int position) = 0;
    // Lets pending window events run (the install page repaints).
    virtual void processEvents() = 0;
    virtual void closeWindow() = 0;
    // Prints the licence with this job title; false when the print dialog was cancelled.
    virtual bool printLicence(const std::string &jobTitle) = 0;
    // Starts the installed main program; false when it could not be started.
    virtual bool startProgram(const std::string &program, const std::string &folder) = 0;
};

// Runs the installation on the install page; the roll-back after a failure.
class InstallationSteps {
public:
    virtual ~InstallationSteps() = default;
    virtual bool PerformInstallation() = 0;
    virtual void RollBackInstallation() = 0;
};

class InstallerMainForm {
public:
    enum Page {
        tsFirst,
        tsInfo,
        tsLaNum,
        tsType,
        tsSchl,
        tsSys,
        tsMis,
        tsYear,
        tsHist,
        tsDirs,
        tsLic,
        tsConfirm,
        tsInstall,
        tsDone,
        PageCount
    };
    enum class FolderRow { App, Data };

    InstallerMainForm(InstallerState &state, const InstallerEnvironment &env, const InstallerTables &tables,
                      ui::UserInterface &ui, core::DesktopOpener &desktop, InstallerView &view);
    void setInstallationSteps(InstallationSteps *steps) { steps_ = steps; }

    void FormCreate();

    // ---- what the window shows
    Page page() const { return page_; }
    static std::string headingOf(Page p);
    static std::string introductionOf(Page p);
    bool pageShown(Page p) const;
    bool backVisible() const { return page_ != tsFirst; }
    bool backEnabled() const { return backEnabled_; }
    bool nextEnabled() const { return nextEnabled_; }
    bool cancelEnabled() const { return cancelEnabled_; }
    const std::string &nextCaption() const { return nextCaption_; }
    bool upgradeVisible() const { return !env_.upgradeUrl.empty(); }
    bool classroomVisible() const { return choices_.module != Module::La && choices_.module != Module::Vorn; }
    std::string newInstallDescription() const;
    std::string laModuleCaption() const;
    const std::string &yearPageText() const { return yearPageText_; }
    const std::string &yearNote() const { return yearNote_; }
    bool yearNoteVisible() const { return yearNoteVisible_; }
    const std::string &launchCaption() const { return launchCaption_; }
    std::vector<std::string> systemYears() const { return {"2026", "2025"}; }
    const std::vector<std::string> &historicYears() const { return historicYears_; }
    const InstallerChoices &choices() const { return choices_; }
    const InstallerState &state() const { return state_; }
    // Page 11: heading and text, the hidden lines left out.
    std::vector<std::pair<std::string, std::string>> ShowSetupSummary() const;
    // The folders page: the row being edited and its editor's text.
    std::optional<FolderRow> editing() const { return editing_; }
    std::string editorText() const { return editorText_; }
    std::string folderButtonCaption(FolderRow row) const { return editing_ == row ? "Save" : "Change"; }
    bool folderButtonEnabled(FolderRow row) const { return !editing_ || *editing_ == row; }
    // The two information documents: their file names and where they are opened from.
    static const char *preInstallDocument() { return "TARLO pre-installation information.pdf"; }
    static const char *postInstallDocument() { return "TARLO post-installation information.pdf"; }

    // ---- handlers
    void btNextClick();
    void btBackClick();
    void btCancelClick();
    // The window's close box and every other close: true when the window may close.
    bool FormCloseQuery();
    void btNewInstallClick();
    void btUpgradeClick();
    void DocumentButtonClick(bool postInstallation);
    void chkInfoClick(bool checked);
    void edLaNumChange(const std::string &text);
    void edSchoolNumChange(const std::string &text);
    void InstallTypeRadiobuttonClick(Module module);
    void SystemTypeRadiobuttonClick(SystemType type);
    void MisTypeRadiobuttonClick(MisType mis);
    void cbSystemYearChange(const std::string &year);
    void cbLowHistYearChange(const std::string &year);
    void chkLicenceClick(bool checked);
    void btLicencePrintClick();
    void chkLaunchTarloClick(bool checked) { choices_.launchTarlo = checked; }
    void btAppDirClick(bool byButton = true);
    void btDataDirClick(bool byButton = true);
    void setEditorText(const std::string &text) { editorText_ = text; }
    // The folder dialog's choice put into the open editor.
    void browseChosen(const std::string &folder);

    // ---- the folders page's checks
    bool ValidateAppDirectory(bool byButton);
    bool ValidateDataDirectory(bool byButton);
    bool ValidateDirectories();
    // True once the logic has decided that the window closes (no question asked then).
    bool closeApproved() const { return closing_; }

private:
    void showPage(Page p);
    void PageControl1Change();
    void applyModuleDefaults();
    void FillHistoricYearList();
    void refreshYearNote();
    void setParents(const std::string &parent);
    void openEditor(FolderRow row, bool logIt);
    void folderSaved(FolderRow row);
    std::string normalisedFolder(const std::string &typed) const;
    std::string moduleName() const;
    void openDocument(const std::string &document);

    InstallerState &state_;
    const InstallerEnvironment &env_;
    const InstallerTables &tables_;
    ui::UserInterface &ui_;
    core::DesktopOpener &desktop_;
    InstallerView &view_;
    InstallationSteps *steps_ = nullptr;
    InstallerChoices choices_;

    Page page_ = tsFirst;
    bool backEnabled_ = false, nextEnabled_ = false, cancelEnabled_ = true;
    std::string nextCaption_ = "Next >";
    std::string yearPageText_, yearNote_, launchCaption_;
    bool yearNoteVisible_ = false;
    std::vector<std::string> historicYears_;
    std::optional<FolderRow> editing_;
    std::string editorText_;
    std::string appParentBeforeEdit_;
    bool closing_ = false;
};

// `IsDirectoryEmpty`: only a folder with no entry at all is empty; one that cannot be read is
// not (and neither is a missing one, which the checks never ask about).
bool IsDirectoryEmpty(const std::string &folder);

}  // namespace tarlo::setup
