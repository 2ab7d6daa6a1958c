/*
 * Finds TARLO.INI, takes the data directory and passwords from it and points the context's folders
 * and modules at the data tree. ReadDataDirectory does this in a fixed order, since each step
 * needs the one before, and ends by opening one table as a trial. installationFolder chooses where
 * the INI file is looked for, both for makeProgramContext and for StretchTablePasswordAhead. The
 * remaining functions give the program's version, another file's version and the computer's name.
 */
#include "core/DataPaths.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/AppContext.h"
#include "core/IniFile.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/os/Cipher.h"
#include "core/dbf/os/File.h"

namespace tarlo::core {

namespace {

namespace fs = std::filesystem;

constexpr const char *kIniFileName = "TARLO.INI";

// Adds a slash only where root lacks one, so the root "/" gives "/Inbox" and not "//Inbox".
std::string join(const std::string &root, std::string_view part) {
    return root + (root.ends_with('/') ? "" : "/") + std::string(part);
}

// Relative roots (".", "data", "../shared") are relative to the folder of TARLO.INI. Linux has no
// UNC names to expand to: a full absolute path stands for them.
std::string fullPath(const std::string &root, const std::string &iniDirectory) {
    fs::path p(root);
    if (p.is_relative()) p = fs::path(iniDirectory) / p;
    // Works on the text alone and follows no links. With the INI file in /opt/tarlo, "data" gives
    // /opt/tarlo/data and "../shared" gives /opt/shared; "." leaves a final slash, which the loop
    // below removes.
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

void setDataPaths(AppContext &ctx, const std::string &root) {
    // A module without a data folder keeps the path it had. The others get theirs with a trailing
    // slash.
    for (DataModule *m : ctx.dataModules())
        if (const auto folder = dataFolder(m->id())) m->setDatabasePath(join(root, *folder) + "/");
    ctx.folders.EvidenceFolder = join(root, "Evidence");
    ctx.folders.ThumbnailsFolder = join(root, "Thumbnails");
    ctx.folders.BackupsFolder = join(root, "Backups");
    ctx.folders.SavedReportsFolder = join(root, "Saved reports");
    ctx.folders.InboxFolder = join(root, "Inbox");
    ctx.folders.OutboxFolder = join(root, "Outbox");
    ctx.folders.ArchiveFolder = join(root, "Archive");
    ctx.folders.SupportFolder = join(root, "Support");
}

std::string lengthMessage(const std::string &root) {
    const std::string max = std::to_string(kMaxDataDirectoryLength);
    return "The length of the path to which your TARLO data files have been installed,\r\r" + root +
           "\r\rexceeds TARLO's maximum allowable path length of " + max +
           " characters.\r\r"
           "If your TARLO installation has just been manually moved to a location other "
           "than that to which it was originally installed, please select a new location "
           "for your TARLO database files whose path is no longer than " +
           max +
           " characters and update the "
           "'Data Directory' entry in your "
           "TARLO.INI file accordingly.";
}

}  // namespace

// Shared by ReadDataDirectory and StretchTablePasswordAhead, so both work with the same password
// and default.
std::string tablePasswordOf(const IniFile &ini) {
    return ini.readString("TARLO", "Table Password", kDefaultTablePassword);
}

// A missing or unreadable INI file gives the same empty result as a missing entry, so callers need
// not handle errors of reading it.
std::string dataReturnsAddress(const std::string &iniDirectory) {
    const auto ini = dbf::os::resolveExisting(join(iniDirectory, kIniFileName));
    if (!ini) return {};
    try {
        return trimmed(IniFile::load(*ini).readString("TARLO", "Data Returns Address"));
    } catch (const std::exception &) {
        return {};
    }
}

// Returns false with the reason in message, which is left alone on success.
bool ReadDataDirectory(AppContext &ctx, std::string &message) {
    // Cleared first, so a failure before the new root is known does not leave an earlier call's
    // folder in place.
    ctx.folders.DataDirectory.clear();
    ctx.folders.PreviousInstallDirectory.clear();

    const auto iniPath = dbf::os::resolveExisting(join(ctx.folders.IniDirectory, kIniFileName));
    if (!iniPath) {
        message = "The TARLO.INI file cannot be found.";
        return false;
    }
    std::string root;
    try {
        const IniFile ini = IniFile::load(*iniPath);
        root = ini.readString("TARLO", "Data Directory");
        ctx.folders.PreviousInstallDirectory = ini.readString("TARLO 2009", "Directory");
        // Has to be done before the trial open below, because the modules' tables open with this
        // password.
        ctx.setTablePassword(tablePasswordOf(ini));
        ctx.archivePassword = ini.readString("TARLO", "Archive Password", kDefaultArchivePassword);
    } catch (const std::exception &) {
        message = "A problem occurred trying to read the file TARLO.INI.";
        return false;
    }
    if (root.empty()) {
        message = "No TARLO data directory is specified in the TARLO.INI file.";
        return false;
    }
    root = fullPath(root, ctx.folders.IniDirectory);
    // Set before the checks, so when one of them fails the context still names the directory that
    // was tried.
    ctx.folders.DataDirectory = root;

    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        message = "The TARLO data directory specified in the TARLO.INI file,\r\r" + root + "\r\rcannot be found.";
        return false;
    }
    // Measured after expansion, so a short relative entry can still be too long. A path of exactly
    // the maximum length passes.
    if (characterCount(root) > static_cast<std::size_t>(kMaxDataDirectoryLength)) {
        message = lengthMessage(root);
        return false;
    }
    // Only now do the modules and the Support folder point into the tree; the trial open depends
    // on the path set here.
    setDataPaths(ctx, root);

