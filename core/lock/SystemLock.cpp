/*
 * Gives one user exclusive use of the data by keeping the lock table open exclusively, and names
 * that user to the others in an INI-style file beside it. LockForExclusiveUse runs the whole
 * sequence: wait for the lock, close this program's tables, test the files, open the lock table,
 * write the owner's details. SystemLockFlag is true while this program holds the lock, and also
 * while a wait has found it taken or its table missing. TarloUnlockExclusive undoes the hold.
 */
#include "core/lock/SystemLock.h"
#include "core/base/PendingFile.h"
#include "core/base/Text.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "core/AppContext.h"
#include "core/IniFile.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace {

namespace fs = std::filesystem;
using ui::MessageKind;

constexpr const char *kLockTableFile = "Lck.dbf";
constexpr const char *kLockInfoFile = "TARLO.lck";

const std::string kCannotComplete = "As a result, the requested operation cannot be completed.";
const std::string kContactSupport =
    std::string("Please make a note of this message and contact your support provider ") + "for assistance.";

// Ends with a slash, so the two path functions below only append their file name.
std::string lockFolder(const DataFolders &folders) {
    return folders.DataDirectory + "/" + std::string(*dataFolder(DataModuleId::Lck)) + "/";
}

std::string missingLockTableMessage() {
    const std::string name = upperAscii(kLockTableFile);
    return "Cannot find " + name + " - please close " + "TARLO" + " and contact your support provider. ";
}

