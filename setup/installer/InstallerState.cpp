/*
 * Prepares an installer run and reports how it ended. StartInstaller resets the shared state,
 * derives the default folders and log heading from the environment, and stops the run when a check
 * of the payload folder fails. Log lines gather in memory in InstallLog, and SaveInstallLog is
 * what puts them on disk. At the end runEndOf turns the state's flags into an outcome,
 * SaveInstallLog chooses the folder from that outcome and returns the path, and exitDialogText
 * words the closing message around that path, so they are used in that order.
 */
#include "setup/installer/InstallerState.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/dbf/os/File.h"
#include "core/ui/UserInterface.h"

namespace tarlo::setup {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset, so an empty HOME gives the fallback just as a
// missing one does.
std::string envOr(const char *name, const std::string &fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// An empty string becomes "/", and a string that already ends in a slash is left alone, so
// applying this twice adds nothing.
std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// The desktop folder of user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop"), else ~/Desktop.
std::string desktopFolderOf(const std::string &home, const std::string &configHome) {
    // When the file is missing the first getline fails, the loop body never runs and the fallback
    // below is returned.
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        // The key is 17 characters long. A line holding just the key also ends in a quote, the
        // opening one, and the size test rejects it; without that test the length computed below
        // would wrap round.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // With home "/home/user", the value "$HOME/Desktop" loses its first five characters and
        // becomes "/home/user/Desktop".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // A value that is empty or not absolute is passed over and the search goes on, so the
        // first usable line wins.
        if (!value.empty() && value.front() == '/') return value;
    }
    return home + "/Desktop";
}

// Local time, with hyphens between hours, minutes and seconds because the stamp is also part of
// the log's file name. Nineteen characters and the terminator fit the buffer.
std::string stampOf(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%d-%m-%Y %H-%M-%S", &tm);
    return buffer;
}

}  // namespace

// Fills the folders, the package path, the root flag and canWrite. The two URLs, the version
// numbers and moveToTrash keep their defaults, and calling an unset moveToTrash would throw, so a
// caller that needs it must set it first.
InstallerEnvironment InstallerEnvironment::fromProcess() {
    InstallerEnvironment env;
    std::error_code ec;
    // Given an error code, current_path returns an empty path on failure instead of throwing.
    env.installerFolder = fs::current_path(ec).string();
    env.setupPackage = envOr("TARLO_SETUP_PACKAGE", "");
    env.home = envOr("HOME", "/root");
    // The effective user id decides, so a run started through sudo counts as root.
    env.root = ::geteuid() == 0;
    const std::string dataHome = envOr("XDG_DATA_HOME", env.home + "/.local/share");
    const std::string configHome = envOr("XDG_CONFIG_HOME", env.home + "/.config");
    // Root's entries go into the system-wide folders, and the XDG variables play no part in them;
    // another user's entries stay in that user's own data and configuration folders.
    if (env.root) {
        env.applicationsFolder = "/usr/local/share/applications";
        env.directoriesFolder = "/usr/local/share/desktop-directories";
        env.menusFolder = "/etc/xdg/menus/applications-merged";
    } else {
        env.applicationsFolder = dataHome + "/applications";
        env.directoriesFolder = dataHome + "/desktop-directories";
        env.menusFolder = configHome + "/menus/applications-merged";
    }
    // Unlike the three menu folders, the desktop folder is looked up in the same way for root and
    // for other users.
    env.desktopFolder = desktopFolderOf(env.home, configHome);
    env.canWrite = [](const std::string &path) { return ::access(path.c_str(), W_OK) == 0; };
    return env;
}

std::string InstallerEnvironment::packageName() const {
    return setupPackage.empty() ? std::string("Tarlo2020Setup.run") : fs::path(setupPackage).filename().string();
}

// The entry is followed by an empty line, whereas addLine adds the text alone. Use addLine for
// lines that must stay together, such as the list of missing files.
void InstallerState::AddLogEntry(const std::string &text) {
    InstallLog.push_back(text);
    InstallLog.emplace_back();
}

