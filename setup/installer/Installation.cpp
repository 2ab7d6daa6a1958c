/*
 * Unpacks two zip archives into folders chosen earlier, fills in the configuration tables, adds
 * menu and desktop entries, and can take the result away again. PerformInstallation runs the steps
 * in order; a step that fails sets state_.FatalError and returns false, which ends the run, while
 * trouble with shortcuts only raises a warning. The application archive comes first because the
 * install log of both archives is a table inside it. Later steps use values that earlier ones
 * leave in state_, such as the scheme number. Unpacking records the files and folders it creates,
 * and RollBackInstallation, a separate call, falls back on those lists when a folder cannot go to
 * the trash.
 */
#include "setup/installer/Installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/DataPaths.h"
#include "core/GlobalVariables.h"
#include "core/IniFile.h"
#include "core/archive/Archiver.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"

namespace tarlo::setup {

namespace fs = std::filesystem;
using ui::MessageKind;

namespace {

// This is message text only; the removal itself is done by RollBackInstallation.
const char *const kRemoved = "Your incomplete TARLO installation will now be removed.";

// Turns a display name into a file name of lower-case letters, digits and single hyphens: "TARLO
// 2020 HQ Module" gives "tarlo-2020-hq-module". Hyphens are never put at the start and are trimmed
// from the end; a name with nothing usable gives "tarlo".
std::string slugOf(const std::string &name) {
    std::string out;
    for (char c : name) {
        // isalnum and tolower are undefined for negative values, which a plain char can hold, so
        // the byte is made unsigned first.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            out += static_cast<char>(std::tolower(u));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? std::string("tarlo") : out;
}

// A value of a .desktop file: backslashes and line ends escaped.
std::string entryString(const std::string &s) {
    std::string out;
    // A raw line end would finish the entry and turn the rest of the value into a line of its own.
    // The backslash is doubled so that a reader can tell it from the start of an escape.
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// The program's path as one quoted argument of Exec=.
std::string execArgument(const std::string &path) {
    // Two layers of escaping apply, first the quoting of Exec and then that of any string value. A
    // path /opt/a$b becomes "/opt/a\$b" in the loop, and entryString then doubles the backslash to
    // give "/opt/a\\$b".
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // A percent sign starts a field code in Exec, so a literal one is written twice: 50%
        // becomes 50%%.
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return entryString(quoted + "\"");
}

// Quotes are left as they are, so the result suits the text between two tags, which is how
// CreateProgramGroup uses it, and not an attribute value.
std::string xmlText(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

mode_t currentUmask() {
    // umask can be read only by setting it, so it is set to 0 for a moment and put back at once.
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

bool writeText(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Output is buffered, so a full disk may show up only when the buffer is written. Flushing
    // before the test lets the returned value cover that too.
    out.flush();
    return bool(out);
}

// Opens a table for exclusive use. Callers construct it inside their try blocks, so an exception
// from opening is reported in the same way as one from writing.
struct OpenTable {
    dbf::Cursor cursor;
    OpenTable(const std::string &path, const std::string &password) {
        dbf::CursorOptions o;
        o.mode = dbf::OpenMode::Exclusive;
        o.password = password;
        o.naturalOrder = true;
        // If resolveExisting finds nothing, the path is tried as it was given.
        cursor.open(dbf::os::resolveExisting(path).value_or(path), o);
    }
};

}  // namespace

// The name and folder are escaped as entry strings and the program path is quoted for Exec, but
// category goes in as it stands. CreateShortcut passes one made with slugOf, which cannot contain
// a semicolon or a line end.
std::string desktopEntryText(const std::string &name, const std::string &program, const std::string &folder,
                             const std::string &category) {
    return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + entryString(name) +
           "\nExec=" + execArgument(folder + "/" + program) + "\nPath=" + entryString(folder) +
           "\nTerminal=false\nCategories=Education;" + category + ";\n";
}

// Everything but the password is kept by reference here, so the objects passed in must outlive the
// installation. The tables are opened with the default table password.
Installation::Installation(InstallerState &state, const InstallerEnvironment &env, const InstallerTables &tables,
                           const InstallerChoices &choices, ui::UserInterface &ui, InstallerView &view)
    : state_(state), env_(env), tables_(tables), choices_(choices), ui_(ui), view_(view),
      password_(core::kDefaultTablePassword) {}

// Logs each entry, shows the box and marks the run as failed. It returns false every time, so a
// step can report and stop in one statement with "return fatal(...)". Breaks in the box text are
// written as \r.
bool Installation::fatal(const std::vector<std::string> &entries, const std::string &box) {
    for (const std::string &e : entries) state_.AddLogEntry(e);
    ui_.inform(MessageKind::Error, box);
    state_.FatalError = true;
    return false;
}

// DataParentSlash brings its own separator, so relative must not start with one. With a parent of
// /srv/ and "Data/SET/SiteSettings.dbf" the result is /srv/TARLOData/Data/SET/SiteSettings.dbf.
std::string Installation::dataPath(const std::string &relative) const {
    return state_.DataParentSlash + "TARLOData/" + relative;
}

// ---- PerformInstallation -----------------------------------------------------------------------

bool Installation::recheckTargets() {
    // The folders were checked on the folders page; someone may have written into them since.
    for (const std::string &target : {state_.AppParentSlash + "TARLOApp", state_.DataParentSlash + "TARLOData"}) {
        std::error_code ec;
        // is_directory follows links, so a link to an empty folder has to be turned down by a test
        // of its own. A folder that does not exist fails here too, so both target folders must
        // have been created before the installation starts.
        if (fs::is_directory(target, ec) && !fs::is_symlink(target, ec) && IsDirectoryEmpty(target)) continue;
        const std::string text = "The folder " + target + " is no longer an empty folder.";
        return fatal({"FATAL ERROR: installation folder changed", text},
                     "Installation folder changed\r\r" + text + "\r\r" + kRemoved);
    }
    return true;
}

bool Installation::PerformInstallation() {
    view_.processEvents();
    view_.setStatus("Copying TARLO application files");
    // The two flags come first, so the disk is looked at only for folders that passed their
    // earlier check. An unset flag ends the run without a message, whereas recheckTargets reports
    // what it found.
    if (!state_.AppFolderChecked || !state_.DataFolderChecked || !recheckTargets())
        return state_.FatalError = true, false;
    if (!UnpackArchive("App", "TARLOApp.zip", state_.AppParent)) return false;
    // The version is read from the program just unpacked, so this cannot come earlier. A mismatch
    // stops the run before the database is unpacked.
    if (!versionGate()) return false;
    state_.AddLogEntry("TARLO application files successfully unpacked");
    view_.setStatus("Copying TARLO database files");
    if (!UnpackArchive("Data", "TARLOData.zip", state_.DataParent)) return false;
    state_.AddLogEntry("TARLO database files successfully unpacked");

    // Cleared first so that a repeated run does not add to the old numbers. A Vorn installation
    // gets one number for each member authority, the others just the chosen code; CreateSchools
    // later loads the schools of each number.
    state_.LaNumbers.clear();
    if (choices_.module == Module::Vorn) {
        for (const AuthorityRecord &a : tables_.authoritiesOf(choices_.code)) state_.LaNumbers.push_back(a.la);
    } else {
        state_.LaNumbers.push_back(choices_.code);
    }
    // Four configuration steps, the optional Auths step and one step per authority make at most
    // size + 5 advances, so dividing by size + 6 keeps the bar below 100 until the end. One
    // authority gives 100 / 7 = 14, and five advances reach 70. From 95 authorities on the step is
    // 0 and the bar stays still until it is set to 100.
    state_.ProgressStep = 100 / static_cast<int>(state_.LaNumbers.size() + 6);
    bar_ = 0;
    view_.setBar(0);
    view_.setStatus("Configuring your TARLO installation");
    // The work is done while the argument ok is evaluated; step only records its outcome. A null
    // entry means success without a log line or an advance of the bar.
    auto step = [&](bool ok, const char *entry) {
        if (!ok) return false;
        if (entry) {
            state_.AddLogEntry(entry);
            bar_ += state_.ProgressStep;
            view_.setBar(bar_);
        }
        return true;
    };
    // The || chain stops at the first failure, so the order counts. CreateSystemSettings must
    // precede CreateLocalSettings and CopyScoringSchemeTable, which both use the scheme number it
    // stores.
    if (!step(CreateIniFile(), "TARLO.INI file successfully created") ||
        !step(CreateSystemSettings(), "SystemSettings successfully created") ||
        !step(CreateSiteSettings(), "SiteSettings successfully created") ||
        !step(CreateLocalSettings(), "LocalSettings successfully created") || !step(CopyScoringSchemeTable(), nullptr))
        return false;
    if (choices_.module == Module::Vorn && !step(CreateAuths(), "Auths successfully created")) return false;
    // This does not go through step because CreateSchools moves the bar itself, once for each
    // authority.
    if (!CreateSchools()) return false;
    state_.AddLogEntry("Schools successfully created");
    // Set before the shortcuts are tried: failing to create them is kept in ShortcutsCreated, and
    // the method still returns true.
    state_.InstallationComplete = true;
    view_.setStatus("Creating shortcuts");
    state_.ShortcutsCreated = CreateShortcuts();
    view_.setBar(100);
    return true;
}

bool Installation::versionGate() {
    // The canonical path is used in the messages, while the version is read through the plain one.
    const std::string path = canonicalForm(state_.AppParentSlash + "TARLOApp/Tarlo");
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    if (!core::GetFileVersion(state_.AppParentSlash + "TARLOApp/Tarlo", major, minor, release, build))
        return fatal({"FATAL ERROR: unable to read version information from TARLO executable, " + path,
                      "It appears that the TARLO executable file is corrupt",
                      "Please ensure that you are not running any firewall or network security policies that would "
                      "prevent an executable file from being unpacked from a compressed archive"},
                     "Unable to read version information from TARLO executable\r\rIt appears that the TARLO "
                     "executable file,\r    " +
                         path + "\ris corrupt.\r\r" + "Please ensure that you are not running any " +
                         "firewall or network security policies that would prevent an " +
                         "executable file from being unpacked from a compressed archive");
    if (major != env_.versionMajor || minor != env_.versionMinor) {
        const std::string advice = "Please ensure that the TARLO setup executable, " + state_.setupName +
                                   ", is not damaged and that you are not running any firewall or network security "
                                   "policies that would prevent a self-extracting archive from unpacking files "
                                   "correctly";
        return fatal({"FATAL ERROR: invalid version information read from TARLO executable, " + path,
                      "It appears that the TARLO installation package is corrupt", advice},
                     "Invalid version information read from TARLO executable\r\rIt appears that the TARLO "
                     "installation package is corrupt\r\r" +
                         advice);
    }
    return true;
}

// ---- Unpacking ---------------------------------------------------------------------------------

bool Installation::invalidArchive(const std::string &archive) {
    // Used both for a file that does not open as a zip and for one whose entry names checkEntries
    // turns down. UnpackArchive calls it before creating any file or changing any mode, so nothing
    // from this archive is on disk yet.
    const std::string advice = "Please ensure you are launching the installer from a valid TARLO setup executable, " +
                               state_.setupName +
                               ", and that you are not running any firewall or network security policies that would "
                               "prevent a self-extracting archive from unpacking files correctly.";
    const std::string first = "FATAL ERROR: invalid archive file " + archive;
    const std::string second = "The archive file " + state_.InstallerFolder + archive + " is not a valid zip archive.";
    state_.AddLogEntry(first);
    state_.AddLogEntry(second);
    state_.addLine(advice);
    ui_.inform(MessageKind::Error, first + "\r\r" + second + "\r\r" + advice);
    state_.FatalError = true;
    return false;
}

// Splits each name at its slashes and tests the parts. With top "TARLOApp", the file
// "TARLOApp/help/a.txt" and the folder "TARLOApp/" are accepted, while "TARLOApp/../a",
// "TARLOApp//a" and "Other/a" are turned down. One bad name rejects the whole archive.
bool Installation::checkEntries(const std::vector<core::ZipEntry> &entries, const std::string &top) const {
    // The installer may run as root: an entry may only name a file below its own top folder.
    for (const core::ZipEntry &e : entries) {
        if (e.symlink || e.name.empty() || e.name.front() == '/') return false;
        std::vector<std::string> parts;
        std::size_t start = 0;
        // The <= allows for a name ending in a slash. In "TARLOApp/" the slash is at 8, so start
        // becomes 9, the full length; substr then gives an empty last part and the loop ends.
        while (start <= e.name.size()) {
            const std::size_t slash = e.name.find('/', start);
            const std::string part =
                e.name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            // An empty part is allowed only as the last one, where it comes from a folder's
            // trailing slash.
            if (part == ".." || part == "." || (part.empty() && slash != std::string::npos)) return false;
            if (!part.empty()) parts.push_back(part);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        // A name consisting of the top folder alone must be a folder entry; as a file it would
        // take the place of the folder itself.
        if (parts.empty() || parts.front() != top || (parts.size() == 1 && !e.directory)) return false;
    }
    return true;
}

// Opens the archive, checks its names, extracts file by file, looks again for every file on disk
// and finally writes the install log. kind is "App" or "Data"; it selects the expected top folder,
// the file modes and the labels in the log.
bool Installation::UnpackArchive(const std::string &kind, const std::string &archive, const std::string &parent) {
    const std::string top = kind == "App" ? "TARLOApp" : "TARLOData";
    const std::string path =
        dbf::os::resolveExisting(state_.InstallerFolder + archive).value_or(state_.InstallerFolder + archive);
    core::ZipReader zip;
    std::string error;
    // Separates two failures. A readable file that does not open as a zip is reported as invalid;
    // if access fails, open is skipped, the reader stays closed, and the branch below takes its
    // reason from errno.
    if (::access(path.c_str(), R_OK) == 0 && !zip.open(path, error)) return invalidArchive(archive);
    if (!zip.isOpen()) {
        error = std::strerror(errno);
        const std::string advice = "Please ensure you are launching the installer from a valid TARLO setup "
                                   "executable, " +
                                   state_.setupName +
                                   ", and that you are not running any firewall or network security policies that "
                                   "would prevent a self-extracting archive from unpacking files correctly.";
        const std::string second = "The following error occurred when attempting to open the zip archive " +
                                   state_.InstallerFolder + archive + ":";
        state_.AddLogEntry("FATAL ERROR: unable to open zip archive " + archive);
        state_.AddLogEntry(second);
        state_.addLine("  FileName: " + state_.InstallerFolder + archive);
        state_.addLine("  Error messsage: " + error);
        state_.addLine("");
        state_.addLine(advice);
        ui_.inform(MessageKind::Error, "FATAL ERROR: unable to open zip archive " + archive + "\r\r" +
                                           "The following error occurred when attempting to open the " +
                                           "zip archive " + state_.InstallerFolder + archive +
                                           ":\r\r  FileName: " + state_.InstallerFolder + archive +
                                           "\r  Error messsage: " + error + "\r\r" + advice);
        state_.FatalError = true;
        return false;
    }
    if (!checkEntries(zip.entries(), top)) return invalidArchive(archive);

    const bool data = kind == "Data";
    const mode_t mask = currentUmask();
    struct stat parentStat {};
    // The set-group-ID bit on the parent folder is taken to mean that its content is shared by a
    // group. Only database files follow this; program files get fixed modes further down.
    const bool shared = data && ::stat(parent.c_str(), &parentStat) == 0 && (parentStat.st_mode & S_ISGID);
    // chmod ignores the umask, so the mask is applied by hand. With a umask of 022 files get 0644
    // and folders 0755. In a shared parent they get 0664 and 02775 whatever the umask, so the
    // group can write and new content keeps the group.
    const mode_t fileMode = shared ? 0664 : (0666 & ~mask);
    const mode_t folderMode = shared ? 02775 : (0777 & ~mask);
    // The top folder exists before unpacking, so the loop that makes missing folders never reaches
    // it and its mode has to be set here.
    if (data) ::chmod((parent + "/" + top).c_str(), folderMode);

    // targets and files run in parallel: targets[i] is where *files[i] goes. The pointers refer to
    // the reader's own entries and are not used after zip.close(), while the target paths are
    // still needed for the final check and the log.
    std::vector<std::string> targets;
    std::vector<const core::ZipEntry *> files;
    for (const core::ZipEntry &e : zip.entries())
        if (!e.directory) {
            files.push_back(&e);
            targets.push_back(parent + "/" + e.name);
        }
    view_.setBar(0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const core::ZipEntry &e = *files[i];
        const std::string &target = targets[i];
        // Folders below the top one, made as the entries need them.
        std::vector<fs::path> missing;
        // Climbs from the file's folder towards parent and stops at the first folder that exists.
        // For /srv/TARLOData/Data/SET/a.dbf with only /srv/TARLOData present, it collects Data/SET
        // and then Data.
        for (fs::path p = fs::path(target).parent_path(); !p.empty() && p != fs::path(parent); p = p.parent_path()) {
            std::error_code ec;
            if (fs::exists(p, ec)) break;
            missing.push_back(p);
        }
        // The list runs from the inside out, so it is walked backwards to create each outer folder
        // before those within it.
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            std::error_code ec;
            // create_directory returns true only if it made the folder, so one that was there
            // already is neither recorded for roll-back nor given a new mode.
            if (fs::create_directory(*it, ec)) {
                madeFolders_.push_back(it->string());
                if (data) ::chmod(it->c_str(), folderMode);
            }
        }
        std::string failedFile, failure;
        core::ArchiveEvents events;
        // extract reports the failing file and the reason through this callback. The name may stay
        // empty, which is why the messages below fall back on the entry's name.
        events.fileFailure = [&](const std::string &file, const std::string &message) {
            failedFile = file;
            failure = message;
        };
        std::error_code ec;
        // Must be asked before extracting, because afterwards a new file and an overwritten one
        // look the same. Only new files are recorded, so roll-back by the list does not delete a
        // file that was there before.
        const bool existed = fs::exists(target, ec);
        if (!zip.extract(e, target, events)) {
            // A failed extraction can leave part of a file behind; it is recorded as well so that
            // roll-back removes it.
            if (!existed && fs::exists(target, ec)) madeFiles_.push_back(target);
            const std::string second = "The following error occurred when attempting to unpack the zip archive " +
                                       state_.InstallerFolder + archive + ":";
            state_.AddLogEntry("FATAL ERROR: unable to unpack zip archive " + archive);
            state_.AddLogEntry(second);
            state_.addLine("  FileName: " + (failedFile.empty() ? e.name : failedFile));
            state_.addLine("  Native error: " + std::to_string(errno));
            state_.addLine("  Error code: 0");
            state_.AddLogEntry("  Error messsage: " + failure);
            state_.AddLogEntry(
                "Please make a note of this error message and contact your support provider for guidance");
            ui_.inform(MessageKind::Error,
                       "Unable to unpack file: " + archive + "\r\r" +
                           "The following error occurred when attempting "
                           "to unpack the zip archive " +
                           state_.InstallerFolder + archive + ":\r\r  FileName: " +
                           (failedFile.empty() ? e.name : failedFile) + "\r  Native error: " + std::to_string(errno) +
                           "\r  Error code: 0\r  Error messsage: " + failure + "\r\r" +
                           "Please make a note of this error message and contact your support provider for guidance");
            state_.UnpackFileFailed = true;
            state_.FatalError = true;
            return false;
        }
        if (!existed) madeFiles_.push_back(target);
        // Program files ignore the umask: 0755 if the archive marks them executable for anyone,
        // otherwise 0644. Other users can therefore run the program even when the installing
        // user's umask is strict.
        if (data)
            ::chmod(target.c_str(), fileMode);
        else
            ::chmod(target.c_str(), (e.unixMode & 0111) ? 0755 : 0644);
        // i + 1 makes the last file reach 100; with four files the bar shows 25, 50, 75 and 100.
        // An archive without files never enters the loop, so there is no division by zero.
        view_.setBar(static_cast<int>(100 * (i + 1) / files.size()));
        view_.processEvents();
    }
    zip.close();

    // Looks for every file once more after the whole archive is done, since one can vanish after
    // it was extracted. Missing files are collected first so that a single message can name them
    // all.
    std::vector<std::string> missing;
    for (const std::string &t : targets) {
        std::error_code ec;
        if (!fs::is_regular_file(t, ec)) missing.push_back(t);
    }
    if (!missing.empty()) {
        const std::string advice = "Please ensure that you are not running any firewall or network security policies "
                                   "that would prevent these files being unpacked from a compressed archive";
        state_.AddLogEntry("FATAL ERROR: unable to unpack zip archive " + archive);
        state_.AddLogEntry("The following files failed to unpack correctly:");
        state_.AddLogEntry("TargetDirectory: " + parent);
        std::string box = "Unable to unpack zip archive " + archive +
                          "\r\rThe following files failed to unpack correctly:\r\rTargetDirectory: " + parent + "\r\r";
        for (const std::string &m : missing) {
            state_.addLine("    " + m);
            box += "    " + m + "\r";
        }
        state_.addLine("");
        state_.AddLogEntry(advice);
        ui_.inform(MessageKind::Error, box + "\r" + advice);
        state_.FatalError = true;
        return false;
    }

    // Writes one row for the top folder and one for each file, typed "AppDir" and "AppFile" or
    // "DataDir" and "DataFile". The table lies in the application folder for both archives, so the
    // application archive has to be unpacked before the other one can be logged.
    try {
        namespace T = fields::Til;
        OpenTable til(state_.AppParentSlash + "TARLOApp/Til.dbf", password_);
        core::CursorRecord row(til.cursor, T::Table{});
        til.cursor.append();
        row.set(T::DATA_TYPE, kind + "Dir");
        row.set(T::DATA_ITEM, parent + "/" + top);
        til.cursor.post();
        for (const std::string &t : targets) {
            til.cursor.append();
            row.set(T::DATA_TYPE, kind + "File");
            row.set(T::DATA_ITEM, t);
            til.cursor.post();
        }
    } catch (const std::exception &ex) {
        const std::string second = "The following error occurred when attempting to create the install log for zip "
                                   "archive " +
                                   state_.InstallerFolder + archive + ":";
        const std::string third = std::string("  Error messsage: ") + ex.what();
        const std::string advice =
            "Please ensure you are launching the installer from a valid TARLO setup executable, " + state_.setupName +
            ", and that you have the necessary privileges to modify files in the directory " + state_.InstallerFolder +
            ".";
        state_.AddLogEntry("FATAL ERROR: unable to create install log for " + archive);
        state_.AddLogEntry(second);
        state_.AddLogEntry(third);
        state_.addLine(advice);
        ui_.inform(MessageKind::Error, "FATAL ERROR: unable to create install log for " + archive + "\r\r" + second +
                                           "\r\r" + third + "\r\r" + advice);
        state_.FatalError = true;
        return false;
    }
    return true;
}

// ---- Configuration writers ---------------------------------------------------------------------

bool Installation::CreateIniFile() {
    const std::string path = state_.AppParentSlash + "TARLOApp/TARLO.INI";
    std::error_code ec;
    // Asked before writing, for the same reason as in UnpackArchive: only a file created here is
    // added to the roll-back list.
    const bool existed = fs::exists(path, ec);
    std::string error;
    std::vector<std::pair<std::string, std::string>> keys = {
        {"Data Directory", canonicalForm(state_.DataParentSlash + "TARLOData")}};
    // A missing customer record merely leaves out the optional address here. CreateSystemSettings,
    // which runs next, treats the same gap as fatal.
    if (const CustomerRecord *customer = tables_.customer(choices_.code); customer && !customer->returnsAddress.empty())
        keys.emplace_back("Data Returns Address", customer->returnsAddress);
    if (core::writeIniSection(path, "TARLO", keys, error)) {
        if (!existed) madeFiles_.push_back(path);
        return true;
    }
    const std::string second = "Configuration of your TARLO installation cannot be completed because the installer has "
                               "been unable to create the file 'TARLO.INI' in the TARLO application directory, " +
                               state_.AppParentSlash + "TARLOApp";
    return fatal({"FATAL ERROR: unable to create TARLO ini file", second, kRemoved},
                 "Unable to create TARLO ini file\r\r" + second + "\r\r" + kRemoved);
}

bool Installation::CreateSystemSettings() {
    namespace S = fields::SystemSettings;
    const CustomerRecord *customer = tables_.customer(choices_.code);
    if (!customer) {
        const std::string second = "Configuration of your TARLO installation cannot be completed because the "
                                   "installer has been unable to find the appropriate configuration settings.";
        return fatal({"FATAL ERROR: cannot find AllSystemsSettings record for " + choices_.code, second, kRemoved},
                     "Cannot find AllSystemsSettings record for " + choices_.code + "\r\r" + second + "\r\r" +
                         kRemoved);
    }
    try {
        OpenTable t(dataPath("Data/SET/SystemSettings.dbf"), password_);
        // Emptying the table first leaves it with exactly one record, the one appended here,
        // whatever the archive supplied. The site and local settings are written in the same way.
        t.cursor.zap();
        t.cursor.append();
        // Values are matched to columns by position, so the customer's fields must be in the
        // table's column order. Taking the smaller count keeps the index inside both lists; with
        // 40 columns and 38 values the last two columns are not set.
        const int n =
            std::min<int>(static_cast<int>(t.cursor.fields().size()), static_cast<int>(customer->fields.size()));
        for (int i = 0; i < n; ++i) t.cursor.setField(i, customer->fields[static_cast<std::size_t>(i)]);
        core::CursorRecord row(t.cursor, S::Table{});
        // These fields are set after the copy so that they replace the customer's values; setting
        // them earlier would let the copy overwrite them.
        row.set(S::HQ_VERSION, choices_.module == Module::La || choices_.module == Module::Vorn);
        row.set(S::VORN, choices_.module == Module::Vorn);
        row.set(S::TEST_YEAR, state_.InstallYear);
        t.cursor.post();
        t.cursor.first();
        // Read back from the stored record, so the number kept is the one the table holds.
        // CreateLocalSettings and CopyScoringSchemeTable depend on it.
        state_.SchemeNumber = core::integerField(t.cursor, S::SCHEME_NUM.name);
    } catch (const std::exception &e) {
        const std::string last = "Configuration of your TARLO installation cannot be completed because the "
                                 "installer has been unable to write the appropriate system settings.";
        state_.AddLogEntry("FATAL ERROR: cannot write SystemSettings record");
        state_.AddLogEntry("The following error occurred when attempting to write the appropriate system settings.");
        state_.addLine(std::string("  Error messsage: ") + e.what());
        state_.addLine("");
        return fatal({last, kRemoved}, std::string("Cannot write SystemSettings record\r\r   Error message: ") +
                                           e.what() + "\r\r" + last + "\r\r" + kRemoved);
    }
    // The number becomes part of a file name in CopyScoringSchemeTable, PData1.dbf to PData5.dbf,
    // so a value such as 0 or 6 has to end the installation here.
    if (state_.SchemeNumber >= 1 && state_.SchemeNumber <= 5) return true;
    const std::string second = "Configuration of your TARLO installation cannot be completed because the installer "
                               "has detected invalid system settings.";
    return fatal({"FATAL ERROR: invalid scoring scheme value found in SystemSettings", second, kRemoved},
                 "Invalid scoring scheme value found in SystemSettings\r\r" + second + "\r\r" + kRemoved);
}

bool Installation::CreateSiteSettings() {
    namespace S = fields::SiteSettings;
    try {
        OpenTable t(dataPath("Data/SET/SiteSettings.dbf"), password_);
        t.cursor.zap();
        t.cursor.append();
        core::CursorRecord row(t.cursor, S::Table{});
        // The school's number, type and data source are written for the School module only; for
        // other modules these fields stay as append left them.
        if (choices_.module == Module::School) {
            row.set(S::SCHOOL_NUM, choices_.schoolNumber);
            row.set(S::SCHL_TYPE, choices_.schoolType);
            // The three flags compare the same choice with different values, so at most one of
            // them is true.
            row.set(S::MIS_NONE, choices_.mis == MisType::Manual);
            row.set(S::MIS_CTF, choices_.mis == MisType::Xml);
            row.set(S::MIS_SIMS, choices_.mis == MisType::Sims);
        }
        row.set(S::YROF1STUSE, state_.InstallYear);
        // The chosen first year of history counts only for a main system; with other system types
        // it is the year of installation.
        row.set(S::LOWHISTYR, choices_.systemType == SystemType::Main ? choices_.lowHistYear : state_.InstallYear);
        row.set(S::TARGETS1, true);
        row.set(S::TARGETS2, true);
        row.set(S::AUTOTGT1, true);
        row.set(S::AUTOTGT2, true);
        // A new installation has no accounts yet: its first login creates the System manager.
        row.set(S::NEW_USER, true);
        t.cursor.post();
    } catch (const std::exception &e) {
        const std::string intro = "The following exception occurred when trying to write values to the SiteSettings "
                                  "record:";
        const std::string last = "Configuration of your TARLO installation cannot be completed because the "
                                 "installer has been unable to write the appropriate site settings.";
        state_.AddLogEntry("FATAL ERROR: cannot write SiteSettings record");
        state_.AddLogEntry(intro);
        state_.addLine(std::string("  Error messsage: ") + e.what());
        state_.addLine("");
        return fatal({last, kRemoved}, "Cannot write SiteSettings record\r\r" + intro +
                                           "\r\r  Error messsage: " + e.what() + "\r\r" + last + "\r\r" + kRemoved);
    }
    return true;
}

bool Installation::CreateLocalSettings() {
    namespace L = fields::LocalSettings;
    try {
        OpenTable t(dataPath("Data/SET/LocalSettings.dbf"), password_);
        t.cursor.zap();
        t.cursor.append();
        core::CursorRecord row(t.cursor, L::Table{});
        // Indexed by the numeric value of systemType, so this list must follow the order of that
        // enum. The first two values both store "MAIN"; a new system type needs an entry here, or
        // the index runs past the end.
        static const char *const types[] = {"MAIN", "MAIN", "CLASSROOM", "GUEST"};
        row.set(L::SYS_TYPE, types[static_cast<int>(choices_.systemType)]);
        row.set(L::LOW_PCTL, -5);
        row.set(L::HIGH_PCTL, 5);
        row.set(L::DE_TABPREF, "Vertical");
        // Records the same scheme whose table CopyScoringSchemeTable copies to PDataOld.dbf, so
        // the stored number and that copy agree.
        row.set(L::OLD_SCHNUM, state_.SchemeNumber);
        t.cursor.post();
    } catch (const std::exception &e) {
        const std::string intro = "The following exception occurred when trying to write values to the LocalSettings "
                                  "record:";
        const std::string last = "Configuration of your TARLO installation cannot be completed because the "
                                 "installer has been unable to write the appropriate local settings.";
        state_.AddLogEntry("FATAL ERROR: cannot write LocalSettings record");
        state_.AddLogEntry(intro);
        state_.addLine(std::string("  Error messsage: ") + e.what());
        state_.addLine("");
        return fatal({last, kRemoved}, "Cannot write LocalSettings record\r\r" + intro +
                                           "\r\r  Error messsage: " + e.what() + "\r\r" + last + "\r\r" + kRemoved);
    }
    return true;
}

// Copies the table of the current scheme over PDataOld.dbf; scheme 3 copies PData3.dbf.
// CreateSystemSettings must have run, as it stores the number and limits it to 1 to 5.
bool Installation::CopyScoringSchemeTable() {
    const std::string n = std::to_string(state_.SchemeNumber);
    const std::string source = dbf::os::resolveExisting(dataPath("Data/LKP/PData" + n + ".dbf"))
                                   .value_or(dataPath("Data/LKP/PData" + n + ".dbf"));
    const std::string target =
        dbf::os::resolveExisting(dataPath("Data/LKP/PDataOld.dbf")).value_or(dataPath("Data/LKP/PDataOld.dbf"));
    // The source is opened before the target, so a missing source is reported before PDataOld.dbf
    // is truncated.
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        const std::string second = "Configuration of your TARLO installation cannot be completed because the file " +
                                   source + " could not be opened for copying to file " + target;
        return fatal(
            {"FATAL ERROR: unable to open file PData" + n + ".dbf for copying to PDataOld.dbf", second, kRemoved},
            "Unable to open file PData" + n + ".dbf for copying to PDataOld.dbf\r\r" + second + "\r\r" + kRemoved);
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    // Inserting a stream buffer that yields no characters sets the fail bit, so an empty source
    // ends as a failed copy and not as an empty target.
    if (out) out << in.rdbuf();
    // Forces buffered data out so that the test below also sees a late write error.
    out.flush();
    // A read or write failure after both files opened ends the installation like a failed create.
    if (!out || in.bad()) {
        const std::string second = "Configuration of your TARLO installation cannot be completed because the file " +
                                   source + " could not be copied to file " + target;
        return fatal({"FATAL ERROR: unable to copy PData" + n + ".dbf to PDataOld.dbf", second, kRemoved},
                     "Unable to copy PData" + n + ".dbf to PDataOld.dbf\r\r" + second + "\r\r" + kRemoved);
    }
    return true;
}

bool Installation::CreateAuths() {
    namespace A = fields::Auths;
    const std::vector<AuthorityRecord> members = tables_.authoritiesOf(choices_.code);
    const std::string last = "Configuration of your TARLO installation cannot be completed because the installer has "
                             "been unable to find the appropriate Local Authority records.";
    // Tested before the table is opened, so a code without authorities leaves Auths.dbf as it was
    // unpacked.
    if (members.empty())
        return fatal({"FATAL ERROR: no records in AllAuths for " + choices_.code, last, kRemoved},
                     "No records in AllAuths for " + choices_.code + "\r\r" + last + "\r\r" + kRemoved);
    try {
        OpenTable t(dataPath("Data/LKP/Auths.dbf"), password_);
        t.cursor.zap();
        // One row object serves the whole loop: it writes to the record the cursor is on, which is
        // the one just appended. Each record needs its own append and post around the set calls.
        core::CursorRecord row(t.cursor, A::Table{});
        for (const AuthorityRecord &a : members) {
            t.cursor.append();
            row.set(A::VORN_ID, a.vornId);
            row.set(A::LEA_NUM, a.la);
            row.set(A::LEA, a.name);
            t.cursor.post();
        }
    } catch (const std::exception &e) {
        const std::string intro = "The following exception occurred when trying to write values to Auths table:";
        const std::string write = "Configuration of your TARLO installation cannot be completed because the "
                                  "installer has been unable to write the appropriate Local Authority records.";
        state_.AddLogEntry("FATAL ERROR: cannot write Auths records");
        state_.AddLogEntry(intro);
        state_.addLine(std::string("  Error messsage: ") + e.what());
        state_.addLine("");
        return fatal({write, kRemoved}, "Cannot write Auths records\r\r" + intro + "\r\r  Error messsage: " + e.what() +
                                            "\r\r" + write + "\r\r" + kRemoved);
    }
    return true;
}

// Replaces the content of the schools table with the schools of each number in LaNumbers, which
// PerformInstallation must have filled.
bool Installation::CreateSchools() {
    namespace S = fields::Schools;
    try {
        OpenTable t(dataPath("Data/LKP/Schools.dbf"), password_);
        t.cursor.zap();
        core::CursorRecord row(t.cursor, S::Table{});
        for (const std::string &la : state_.LaNumbers) {
            const std::vector<SchoolRecord> schools = tables_.schoolsOf(la);
            // One authority without schools fails the whole installation, even if the schools of
            // earlier ones have been written.
            if (schools.empty()) {
                const std::string last = "Configuration of your TARLO installation cannot be completed because the "
                                         "installer has been unable to find the appropriate school records.";
                return fatal({"FATAL ERROR: no records in AllSchools for " + la, last, kRemoved},
                             "No records in AllSchools for " + la + "\r\r" + last + "\r\r" + kRemoved);
            }
            for (const SchoolRecord &s : schools) {
                t.cursor.append();
                row.set(S::SCHOOL_NUM, s.number);
                row.set(S::NAME, s.name);
                row.set(S::TYPE, s.type);
                t.cursor.post();
            }
            // Advances once per authority and not per school, matching the count used to work out
            // ProgressStep.
            bar_ += state_.ProgressStep;
            view_.setBar(bar_);
        }
    } catch (const std::exception &e) {
        const std::string intro = "The following exception occurred when trying to write values to Schools table:";
        const std::string write = "Configuration of your TARLO installation cannot be completed because the "
                                  "installer has been unable to write the appropriate school records.";
        state_.AddLogEntry("FATAL ERROR: cannot write Schools records");
        state_.AddLogEntry(intro);
        state_.addLine(std::string("  Error messsage: ") + e.what());
        state_.addLine("");
        return fatal({write, kRemoved}, "Cannot write Schools records\r\r" + intro +
                                            "\r\r  Error messsage: " + e.what() + "\r\r" + write + "\r\r" + kRemoved);
    }
    return true;
}

// ---- Menu and desktop entries ------------------------------------------------------------------

std::string Installation::groupName() const {
    // The name is more than a title: slugOf derives from it the group folder, the menu file names
    // and the category that ties the entries to the group. Including the year keeps LA, HQ and
    // Vorn installations of different years in separate groups; the default name has no year.
    switch (choices_.module) {
    case Module::La: return "TARLO " + state_.InstallYear + (choices_.laNumber() ? " LA Module" : " HQ Module");
    case Module::Vorn: return "TARLO " + state_.InstallYear + " Vorn Module";
    default: return "TARLO";
    }
}

bool Installation::CreateShortcuts() {
    const std::string name = groupName();
    bool ok = CreateProgramGroup(name);
    if (ok) {
        // The single & is deliberate: unlike &&, it evaluates all three calls, so one failed
        // shortcut does not prevent the others.
        ok = CreateShortcut("Group", "Tarlo", name) & CreateShortcut("Group", "Diagnostics", "Diagnostics") &
             CreateShortcut("Group", "Uninstall", "Uninstall");
    }
    // The desktop shortcut is called first in the expression, so it is tried even when the group
    // or its shortcuts failed. The result is true only if everything worked.
    return CreateShortcut("Desktop", "Tarlo", name) && ok;
}

// Gives the user the names and targets for creating the shortcuts by hand, in the log and in a
// box. It sets WarningRaised and not FatalError, so the installation still counts as done.
void Installation::accessWarning(const std::string &first, const std::string &heading, const std::string &name) {
    const std::string privileges =
        "It appears that you do not have sufficient privileges to create a " + name + " program group.";
    const std::string manual = "If you wish TARLO to be accessible via the applications menu, creation of a program "
                               "group and creation of shortcuts in this program group can be carried out manually by "
                               "a user with administrator (root) privileges.";
    const std::string suggest = "We suggest that shortcuts to the following targets are created using the following "
                                "names:";
    state_.AddLogEntry(first);
    state_.AddLogEntry(privileges);
    state_.AddLogEntry(manual);
    state_.addLine(suggest);
    state_.addLine("\tTarlo\t" + name);
    state_.addLine("\tDiagnostics\tDiagnostics");
    state_.AddLogEntry("\tUninstall\tUninstall");
    ui_.inform(MessageKind::Warning, heading + "\r\r" + privileges + "\r\r" + manual + "\r\r" + suggest +
                                         "\r\tTarlo\t" + name + "\r\tDiagnostics\tDiagnostics\r\tUninstall\tUninstall");
    state_.WarningRaised = true;
}

bool Installation::CreateProgramGroup(const std::string &name) {
    std::error_code ec;
    // An error here is not examined, since the write test that follows decides whether to go on.
    fs::create_directories(env_.applicationsFolder, ec);
    // canWrite may be unset; that counts as no permission, because calling an empty function
    // object would throw.
    if (!env_.canWrite || !env_.canWrite(env_.applicationsFolder)) {
        accessWarning("WARNING: cannot get access token to create " + name + " program group.",
                      "Cannot get access token to create " + name + " program group.", name);
        return false;
    }
    const std::string slug = slugOf(name);
    // CreateShortcut reads this folder from state_, so the group must be handled before its
    // shortcuts.
    state_.ProgramGroupFolder = env_.applicationsFolder + "/" + slug;
    // An existing group counts as success and its menu files are not rewritten; the new shortcuts
    // are added to it.
    if (fs::is_directory(state_.ProgramGroupFolder, ec)) {
        state_.AddLogEntry(name + " program group not created as " + name + " program group already exists");
        return true;
    }
    fs::create_directory(state_.ProgramGroupFolder, ec);
    // The group in the menu: its .directory file and a merged menu that files the entries under it.
    bool ok = fs::is_directory(state_.ProgramGroupFolder, ec);
    if (ok) {
        fs::create_directories(env_.directoriesFolder, ec);
        fs::create_directories(env_.menusFolder, ec);
        // The slug links the pieces: the .menu file names the .directory file and includes the
        // category X-Tarlo- plus slug, which CreateShortcut writes into every launcher. A change
        // to one of these must be made in all three places, or the entries drop out of the group.
        // The && skips the menu file if the first write fails.
        ok = writeText(env_.directoriesFolder + "/" + slug + ".directory",
                       "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" + entryString(name) + "\n") &&
             writeText(env_.menusFolder + "/" + slug + ".menu",
                       "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n<Menu>\n"
                       "  <Name>Applications</Name>\n  <Menu>\n    <Name>" +
                           xmlText(name) +
                           "</Name>\n"
                           "    <Directory>" +
                           slug +
                           ".directory</Directory>\n"
                           "    <Include><Category>X-Tarlo-" +
                           slug + "</Category></Include>\n  </Menu>\n</Menu>\n");
    }
    if (ok) {
        state_.AddLogEntry(name + " program group successfully created");
        return true;
    }
    accessWarning("WARNING: unable to create " + name + " program group.",
                  "Unable to create " + name + " program group.", name);
    return false;
}

// place is "Desktop" for the desktop folder; any other value means the program group, whose folder
// CreateProgramGroup must have stored. The link is named after name and not program, so "Tarlo"
// shown as "TARLO 2020 HQ Module" is written to tarlo-2020-hq-module.desktop.
bool Installation::CreateShortcut(const std::string &place, const std::string &program, const std::string &name) {
    const bool desktop = place == "Desktop";
    const std::string description = desktop ? "desktop" : groupDescription();
    const std::string folder = state_.AppParentSlash + "TARLOApp";
    const std::string target = folder + "/" + program;
    const std::string where = desktop ? env_.desktopFolder : state_.ProgramGroupFolder;
    // Returns false every time, so each failed check below can report and leave in one statement.
    auto warn = [&](const std::string &first, const std::string &heading) {
        const std::string privileges = "It appears that you do not have sufficient privileges to create a " +
                                       description + " shortcut to " + target + ".";
        const std::string manual = "Creation of shortcuts can be carried out manually by a user with administrator "
                                   "(root) privileges.";
        state_.AddLogEntry(first);
        state_.AddLogEntry(privileges);
        state_.AddLogEntry(manual);
        ui_.inform(MessageKind::Warning, heading + "\r\r" + privileges + "\r\r" + manual);
        state_.WarningRaised = true;
        return false;
    };
    std::error_code ec;
    // The folder is not created here; without one the shortcut is skipped with a warning.
    if (!fs::is_directory(where, ec))
        return warn("WARNING: unable to create " + description + " shortcut.",
                    "Unable to create " + description + " shortcut.");
    if (!env_.canWrite || !env_.canWrite(where))
        return warn("WARNING: cannot get access token to create " + description + " shortcut.",
                    "Cannot get access token to create " + description + " shortcut.");
    // A launcher of the same name is overwritten, because writeText truncates the file.
    const std::string link = where + "/" + slugOf(name) + ".desktop";
    if (!writeText(link, desktopEntryText(name, program, folder, "X-Tarlo-" + slugOf(groupName()))))
        return warn("WARNING: unable to create " + description + " shortcut.",
                    "Unable to create " + description + " shortcut.");
    // Desktops start only the launchers on the desktop that are executable.
    ::chmod(link.c_str(), desktop ? 0755 : 0644);
    state_.addLine((desktop ? std::string("Desktop") : description) + " shortcut to " + target +
                   " successfully created");
    state_.addLine("");
    return true;
}

// ---- Roll-back ---------------------------------------------------------------------------------

bool Installation::removeWhatWasMade(const std::string &folder) {
    // The closing slash limits the match to content of this folder: for /srv/TARLOApp it leaves
    // out /srv/TARLOApp2/a, which a bare prefix would match.
    const std::string prefix = folder + "/";
    bool ok = true;
    for (auto it = madeFiles_.rbegin(); it != madeFiles_.rend(); ++it) {
        // rfind with position 0 can match only at the start, so this is a "starts with" test. The
        // lists hold paths from both archives, and each call deals with one of the two folders.
        if (it->rfind(prefix, 0) != 0) continue;
        std::error_code ec;
        fs::remove(*it, ec);
        // Removing a file that is already gone is no error, so it does not spoil the result. One
        // real failure makes the result false, but the loop goes on and removes what it can.
        ok = ok && !ec;
    }
    // Folders were recorded from the outside in, so going backwards empties inner ones first:
    // Data/SET goes before Data, which may then be empty too.
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) {
        if (it->rfind(prefix, 0) != 0) continue;
        std::error_code ec;
        // A folder that still holds something is left in place, and this does not change the
        // result, which reports on files alone.
        if (IsDirectoryEmpty(*it)) fs::remove(*it, ec);
    }
    // The folder itself goes when nothing else lies in it; anything not made here stays.
    std::error_code ec;
    if (IsDirectoryEmpty(folder)) fs::remove(folder, ec);
    return ok;
}

// Tries the trash first, which takes the folder with all its content. If that is unavailable or
// fails, just the recorded files and folders are deleted. app changes only the wording of the log.
bool Installation::rollBackFolder(const std::string &folder, bool app) {
    std::error_code ec;
    if (env_.moveToTrash && env_.moveToTrash(folder)) {
        state_.AddLogEntry((app ? "Directory " : "Directory tree ") + folder + " deleted; where possible " +
                           "the directory has been moved to the moved to trash.");
        return true;
    }
    if (removeWhatWasMade(folder)) {
        state_.AddLogEntry((app ? "Directory " : "Directory tree ") + folder +
                           " could not be moved to the trash; the files this installation created in it have "
                           "been deleted.");
        return true;
    }
    return false;
}

// Handles the two folders independently, so a failure with the first does not stop the second.
// Menu and desktop entries need no handling, as PerformInstallation creates them only after every
// step that can fail it has succeeded.
void Installation::RollBackInstallation() {
    state_.AddLogEntry("Roll back of failed TARLO installation started.");
    view_.setStatus("Rolling back TARLO installation");
    std::vector<std::string> lines;
    std::error_code ec;
    const std::string app = state_.AppParentSlash + "TARLOApp";
    // rollBackFolder stands last in the condition, so it runs only for a folder that was chosen,
    // passed its check and exists. A folder that never passed the check may hold the user's own
    // files and is left alone.
    if (!state_.AppParent.empty() && state_.AppFolderChecked && fs::is_directory(app, ec) &&
        !rollBackFolder(app, true)) {
        state_.RollBackIncomplete = state_.WarningRaised = true;
        state_.AddLogEntry("WARNING: unable to remove TARLO application directory during roll-back");
        state_.AddLogEntry("Roll-back process was unable to remove the newly-created TARLO application directory: " +
                           app);
        state_.AddLogEntry("Please remove this directory manually");
        lines.push_back("    Unable to remove TARLO application directory: " + app);
    }
    // The bar runs back in two stages, from 70 to 35 and then to 0, for example.
    view_.setBar(bar_ / 2);
    const std::string data = state_.DataParentSlash + "TARLOData";
    if (!state_.DataParent.empty() && state_.DataFolderChecked && fs::is_directory(data, ec) &&
        !rollBackFolder(data, false)) {
        state_.RollBackIncomplete = state_.WarningRaised = true;
        state_.AddLogEntry("WARNING: unable to remove TARLO database directory during roll-back");
        state_.AddLogEntry("Roll-back process was unable to remove newly-created TARLO database directory tree: " +
                           data);
        state_.AddLogEntry("Please remove this directory manually");
        lines.push_back("    Unable to remove TARLO data directory " + std::string("tree: ") + data);
    }
    view_.setBar(0);
    // Failures of both folders are gathered so that the user gets one box with the folders to
    // remove by hand.
    if (!lines.empty()) {
        std::string box = "TARLO installation failure\r\rThe TARLO installer was unable to completely remove the "
                          "following elements of your unsuccessful TARLO installation:";
        for (const std::string &l : lines) box += "\r" + l;
        ui_.inform(MessageKind::Error, box + "\r\rPlease remove these directories manually.");
    }
    if (!state_.RollBackIncomplete)
        state_.AddLogEntry("Roll back of failed TARLO installation completed without error.");
}

}  // namespace tarlo::setup
