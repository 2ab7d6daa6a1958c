/*
 * Takes a new evidence number from the counter table, writes the files named after it and fills
 * the table row for the item. The caller joins the steps: the number from AllocateEvidenceId goes
 * into storeEvidenceFiles, and the names that returns go into the row, which fillNewEvidenceRow
 * leaves to the caller, or to removeStoredEvidence when the row fails. Table errors in taking a
 * number become messages to the user, while file errors are thrown as EvidenceStoreError. Both
 * kinds of stored content, bytes in memory and a copied source, pass through writeStoredFile.
 */
#include "pupils/evidence/EvidenceStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/modules/TdmSettings.h"
#include "core/base/PendingFile.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"
#include "core/modules/CounterValue.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"

namespace tarlo::pupils::evidence {

namespace {

namespace fs = std::filesystem;

std::string systemError(int err) { return std::strerror(err); }

// Writes a file of the data tree under a temporary name in its folder and renames it into place
// once complete, read-only for everyone, never over a file already there. `fill` writes the
// content through the pending file.
template <class Fill>
void writeStoredFile(const std::string &folder, const std::string &name, Fill fill) {
    std::error_code ec;
    // The error code is not looked at, because a folder that could not be made shows up when the
    // pending file is created below.
    fs::create_directories(folder, ec);
    const std::string target = folder + "/" + name;
    // Refuses a taken name before any content is written. A file that appears after this check is
    // still met by Replace::Never at the commit.
    if (dbf::os::resolveExisting(target))
        throw EvidenceStoreError("Cannot store evidence as '" + target + "': a file of that name exists already");
    core::PendingFile out(target);
    std::string error;
    if (!out.create(error)) throw EvidenceStoreError("Cannot write to the folder '" + folder + "': " + error);
    fill(out, target);
    // The mode is set before the rename, so the file is already read-only when it appears under
    // its final name.
    if (!out.finish(error, 0444)) throw EvidenceStoreError("Cannot write '" + target + "': " + error);
    if (!out.commit(error, core::PendingFile::Replace::Never))
        throw EvidenceStoreError("Cannot store evidence as '" + target + "': " + error);
}

void writeBytes(const std::string &folder, const std::string &name, const std::string &bytes) {
    writeStoredFile(folder, name, [&](core::PendingFile &out, const std::string &target) {
        std::string error;
        if (!out.write(bytes, error)) throw EvidenceStoreError("Cannot write '" + target + "': " + error);
    });
}

// A file descriptor closed on every path out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

void copyFile(const std::string &folder, const std::string &name, const std::string &source) {
    Fd in;
    // The source is opened before writeStoredFile starts, so an unreadable source is reported
    // before a folder or temporary file is made.
    in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) throw EvidenceStoreError("Cannot read '" + source + "': " + systemError(errno));
    writeStoredFile(folder, name, [&](core::PendingFile &out, const std::string &target) {
        char buf[1 << 16];
        std::string error;
        for (;;) {
            const ssize_t n = ::read(in.fd, buf, sizeof buf);
            // A read interrupted by a signal is tried again; other errors end the copy with an
            // exception, and 0 bytes mean the end of the source.
            if (n < 0) {
                if (errno == EINTR) continue;
                throw EvidenceStoreError("Cannot read '" + source + "': " + systemError(errno));
            }
            if (n == 0) break;
            if (!out.write(std::string_view(buf, static_cast<std::size_t>(n)), error))
                throw EvidenceStoreError("Cannot write '" + target + "': " + error);
        }
    });
}

// An empty name stands for a file the item does not have. The result of unlink is ignored, so a
// missing file is passed over; the 0444 mode does not hinder removal, which depends on the
// folder's permissions.
void removeIfThere(const std::string &folder, const std::string &name) {
    if (name.empty() || !isStoredNameSafe(name)) return;
    ::unlink((folder + "/" + name).c_str());
}

}  // namespace

std::optional<int> takeNextEvidenceId(dbf::Cursor &counter, int lockWaitMs) {
    return core::takeNextCounterValue(counter, "NEXT_ID", lockWaitMs);
}

std::optional<int> AllocateEvidenceId(core::TdmSettings &settingsTables, ui::UserInterface &ui, int lockWaitMs) {
    core::TableComponent &counter = settingsTables.taCounter;
    std::optional<int> id;
    bool failed = false;
    try {
        // A counter left open elsewhere is closed first, so the number is taken on a freshly
        // opened table.
        if (counter.isOpen()) counter.close();
        counter.open();
        id = takeNextEvidenceId(counter, lockWaitMs);
    } catch (const dbf::DbfError &) {
        failed = true;
    }
    // Runs after success and failure alike. An error in closing does not change the outcome, as
    // the number has been taken or refused by then.
    try {
        if (counter.isOpen()) counter.close();
    } catch (const dbf::DbfError &) {}
    if (failed) {
        ui.inform(ui::MessageKind::Error, kEvidenceIdError);
        return std::nullopt;
    }
    // No table error and still no number means that the lock was not had in time, which the user
    // can cure by trying again.
    if (!id) ui.inform(ui::MessageKind::Error, kEvidenceIdLocked);
    return id;
}