// An INI value on one line.
std::string iniValue(std::string_view s) {
    // A line break inside a value would start a new INI line, which could pass for another key or
    // section. Each break character becomes one space, so "a\r\nb" gives two spaces between the
    // letters.
    std::string out(s);
    for (char &c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

}  // namespace

LocalDateTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The C library counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string formatCheckTime(const LocalDateTime &t) {
    static const std::array<const char *, 12> months = {"January",   "February", "March",    "April",
                                                        "May",       "June",     "July",     "August",
                                                        "September", "October",  "November", "December"};
    char buf[64];
    // Day 5, month 3, 2024 at 9:07:02 gives "05 March 2024 09:07:02". The clamp keeps the index
    // inside the array: month 0 reads as January, 13 as December.
    std::snprintf(buf, sizeof buf, "%02d %s %04d %02d:%02d:%02d", t.day,
                  months[static_cast<std::size_t>(std::clamp(t.month, 1, 12) - 1)], t.year, t.hour, t.minute, t.second);
    return buf;
}

SystemLockParts systemLockParts(AppContext &ctx) { return {ctx.folders, ctx.flags, ctx.user, ctx.computer, ctx.dmLck}; }

std::string lockTablePath(const DataFolders &folders) { return lockFolder(folders) + kLockTableFile; }
std::string lockInfoPath(const DataFolders &folders) { return lockFolder(folders) + kLockInfoFile; }

// A missing lock table counts as not free, so callers that want to tell the two apart look for the
// file first. The answer holds only for the moment of the test; the lock itself is taken in
// TarloLockExclusive.
bool isTarloLockFree(const DataFolders &folders) {
    const auto path = dbf::os::resolveExisting(lockTablePath(folders));
    return path && canOpenExclusively(*path);
}

ExclusiveUseParts exclusiveUseParts(AppContext &ctx) { return {systemLockParts(ctx), dataModuleSet(ctx)}; }

// False means the caller must not go on. The data modules of the areas are closed along the way
// and nothing here opens them again, whatever the result.
bool LockForExclusiveUse(ExclusiveUseParts parts, ui::UserInterface &ui, TDataAreas areas, std::string_view reason,
                         const LockWaitSettings &wait) {
    // True from the wait means still locked, or no lock table.
    if (WaitForTarloLock(parts.lock, ui, wait)) return false;
    // This program's own tables must be closed before the test below, or they would count as files
    // in use.
    CloseDataModules(parts.modules, areas);
    std::vector<std::string> files;
    for (TDataAreas area :
         {daPupilData, daSchoolDataReturns, daComparative, daImport, daLookup, daAudit, daTemporary, daSettings})
        if (includesArea(areas, area)) ListFiles(areaFolder(parts.lock.folders, area), "*.dbf", files, true);
    if (!TestExclusiveUse(ui, files)) return false;
    return TarloLockExclusive(parts.lock, ui, reason);
}

// The open table is the lock, so it stays open on return. When only the owner's file cannot be
// written, the result is false with the table still open and the flag set; TarloUnlockExclusive
// clears both.
bool TarloLockExclusive(SystemLockParts lock, ui::UserInterface &ui, std::string_view reason) {
    try {
        TableComponent &lck = lock.dmLck.taLck;
        // Must come before open(), which is what takes the exclusive hold.
        lck.setExclusive(true);
        lck.open();
        lock.flags.SystemLockFlag = true;
        return WriteTarloLockFile(lock, ui, reason);
    } catch (const std::exception &e) {
        lock.flags.SystemLockFlag = false;
        ui.inform(MessageKind::Error, std::string("TarloLockExclusive failed with exception:") + "\r" + e.what() +
                                          "\r" + kCannotComplete + "\r\r" + kContactSupport);
        return false;
    }
}

bool WriteTarloLockFile(SystemLockParts lock, ui::UserInterface &ui, std::string_view reason) {
    const std::string path = dbf::os::resolveForCreate(lockInfoPath(lock.folders));
    // Written beside the file and renamed over it, so that a waiting user never reads half of it.
    core::PendingFile out(path);
    std::string error;
    // Section and key names must match those ShowLockOwner reads.
    std::ostringstream text;
    text << "[LOCKINFORMATION]\n"
         << "LockReason=" << iniValue(reason) << "\n"
         << "[USERINFORMATION]\n"
         << "Computer=" << iniValue(lock.computer.ComputerName) << "\n"
         << "Forename=" << iniValue(lock.user.CurrentUserForename) << "\n"
         << "Surname=" << iniValue(lock.user.CurrentUserSurname) << "\n"
         << "Telephone=" << iniValue(lock.user.CurrentUserTelephone) << "\n"
         << "Email=" << iniValue(lock.user.CurrentUserEmail) << "\n";
    // The steps stop at the first failure, so the file is replaced only after the whole text has
    // been written.
    if (out.create(error) && out.write(text.str(), error) && out.commit(error)) return true;
    ui.inform(MessageKind::Error, "Unable to access TARLO lock file to write lock record:\r    " + path + "\r" +
                                      kCannotComplete + "\r\r" + kContactSupport);
    return false;
}

void TarloUnlockExclusive(SystemLockParts lock, ui::UserInterface &ui) {
    try {
        TableComponent &lck = lock.dmLck.taLck;
        // Read before close(), after which the table no longer tells whether this program had it.
        const bool held = lck.isOpen();
        lck.close();
        lck.setExclusive(false);
        lock.flags.SystemLockFlag = false;
        // Only the holder's own file: an action that failed to take the lock also calls this, and
        // must not blank out the real holder's name for everyone waiting.
        if (held) {
            if (const auto info = dbf::os::resolveExisting(lockInfoPath(lock.folders))) fs::remove(*info);
        }
    } catch (const std::exception &) {
        ui.inform(MessageKind::Error, std::string("Unable to clear exclusive lock on TARLO") + "\r\r" +
                                          "Please  close and re-open TARLO before continuing" + "\r\r" +
                                          "If the problem persists, please make a note of any error message and " +
                                          "\r" + "contact your support provider for assistance.");
    }
}

// Returns true when the caller must give up: the lock is still taken, or there is no lock table to
// take.
bool WaitForTarloLock(SystemLockParts lock, ui::UserInterface &ui, const LockWaitSettings &wait) {
    if (!dbf::os::resolveExisting(lockTablePath(lock.folders))) {
        ui.inform(MessageKind::Error, missingLockTableMessage());
        lock.flags.SystemLockFlag = true;
        return true;
    }
    lock.flags.SystemLockFlag = !isTarloLockFree(lock.folders);
    if (lock.flags.SystemLockFlag) {
        TfmTarloLocked dialog(lock, ui, wait);
        ui.waitForLock(dialog);
    }
    // The dialog's recheck() clears the flag once the lock is free; a user who stops waiting
    // before that leaves it true.
    return lock.flags.SystemLockFlag;
}

TfmTarloLocked::TfmTarloLocked(SystemLockParts lock, ui::UserInterface &ui, const LockWaitSettings &settings)
    : lock_(lock), ui_(ui), settings_(settings) {
    // A caller may supply its own clock; without one the local time is used.
    if (!settings_.clock) settings_.clock = localNow;
    if (lock_.flags.SystemLockFlag) ShowLockOwner();
}

void TfmTarloLocked::ShowLockOwner() {
    // Set outside the try, so the time of the check is shown even when the owner is unknown.
    owner_.lastChecked = formatCheckTime(settings_.clock());
    try {
        const auto path = dbf::os::resolveExisting(lockInfoPath(lock_.folders));
        // Thrown to reach the handler below, which treats a missing file like an unreadable one.
        if (!path) throw std::runtime_error("no lock information");
        const IniFile ini = IniFile::load(*path);
        owner_.reason = ini.readString("LOCKINFORMATION", "LockReason");
        owner_.computer = ini.readString("USERINFORMATION", "Computer");
        owner_.forename = ini.readString("USERINFORMATION", "Forename");
        owner_.surname = ini.readString("USERINFORMATION", "Surname");
        owner_.telephone = ini.readString("USERINFORMATION", "Telephone");
        owner_.email = ini.readString("USERINFORMATION", "Email");
    } catch (const std::exception &) {
        // Every owner field is overwritten, so nothing from an earlier check or a partial read
        // remains.
        owner_.reason = "Exclusive lock reason unknown";
        owner_.computer = owner_.forename = owner_.surname = owner_.telephone = owner_.email =
            "Information not available.";
    }
}

// True once the lock is free and the wait can end. Otherwise the flag stays set and the user goes
// on waiting.
bool TfmTarloLocked::recheck() {
    if (!dbf::os::resolveExisting(lockTablePath(lock_.folders))) {
        ui_.inform(MessageKind::Error, missingLockTableMessage());
        lock_.flags.SystemLockFlag = true;
        return false;
    }
    if (isTarloLockFree(lock_.folders)) {
        lock_.flags.SystemLockFlag = false;
        return true;
    }
    // The details are read again because the lock may have passed to someone else since the last
    // check.
    ShowLockOwner();
    return false;
}

}  // namespace tarlo::core