    TableComponent &access = ctx.dmSettings.taLocalSettings;
    try {
        // Shows that a table can really be opened, which the directory check alone does not.
        access.open();
    } catch (const dbf::DbfError &) {
        access.close();
        // A file that is there but will not open is put down to missing privileges; no file at all
        // means a wrong directory or a damaged installation.
        if (dbf::os::resolveExisting(access.filePath()))
            message = "Please ensure that you have sufficient network privileges to access TARLO.\r\r"
                      "In order to access TARLO, you will need 'Read', 'Write' and 'Create' privileges on the TARLO "
                      "database directory and all sub-directories.\r\r"
                      "Please contact your network administrator to request the required privileges be granted to "
                      "your network account.";
        else
            message = "Either the TARLO data directory specified in your TARLO.INI file\r\r" + root +
                      "\r\ris incorrect, or your TARLO installation is damaged.";
        return false;
    }
    access.close();
    return true;
}

std::string installationFolder() {
    const std::string programFolder = AppContext::programDirectory();
    // An INI file beside the program wins. Otherwise the current directory is returned even if it
    // has none, and ReadDataDirectory then reports the file as missing.
    if (dbf::os::resolveExisting(join(programFolder, kIniFileName))) return programFolder;
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? programFolder : current.string();
}

std::unique_ptr<AppContext> makeProgramContext() {
    return std::make_unique<AppContext>(AppContext::programDirectory(), installationFolder());
}

// Only a head start: errors are dropped here because ReadDataDirectory reads the same file itself
// and reports what is wrong.
void StretchTablePasswordAhead() {
    try {
        if (const auto iniPath = dbf::os::resolveExisting(join(installationFolder(), kIniFileName)))
            dbf::os::Cipher::stretchAhead(tablePasswordOf(IniFile::load(*iniPath)));
    } catch (const std::exception &) {}
}

// The version comes from the first line of a file named VERSION in the same folder, not from the
// file itself. The four outputs are written only after the whole line has parsed, so a false
// return leaves them untouched.
bool GetFileVersion(const std::string &file, std::uint16_t &major, std::uint16_t &minor, std::uint16_t &release,
                    std::uint16_t &build) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    const std::string versionFile = (fs::path(file).parent_path() / "VERSION").string();
    if (!fs::is_regular_file(versionFile, ec)) return false;
    std::ifstream in(versionFile);
    std::string line;
    if (!std::getline(in, line)) return false;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    std::uint16_t words[4] = {};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at >= line.size() || line[at] != '.') return false;
            ++at;
        }
        const std::size_t start = at;
        unsigned long value = 0;
        // Five digits at most keep the value far from overflow. 70000 is then refused as too large
        // for 16 bits, and a sixth digit fails as it is neither a dot nor the end.
        while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - start < 5)
            value = value * 10 + static_cast<unsigned long>(line[at++] - '0');
        if (at == start || value > 0xFFFF) return false;
        words[i] = static_cast<std::uint16_t>(value);
    }
    if (at != line.size()) return false;
    major = words[0];
    minor = words[1];
    release = words[2];
    build = words[3];
    return true;
}

std::string GetWorkstationName() {
    // Zero-filled and passed one byte short, so the name is terminated even if gethostname cuts it
    // off.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot read the computer's name");
    return name;
}

// Four numbers joined by dots, the form that GetFileVersion accepts.
std::string ProgramVersionText() {
    return std::to_string(TARLO_VERSION_MAJOR) + "." + std::to_string(TARLO_VERSION_MINOR) + "." +
           std::to_string(TARLO_VERSION_PATCH) + "." + std::to_string(TARLO_VERSION_TWEAK);
}

}  // namespace tarlo::core