std::string defaultParent(const InstallerEnvironment &env) {
    return (env.root ? std::string("/srv") : env.home) + "/MervaneSystems/TARLO";
}

// Does not throw for paths that cannot be resolved: each failing step falls back to a weaker form.
// The last resort, lexically_normal, works on the text alone and follows no links.
std::string canonicalForm(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // A failed absolute returns an empty path, so the path as given takes its place.
    if (ec) p = path;
    fs::path out = fs::weakly_canonical(p, ec);
    if (ec) out = p.lexically_normal();
    // Normalising "/opt/pkg/.." as text yields "/opt/", hence the trimming of slashes; the size
    // test keeps the root folder "/" from becoming empty.
    std::string s = out.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

const std::vector<std::string> &installerInputFiles() {
    static const std::vector<std::string> files = {"AllAuths.dbf", "AllSchools.dbf", "AllSystemSettings.dbf",
                                                   "TARLOApp.zip", "TARLOData.zip",  "TARLO licence agreement.html"};
    return files;
}

bool StartInstaller(InstallerState &state, const InstallerEnvironment &env, ui::UserInterface &ui) {
    state = InstallerState{};
    state.AppParent = state.DataParent = defaultParent(env);
    state.AppParentSlash = state.DataParentSlash = state.AppParent + "/";
    state.LogStamp = stampOf(env.now);
    state.setupName = env.packageName();
    // Started directly, the installer has no package path, and the parent of the payload folder
    // stands in for the package's folder.
    state.setupLocation = env.setupPackage.empty() ? canonicalForm(env.installerFolder + "/..")
                                                   : canonicalForm(fs::path(env.setupPackage).parent_path().string());

    for (const char *line : {"", ""}) state.addLine(line);
    state.addLine("TARLO " + state.InstallYear + " INSTALL LOG, " + state.LogStamp);
    state.addLine("");
    state.addLine("Setup file name: " + state.setupName);
    state.addLine("Setup file location: " + state.setupLocation);
    for (int i = 0; i < 3; ++i) state.addLine("");
    state.addLine("The following messages were generated during installation:");
    state.addLine("");
    state.addLine("");

    state.InstallerFolder = withSlash(env.installerFolder);
    // The trailing slash is counted: a folder of 103 bytes passes and one of 104 fails. Bytes are
    // measured, so an accented letter in UTF-8 takes more than one.
    if (state.InstallerFolder.size() > 104) {
        const std::string text = "The length of the path from which " + state.setupName +
                                 " is being run is too long; please move " + state.setupName +
                                 " to a location with a shorter path and run it from there";
        state.AddLogEntry("Fatal error: TARLO installer cannot run from current location");
        state.addLine(text);
        ui.inform(ui::MessageKind::Error, text);
        state.FatalError = true;
        return false;
    }

    // The names are collected before anything is reported, so the user sees the whole list at once
    // and not one file per attempt.
    std::vector<std::string> missing;
    for (const std::string &name : installerInputFiles())
        if (!dbf::os::resolveExisting(state.InstallerFolder + name)) missing.push_back(name);
    if (!missing.empty()) {
        state.AddLogEntry("Fatal error: TARLO installer files missing");
        state.AddLogEntry("The following files required by the TARLO installer files cannot be found:");
        // Texts for the user break lines with "\r", while the log takes one entry per line; this
        // is why the list is built twice.
        std::string box = "The following files required by the TARLO installer cannot be found:\r";
        for (const std::string &name : missing) {
            state.addLine("\t" + name);
            box += "\r     " + name;
        }
        state.addLine("");
        const std::string again = "Please run the TARLO setup executable, " + state.setupName + ", again.";
        state.addLine(again);
        ui.inform(ui::MessageKind::Error, box + "\r\r" + again);
        state.FatalError = true;
        return false;
    }
    return true;
}

// The order of the tests matters. A complete installation with a warning but no shortcuts must
// reach the dialog before the completion test can claim it; with shortcuts created, the same
// warning leads to LogInProgramFolder. A folder error counts here once the user has confirmed the
// cancellation.
RunEnd runEndOf(const InstallerState &s) {
    if (s.FatalError || (s.FolderError && s.CancelConfirmed) ||
        (s.WarningRaised && (!s.InstallationComplete || !s.ShortcutsCreated)))
        return RunEnd::ExitDialog;
    if (s.InstallationComplete) return RunEnd::LogInProgramFolder;
    return RunEnd::Nothing;
}

std::string SaveInstallLog(InstallerState &state, const InstallerEnvironment &env, RunEnd end) {
    if (end == RunEnd::Nothing) return {};
    std::string folder;
    if (end == RunEnd::ExitDialog) {
        folder = state.setupLocation;
        // canWrite is tested for being set before it is called, since calling an empty
        // std::function throws.
        if (folder.empty() || !env.canWrite || !env.canWrite(folder)) folder = env.home;
        state.LogFolder = withSlash(folder);
        folder = state.LogFolder;
    } else {
        // A file stream creates no folders, so TARLOApp must already exist; otherwise the open
        // fails and an empty path is returned.
        folder = state.AppParentSlash + "TARLOApp/";
    }
    const std::string path = folder + state.logFileName();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string &line : state.InstallLog) out << line << '\n';
    // Flushing first brings a write error, such as a full disk, into the stream's state while the
    // result can still report it.
    out.flush();
    return out ? path : std::string();
}

