/*
 * Makes ZIP archives of the data folders before bulk changes and reads the date back out of their
 * names. CreateRestorePoint checks the system lock, turns the scope into file masks, closes the
 * modules of those areas and passes on to WriteRestorePointArchive, which writes, tests and then
 * marks the archive. ZipFailureFlag links the stages: the archiver's events set it and the next
 * stage runs only while it is clear. The finished comment comes last, so an archive cut short
 * still carries the "may be corrupted" one.
 */
#include "core/archive/RestorePoint.h"

#include <cstdio>
#include <filesystem>

#include "core/AppContext.h"
#include "core/conversions/Conversion.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace fs = std::filesystem;
using ui::MessageKind;

std::string backupComment(const InstallationFlags &installation) {
    const std::string &number = installation.LaModule ? installation.LaNumber : installation.SchoolNumber;
    return number + "DataBackup" + ",DS_1.0";
}

// The result has a fixed width of 17 characters for years up to 9999, and restorePointDate depends
// on this because it reads the parts by position.
std::string restorePointStamp(const LocalDateTime &t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

std::string restorePointFileName(const LocalDateTime &t, std::string_view name) {
    return std::string(kRestorePointPrefix) + restorePointStamp(t) + "_" + std::string(name) + ".zip";
}

std::optional<std::string> restorePointDate(std::string_view fileName) {
    // 30 is the 13 characters of the prefix plus the 17 of the stamp. A shorter name has to leave
    // here, since the code below indexes all 17 without further checks.
    if (fileName.size() < 30) return std::nullopt;
    const std::string_view s = fileName.substr(13, 17);  // YYYY-MM-DD HHMMSS
    // Gives -1 as soon as a character is not a digit, which the range tests below then reject
    // along with real values out of range.
    const auto number = [&](std::size_t from, std::size_t count) {
        int n = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (s[i] < '0' || s[i] > '9') return -1;
            n = n * 10 + (s[i] - '0');
        }
        return n;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(13, 2), second = number(15, 2);
    if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    // This comes after the month has been checked because month - 1 is the index. February gets
    // its extra day here: 2024-02-29 passes as 28 + 1, while 2023-02-29 is refused.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > days[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    // Shown in the UK form the program uses everywhere: dd/mm/yyyy.
    return std::string(s.substr(8, 2)) + "/" + std::string(s.substr(5, 2)) + "/" + std::string(s.substr(0, 4)) + " " +
           std::string(s.substr(11, 2)) + ":" + std::string(s.substr(13, 2)) + ":" + std::string(s.substr(15, 2));
}

// Areas and masks belong together: the areas are closed before the masked files are read, so a
// mask added for another folder needs its area here too. A scope without a case would keep the
// defaults, all areas and no masks.
RestorePointFiles restorePointFiles(TTarloBackupType scope) {
    static const char *const fullFolders[] = {"Data/PPD", "Data/SET", "Data/CMP", "Data/IMP", "Data/LKP", "Data/AUD"};
    RestorePointFiles f;
    switch (scope) {
    case TTarloBackupType::BCK_FULL:
    case TTarloBackupType::BCK_EVIDENCE:
        f.areas = daAll;
        // Two extensions over six folders give 12 masks, tables before indexes; the evidence scope
        // adds two more.
        for (const char *ext : {"*.dbf", "*.nsx"})
            for (const char *folder : fullFolders) f.masks.push_back(std::string(folder) + "/" + ext);
        if (scope == TTarloBackupType::BCK_EVIDENCE) {
            f.masks.push_back("Evidence/*.*");
            f.masks.push_back("Thumbnails/*.*");
        }
        break;
    case TTarloBackupType::BCK_GUEST_DATA:
        f.areas = daSettings | daComparative | daPupilData | daAudit;
        f.masks = {"Data/PPD/*.dbf", "Data/SET/SiteSettings.*", "Data/CMP/*.dbf", "Data/AUD/*.dbf",
                   "Data/PPD/*.nsx", "Data/CMP/*.nsx",          "Data/AUD/*.nsx"};
        // These names would otherwise be matched by the Data/PPD and Data/AUD masks above.
        f.exclusions = {"Data/PPD/AddQuals.*", "Data/PPD/Evidence.*", "Data/PPD/Notes.*", "Data/PPD/UserQualTypes.*",
                        "Data/AUD/Computers.*"};
        f.encrypted = true;
        break;
    case TTarloBackupType::BCK_PUPILDATA:
        f.areas = daPupilData | daAudit;
        f.masks = {"Data/PPD/*.dbf", "Data/PPD/*.nsx", "Data/AUD/*.dbf", "Data/AUD/*.nsx"};
        break;
    }
    return f;
}

ArchiveEvents mainArchiverEvents(LockAndArchiveFlags &flags, ui::UserInterface &ui) {
    ArchiveEvents events;
    // Both handlers hold references, so the events must not outlive the flags or the user
    // interface.
    events.fileFailure = [&flags, &ui](const std::string &file, const std::string &message) {
        flags.ZipFailureFlag = true;
        ui.inform(MessageKind::Error, "Error processing file: " + file + "\r" + "\r" + message);
    };
    events.progress = [&ui](double percent) { ui.progress().setStagePercent(percent); };
    return events;
}

namespace {

// The folder of the archive, and a name no archive there has yet: a taken name gets " (2)",
// " (3)" ... before ".zip" so that two restore points never overwrite each other.
std::string freeArchivePath(const std::string &folder, const std::string &fileName) {
    // Cuts off the four characters of ".zip", which the name must end with. With "A.zip" and "A
    // (2).zip" already in the folder the result is "A (3).zip".
    const std::string stem = fileName.substr(0, fileName.size() - 4);
    std::string path = folder + "/" + fileName;
    for (int n = 2; fs::exists(path); ++n) path = folder + "/" + stem + " (" + std::to_string(n) + ").zip";
    return path;
}

}  // namespace

bool WriteRestorePointArchive(RestorePointArchiveParts parts, ui::UserInterface &ui, std::string_view name,
                              const RestorePointFiles &files, std::string &error, std::string *archivePath,
                              const RestorePointOptions &options) {
    // A failure left over from earlier archive work would otherwise count as one of this run.
    parts.flags.ZipFailureFlag = false;
    const LocalDateTime now = options.clock ? options.clock() : localNow();

    ui::ProgressScope progress(ui.progress(), {.caption = "Create TARLO system restore point",
                                               .status = "Creating restore point",
                                               .stepDivisor = 4,
                                               .barVisible = true});
    const ArchiveEvents events = mainArchiverEvents(parts.flags, ui);

    std::string folder =
        parts.folders.UserBackupFolder.empty() ? parts.folders.BackupsFolder : parts.folders.UserBackupFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string archive = freeArchivePath(folder, restorePointFileName(now, name));
    // The path is handed out before anything is written, so the caller may hold one even when the
    // result is false.
    if (archivePath) *archivePath = archive;
    const std::string password = files.encrypted ? parts.archivePassword : std::string();

    bool failed = false;
    {
        // The writer lives in its own block so that it is gone before the archive is opened again
        // for the test.
        ZipWriter writer;
        std::string why;
        if (files.encrypted && !archiveEncryptionSupported()) {
            error = "Cannot create archive file\rThis computer's ZIP library cannot encrypt archives.\r";
            return false;
        }
        if (!writer.create(archive, why)) {
            error = "Cannot create archive file\r" + why + "\r";
            return false;
        }
        writer.setPassword(password);
        writer.setComment(std::string(kCorruptArchiveComment));
        writer.setOpener(options.opener);
        for (const std::string &relative :
             selectArchiveFiles(parts.folders.DataDirectory, files.masks, files.exclusions)) {
            if (!writer.addFile(parts.folders.DataDirectory, relative, why)) {
                events.fileFailure(relative, why);
                break;
            }
        }
        if (parts.flags.ZipFailureFlag) {
            writer.discard();
        } else if (!writer.close(events, why) && !why.empty()) {
            // Reporting through the event also sets ZipFailureFlag, which the next check turns
            // into a failed run.
            events.fileFailure(archive, why);
        }
        if (parts.flags.ZipFailureFlag) {
            error = "Cannot create archive file\r";
            failed = true;
        }
    }

    if (!failed) {
        ui.progress().SetProgressPosition(0);
        ui.progress().setStatus("Verifying restore point");
        ZipReader reader;
        std::string why;
        if (!reader.open(archive, why)) {
            events.fileFailure(archive, why);
        } else {
            // This must be the password the writer used; it is empty for scopes that are not
            // encrypted. Failures of the test come back through ZipFailureFlag.
            reader.setPassword(password);
            reader.testAll(events);
        }
        // Closed before the file is changed in place or deleted below.
        reader.close();
        if (parts.flags.ZipFailureFlag) {
            error = "Errors occurred in the archive file: " + archive + "\r";
            failed = true;
        }
    }

    if (!failed) {
        std::string why;
        if (!setArchiveCommentInPlace(archive, backupComment(parts.installation), why)) {
            error = "Errors occurred in the archive file: " + archive + "\r" + why + "\r";
            failed = true;
        }
    }

    if (failed) {
        std::error_code ec;
        // The error_code overloads keep a file system error from throwing here; a file that cannot
        // be removed is added to the message instead.
        if (fs::exists(archive, ec) && !fs::remove(archive, ec))
            error += "Failed to delete archive file: " + archive + "\r";
    }
    return !failed;
}

RestorePointParts restorePointParts(AppContext &ctx) {
    return {{ctx.folders, ctx.flags, ctx.installation, ctx.archivePassword}, dataModuleSet(ctx), ctx.backupTypes};
}

bool CreateRestorePoint(RestorePointParts parts, ui::UserInterface &ui, std::string_view name, TTarloBackupType scope,
                        std::string *archivePath, const RestorePointOptions &options) {
    std::string error;
    bool ok = false;
    if (!parts.archive.flags.SystemLockFlag) {
        error = "TARLO must be locked before backing up data.";
    } else {
        const RestorePointFiles files = restorePointFiles(scope);
        // The tables must be closed before their files are copied, so this precedes the writing.
        CloseDataModules(parts.modules, files.areas);
        ok = WriteRestorePointArchive(parts.archive, ui, name, files, error, archivePath, options);
    }
    if (!ok)
        ui.inform(MessageKind::Error, "An error occurred while backing up TARLO data:" + std::string("\r\r") + error);
    return ok;
}

bool CreateRestorePointOfType(RestorePointParts parts, ui::UserInterface &ui, std::string_view backupTypeCode,
                              TTarloBackupType scope, std::string *archivePath, const RestorePointOptions &options) {
    const auto index = BackupTypeIndex(parts.backupTypes.BackupTypeTags, backupTypeCode);
    if (!index) {
        ui.inform(MessageKind::Error, InvalidBackupTypeMessage(backupTypeCode));
        return false;
    }
    // The index was found in the tags, so the file names must run parallel to them; at() throws if
    // that list is shorter.
    return CreateRestorePoint(parts, ui, parts.backupTypes.BackupTypeFileNames.at(static_cast<std::size_t>(*index)),
                              scope, archivePath, options);
}

}  // namespace tarlo::core
