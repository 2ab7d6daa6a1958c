/*
 * Prepares the user's temporary folder for a run: finds it, copies the working table templates
 * into it and brings the help file copy up to date. FindTempFolder has to come first, because the
 * other two steps build their target paths from TempFolder. Files are read whole into memory and
 * then written, so a source that cannot be read leaves its target untouched. Failures differ in
 * weight: no folder or an unwritable table ends start-up, while trouble with the help file only
 * warns.
 */
#include "shell/startup/WorkingArea.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmTemporary.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/os/File.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/StartupRefused.h"

namespace tarlo::shell {

namespace {

using ui::MessageKind;

// Shared by the messages for the working tables and the help file, which each add their own
// closing line.
std::string privilegesAdvice(const std::string &folder) {
    return std::string("In order to operate correctly, ") + "TARLO" + " requires full " +
           "privileges for the reading, writing and creating of files in " + "the user's Temp directory, " + folder +
           "." + "\r" + "\r" + "Please make a note of this error message and ask your network " +
           "administrator to confirm your privileges for the " + folder + " directory  If " +
           "the problem persists, please contact your support provider for assistance.";
}

// The whole file, or nothing when it cannot be read (a folder in its place included).
std::optional<std::string> readWhole(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal can interrupt the read before any data arrives; that is no failure, so the same
        // read is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A folder can be opened for reading, but reading from it fails, so it ends here and not
        // at the open.
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // End of file. An empty file therefore returns an empty string, which callers can tell
        // from the nullopt of a failed read.
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Creates or replaces the file with these bytes, readable by the user only.
bool writeWhole(const std::string &path, const std::string &bytes) {
    // O_TRUNC empties an existing file first, so a longer old version leaves no tail behind the
    // new bytes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    // One write may take only part of the bytes. With 100 bytes and a first write of 60, the next
    // starts at offset 60 and asks for the remaining 40.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a write error only when the file is closed, so a failed close
    // counts as a failed write.
    return ::close(fd) == 0;
}

}  // namespace

void FindTempFolder(core::DataFolders &folders, ui::UserInterface &ui, const PrivateFolderPlaces &places) {
    std::string reason;
    const std::string folder = userPrivateFolder(places, reason);
    // An empty path is the sign of failure, with the cause in reason. TempFolder is assigned only
    // after this test, so a refusal leaves it unchanged.
    if (folder.empty()) {
        const std::string text = "TARLO has been unable to create a private directory for its temporary files (" +
                                 reason +
                                 ").\r\rPlease make a note of this error message and contact your support provider.  "
                                 "TARLO will now terminate.";
        ui.inform(MessageKind::Error, text);
        throw StartupRefused(text);
    }
    folders.TempFolder = folder;
}

void CopyWorkingTables(const core::DataFolders &folders, core::TdmTemporary &temporary, ui::UserInterface &ui) {
    const std::string templates =
        folders.DataDirectory + "/" + std::string(core::kWorkingTableTemplateFolder) + "/";
    for (std::string_view name : kWorkingTableFiles) {
        const auto source = dbf::os::resolveExisting(templates + std::string(name));
        const auto bytes = source ? readWhole(*source) : std::nullopt;
        // No message is shown here, which is why this is a plain runtime_error. StartupRefused
        // derives from the same class, so a caller that treats the two differently must catch
        // StartupRefused first.
        if (!bytes) throw std::runtime_error("Cannot read the working table template " + templates + std::string(name));
        const std::string target = folders.TempFolder + "/" + std::string(name);
        if (!writeWhole(target, *bytes)) {
            const std::string text =
                "TARLO cannot write to the file '" + target + "'." + "\r" + "\r" +
                "This can occur either because the file '" + target + "' is " +
                "identified by the operating system as currently being in use, or because your user " +
                "account does not have sufficient privileges to write to the directory '" + folders.TempFolder +
                "'." + "\r" + "\r" + privilegesAdvice(folders.TempFolder) + "\r" + "\r" +
                "TARLO will now terminate.";
            ui.inform(MessageKind::Error, text);
            throw StartupRefused(text);
        }
    }
    // Comes after the loop so that the module is pointed at the folder only once the complete set
    // of tables is there.
    temporary.setDatabasePath(folders.TempFolder + "/");
}

void RefreshHelpFile(const core::DataFolders &folders, core::SettingsGlobals &settings, ui::UserInterface &ui) {
    const std::string copy = folders.TempFolder + "/" + std::string(kHelpFileName);
    // Set before the checks: the viewer is directed to the copy even when the step ends early, be
    // it without a master, with an unreadable one or after a failed write.
    settings.HelpFileName = copy;
    const auto master = dbf::os::resolveExisting(folders.AppDirectory + "/" + std::string(kHelpFileName));
    if (!master) return;
    // Kept as an optional for the comparison below: a missing or unreadable copy reads as nothing,
    // never equals the master's bytes and is therefore written anew.
    const auto content = readWhole(*master);
    if (!content) {
        ui.inform(MessageKind::Warning,
                  "TARLO cannot check whether your TARLO Help file needs updating because the TARLO Help file cannot "
                  "be read.\r\rTARLO will attempt to check whether your Help file needs updating the next time you log "
                  "in to TARLO.");
        return;
    }
    // The whole content is compared: a help file rebuilt at the same size still reaches the copy.
    if (readWhole(copy) == content) return;
    if (!writeWhole(copy, *content))
        ui.inform(MessageKind::Warning,
                  "TARLO cannot update your TARLO Help file because TARLO cannot write to the file '" + copy + "'." +
                      "\r" + "\r" + "This can occur either because the " + "TARLO" + " Help file is " +
                      "identified by the operating system as currently being in use, or because your user " +
                      "account does not have sufficient privileges to write to the directory '" +
                      folders.TempFolder + "'." + "\r" + "\r" + privilegesAdvice(folders.TempFolder) + "\r" +
                      "\r" + "TARLO" + " will attempt to update your Help file the next time you " + "log in to " +
                      "TARLO" + ".");
}

}  // namespace tarlo::shell
