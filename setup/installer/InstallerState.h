#pragma once
// The installer's shared state, its install log, where it runs and the two ends of a run: the
// start-up checks and what the end of the run saves and shows. No Qt.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::setup {

// Where the installer runs: the payload folder, the package it came from and the desktop's
// folders. Tests point every folder into a scratch tree and replace the checks that touch the
// system.
struct InstallerEnvironment {
    std::string installerFolder;  // the folder of the payload (the current folder), without trailing "/"
    std::string setupPackage;     // the package's path (TARLO_SETUP_PACKAGE); empty when started directly
    std::string home;
    bool root = false;               // running as the administrator (root)
    std::string applicationsFolder;  // where menu entries go: /usr/local/share/applications, else $XDG_DATA_HOME's
    std::string directoriesFolder;   // the group's .directory file: desktop-directories beside it
    std::string menusFolder;         // the group's merged menu: .../menus/applications-merged
    std::string desktopFolder;       // the user's desktop folder
    std::string downloadUrl;         // where the information documents are published; empty: the shipped PDFs
    std::string upgradeUrl;          // the upgrade guidance page; empty: "Upgrade" is hidden
    std::uint16_t versionMajor = 0, versionMinor = 0;  // the installer's own version
    // Whether a folder may be written to (access(W_OK)); tests deny one.
    std::function<bool(const std::string &)> canWrite;
    // Moves a file or folder to the desktop's trash; false when it cannot.
    std::function<bool(const std::string &)> moveToTrash;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

    // From the process: the current folder, TARLO_SETUP_PACKAGE, HOME, XDG_DATA_HOME,
    // XDG_CONFIG_HOME and the desktop folder of user-dirs.dirs.
    static InstallerEnvironment fromProcess();
    // The package's file name ("Tarlo2020Setup.run" when started without one).
    std::string packageName() const;
};

// `InstallerState`: the values every step of a run reads and sets. Folders carry "/" where the
// original carried backslashes.
struct InstallerState {
    std::vector<std::string> InstallLog;
    std::string LogStamp;         // "dd-mm-yyyy hh-mm-ss"
    std::string InstallerFolder;  // with a trailing "/"
    std::string LogFolder;        // with a trailing "/"
    std::string InstallYear;
    std::string ModuleName;
    std::string AppParent, DataParent;            // as entered, no trailing "/"
    std::string AppParentSlash, DataParentSlash;  // with it
    bool AppFolderChecked = false, DataFolderChecked = false;
    bool FatalError = false, FolderError = false, WarningRaised = false, CancelConfirmed = false;
    bool InstallationComplete = false, ShortcutsCreated = false, RollBackIncomplete = false;
    bool UnpackFileFailed = false;
    std::vector<std::string> LaNumbers;
    int ProgressStep = 0;
    int SchemeNumber = 0;
    std::string ProgramGroupFolder;
    std::string setupName;      // the package's name where the texts name "Tarlo2020Setup.exe"
    std::string setupLocation;  // the package's folder

    void AddLogEntry(const std::string &text);
    void addLine(const std::string &text) { InstallLog.push_back(text); }
    std::string logFileName() const { return "TarloInstallLog " + LogStamp + ".txt"; }
};

// The default parent of both folders: $HOME/MervaneSystems/TARLO, /srv/MervaneSystems/TARLO as root.
std::string defaultParent(const InstallerEnvironment &env);

// The canonical form of a path: absolute, symbolic links resolved as far as the path exists, the
// rest appended. It stands where the original used the UNC form: logged, measured, written.
std::string canonicalForm(const std::string &path);

// The input files the payload must hold, in the order they are checked.
const std::vector<std::string> &installerInputFiles();

// `RunInstaller` steps 1 to 4: resets the state, writes the log's opening lines, checks the
// payload folder's length and the input files. False after the fatal box.
bool StartInstaller(InstallerState &state, const InstallerEnvironment &env, ui::UserInterface &ui);

// What the end of a run does (step 7).
enum class RunEnd { ExitDialog, LogInProgramFolder, Nothing };
RunEnd runEndOf(const InstallerState &state);

// Saves the log for that end (LF lines, UTF-8): beside the package, or in the home folder when
// that is not writable; or in the new TARLOApp folder. The path written, empty when nothing was.
std::string SaveInstallLog(InstallerState &state, const InstallerEnvironment &env, RunEnd end);

// `TfmInstallerExitDialog`: the variant, its caption and message.
struct ExitDialogText {
    enum class Icon { Information, Warning, Error };
    Icon icon = Icon::Error;
    std::string caption;
    std::string message;
};
ExitDialogText exitDialogText(const InstallerState &state, const std::string &logPath);

}  // namespace tarlo::setup
