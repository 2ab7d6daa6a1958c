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

#include "core/AppContext.h"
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

// A file descriptor closed on every path out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

void writeAll(int fd, const char *data, std::size_t size, const std::string &what) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EvidenceStoreError("Cannot write " + what + ": " + systemError(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Moves `from` to `to` unless `to` exists already.
bool renameNoReplace(const std::string &from, const std::string &to, int &err) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        err = errno;
        return false;
    }
    // A file system without the flag: a hard link fails on an existing name as well.
    if (::link(from.c_str(), to.c_str()) != 0) {
        err = errno;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

// Writes a file of the data tree under a temporary name in its folder and renames it into place
// once complete, read-only for everyone. `fill` writes the content to the descriptor.
template <class Fill>
void writeStoredFile(const std::string &folder, const std::string &name, Fill fill) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string target = folder + "/" + name;
    if (dbf::os::resolveExisting(target))
        throw EvidenceStoreError("Cannot store evidence as '" + target + "': a file of that name exists already");
    std::string temp = folder + "/." + name + ".XXXXXX";
    Fd out;
    out.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out.fd < 0) throw EvidenceStoreError("Cannot write to the folder '" + folder + "': " + systemError(errno));
    try {
        fill(out.fd, target);
        if (::fsync(out.fd) != 0 || ::fchmod(out.fd, 0444) != 0)
            throw EvidenceStoreError("Cannot write '" + target + "': " + systemError(errno));
        const int fd = out.fd;
        out.fd = -1;
        if (::close(fd) != 0) throw EvidenceStoreError("Cannot write '" + target + "': " + systemError(errno));
        int err = 0;
        if (!renameNoReplace(temp, target, err))
            throw EvidenceStoreError("Cannot store evidence as '" + target + "': " + systemError(err));
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

void writeBytes(const std::string &folder, const std::string &name, const std::string &bytes) {
    writeStoredFile(folder, name, [&](int fd, const std::string &target) {
        writeAll(fd, bytes.data(), bytes.size(), "'" + target + "'");
    });
}

void copyFile(const std::string &folder, const std::string &name, const std::string &source) {
    Fd in;
    in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) throw EvidenceStoreError("Cannot read '" + source + "': " + systemError(errno));
    writeStoredFile(folder, name, [&](int fd, const std::string &target) {
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in.fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw EvidenceStoreError("Cannot read '" + source + "': " + systemError(errno));
            }
            if (n == 0) break;
            writeAll(fd, buf, static_cast<std::size_t>(n), "'" + target + "'");
        }
    });
}

void removeIfThere(const std::string &folder, const std::string &name) {
    if (name.empty() || !isStoredNameSafe(name)) return;
    ::unlink((folder + "/" + name).c_str());
}

}  // namespace

std::optional<int> takeNextEvidenceId(dbf::Cursor &counter, int lockWaitMs) {
    return core::takeNextCounterValue(counter, "NEXT_ID", lockWaitMs);
}

std::optional<int> AllocateEvidenceId(core::AppContext &ctx, ui::UserInterface &ui, int lockWaitMs) {
    core::TableComponent &counter = ctx.dmSettings.taCounter;
    std::optional<int> id;
    bool failed = false;
    try {
        if (counter.isOpen()) counter.close();
        counter.open();
        id = takeNextEvidenceId(counter, lockWaitMs);
    } catch (const dbf::DbfError &) {
        failed = true;
    }
    try {
        if (counter.isOpen()) counter.close();
    } catch (const dbf::DbfError &) {}
    if (failed) {
        ui.inform(ui::MessageKind::Error, kEvidenceIdError);
        return std::nullopt;
    }
    if (!id) ui.inform(ui::MessageKind::Error, kEvidenceIdLocked);
    return id;
}

std::string storedEvidenceName(std::string_view schoolNumber, int id, std::string_view extension) {
    return core::trimmed(schoolNumber) + "_" + std::to_string(id) + std::string(extension);
}

StoredEvidence storeEvidenceFiles(const core::DataFolders &folders, std::string_view schoolNumber, int id,
                                  const std::string &sourcePath, const PreparedEvidence &prepared) {
    StoredEvidence stored;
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
    for (const std::string &field : aspectFields) evidence.setField(field, dbf::Value::logical(false));
}

}  // namespace tarlo::pupils::evidence