// The first matching case wins. An incomplete roll-back outranks a confirmed cancellation, because
// the user then has leftovers to remove, and the cancelled case is reached when nothing was left
// behind.
ExitDialogText exitDialogText(const InstallerState &s, const std::string &logPath) {
    ExitDialogText d;
    const std::string title = "TARLO " + s.InstallYear + " installer ";
    const std::string logSentence = std::string("A log file indicating why your TARLO ") +
                                    "installation could not be created and the actions required to allow " +
                                    "installation of TARLO has been prepared.";
    if (s.InstallationComplete) {
        d.icon = ExitDialogText::Icon::Information;
        d.caption = title + "information";
        d.message = "Whilst your TARLO installation has been successfully created, the TARLO installer was unable to "
                    "complete the creation of program group and desktop shortcuts.\r\rA log file indicating the "
                    "actions carried out by the installer and the additional tasks required to manually create "
                    "program group and desktop short-cuts has been prepared.\r\r";
    } else if (s.RollBackIncomplete) {
        d.icon = ExitDialogText::Icon::Warning;
        d.caption = title + "warning";
        d.message = "Creation of your TARLO installation could not be completed and additional tasks are required "
                    "to complete the roll-back of the failed installation.\r\rA log file indicating why your TARLO "
                    "installation could not be created and the actions required to allow installation of TARLO to "
                    "succeed has been prepared.\r\rThe log file also reports any actions required to complete the "
                    "removal of the failed installation.\r\r";
    } else if (s.CancelConfirmed) {
        d.icon = ExitDialogText::Icon::Error;
        d.caption = title + "cancelled";
        d.message = "Installation of TARLO was cancelled by the user following an error or warning message.\r\r" +
                    logSentence + "\r\r";
    } else {
        d.icon = ExitDialogText::Icon::Error;
        d.caption = title + "error";
        d.message = "Your TARLO installation could not be created due to an error encountered by the installer.\r\r" +
                    logSentence + "\r\r";
    }
    d.message += std::string("Please read this ") + "information carefully; if you are unable to resolve the issues " +
                 "reported yourself, please pass this document to your ICT technician " +
                 "or support provider to allow them to take the necessary actions.\r\r" +
                 "A copy of the log has been saved to the file: " + canonicalForm(logPath) + "\r\r" +
                 "Do you wish to print the installer log file, or do you wish to view " +
                 "the installer log file in your default text editor?";
    return d;
}

}  // namespace tarlo::setup