// School number "123 " with id 45 and ".jpg" gives "123_45.jpg"; an empty extension gives
// "123_45".
std::string storedEvidenceName(std::string_view schoolNumber, int id, std::string_view extension) {
    return core::trimmed(schoolNumber) + "_" + std::to_string(id) + std::string(extension);
}

StoredEvidence storeEvidenceFiles(const core::DataFolders &folders, std::string_view schoolNumber, int id,
                                  const std::string &sourcePath, const PreparedEvidence &prepared) {
    StoredEvidence stored;
    // A re-encoded picture is named for its new content, so "photo.PNG" is stored with ".jpg". A
    // copied source keeps its extension as written, capitals included.
    const std::string extension = prepared.storedJpeg ? std::string(".jpg") : fileExtension(sourcePath);
    stored.fileName = storedEvidenceName(schoolNumber, id, extension);
    if (!isStoredNameSafe(stored.fileName))
        throw EvidenceStoreError("Cannot store '" + sourcePath + "' as evidence: the school number is not set");
    if (prepared.storedJpeg)
        writeBytes(folders.EvidenceFolder, stored.fileName, *prepared.storedJpeg);
    else
        copyFile(folders.EvidenceFolder, stored.fileName, sourcePath);
    if (prepared.thumbnailBmp) {
        const std::string thumbnail = storedEvidenceName(schoolNumber, id, ".bmp");
        // The evidence file is already in place here, so a failed thumbnail takes it away again
        // before the same exception goes on to the caller.
        try {
            writeBytes(folders.ThumbnailsFolder, thumbnail, *prepared.thumbnailBmp);
        } catch (...) {
            removeIfThere(folders.EvidenceFolder, stored.fileName);
            throw;
        }
        stored.thumbnail = thumbnail;
    }
    return stored;
}

void removeStoredEvidence(const core::DataFolders &folders, const StoredEvidence &stored) {
    removeIfThere(folders.EvidenceFolder, stored.fileName);
    removeIfThere(folders.ThumbnailsFolder, stored.thumbnail);
}

SourceFileFacts sourceFileFacts(const std::string &sourcePath) {
    struct stat st {};
    if (::stat(sourcePath.c_str(), &st) != 0)
        throw EvidenceStoreError("Cannot read '" + sourcePath + "': " + systemError(errno));
    SourceFileFacts f;
    std::error_code ec;
    // Normalising works on the text alone and follows no symbolic links: "/a/b/../c.txt" gives
    // folder "/a" and name "c.txt". If no absolute path can be had, the path is used as given.
    const fs::path absolute = fs::absolute(fs::path(sourcePath), ec);
    const fs::path path = ec ? fs::path(sourcePath) : absolute.lexically_normal();
    f.name = path.filename().string();
    f.folder = path.parent_path().string();
    std::tm tm{};
    const std::time_t t = st.st_mtime;
    ::localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    f.stamp = buf;
    // Made from the same local time as the stamp, so the two agree on the day. `tm` counts years
    // from 1900 and months from 0: March 2011 is 111 and 2.
    f.date = dbf::Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return f;
}

void fillNewEvidenceRow(dbf::Cursor &evidence, const std::vector<std::string> &aspectFields, const std::string &year,
                        double pupilId, const SourceFileFacts &source, dbf::Date today) {
    namespace E = fields::Evidence;
    core::CursorRecord row(evidence, E::Table{});
    row.set(E::YEAR, year);
    row.set(E::PUPIL_ID, pupilId);
    row.set(E::SRC_FNAME, source.name);
    row.set(E::SRC_FPATH, source.folder);
    row.set(E::SRC_FSTAMP, source.stamp);
    // Only a proposal, which the user may change: cut to the field, never inside a character.
    row.set(E::SUMMARY, core::cutUtf8(fileStem(source.name), 50));
    row.set(E::EVID_DATE, source.date);
    row.set(E::IMPORTED, today);
    // The aspect field names are known only at run time, so they are set by name on the cursor and
    // not through the typed row.
    for (const std::string &field : aspectFields) evidence.setField(field, dbf::Value::logical(false));
}

}  // namespace tarlo::pupils::evidence
