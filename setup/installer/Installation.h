#pragma once
// The install page's work: both archives unpacked (their entries checked before anything is
// written), the installation list Til.dbf, the version gate, the seven configuration writers,
// the menu and desktop entries, and the roll-back of a failed installation. No Qt.

#include <string>
#include <vector>

#include "setup/installer/InstallerMainForm.h"

namespace tarlo::core {
struct ZipEntry;
}

namespace tarlo::setup {

class Installation final : public InstallationSteps {
public:
    Installation(InstallerState &state, const InstallerEnvironment &env, const InstallerTables &tables,
                 const InstallerChoices &choices, ui::UserInterface &ui, InstallerView &view);

    // The table password of the installer's tables and of the new installation's.
    void setTablePassword(std::string password) { password_ = std::move(password); }

    bool PerformInstallation() override;
    void RollBackInstallation() override;

    // kind "App" or "Data".
    bool UnpackArchive(const std::string &kind, const std::string &archive, const std::string &parent);

    bool CreateIniFile();
    bool CreateSystemSettings();
    bool CreateSiteSettings();
    bool CreateLocalSettings();
    bool CopyScoringSchemeTable();
    bool CreateAuths();
    bool CreateSchools();

    bool CreateShortcuts();
    bool CreateProgramGroup(const std::string &name);
    // place "Group" or "Desktop"; program: the program's file name in TARLOApp.
    bool CreateShortcut(const std::string &place, const std::string &program, const std::string &name);

    // The menu group's name and its description in messages ("TARLO", "TARLO program group").
    std::string groupName() const;
    std::string groupDescription() const { return groupName() + " program group"; }

    // What this run wrote below the two new folders, in the order it wrote them.
    const std::vector<std::string> &madeFiles() const { return madeFiles_; }

private:
    bool checkEntries(const std::vector<core::ZipEntry> &entries, const std::string &top) const;
    bool invalidArchive(const std::string &archive);
    bool versionGate();
    bool recheckTargets();
    bool fatal(const std::vector<std::string> &entries, const std::string &box);
    std::string dataPath(const std::string &relative) const;
    void accessWarning(const std::string &first, const std::string &heading, const std::string &name);
    bool removeWhatWasMade(const std::string &folder);
    bool rollBackFolder(const std::string &folder, bool app);

    InstallerState &state_;
    const InstallerEnvironment &env_;
    const InstallerTables &tables_;
    const InstallerChoices &choices_;
    ui::UserInterface &ui_;
    InstallerView &view_;
    std::string password_;
    int bar_ = 0;
    std::vector<std::string> madeFiles_, madeFolders_;
};

// The contents of a menu entry (.desktop file) for a program of the installation.
std::string desktopEntryText(const std::string &name, const std::string &program, const std::string &folder,
                             const std::string &category);

}  // namespace tarlo::setup
