#pragma once
// ZIP archives of data folders over libzip: choosing files by masks, writing an archive (fastest
// deflate, UTF-8 names, optional AES-256), testing every entry to its end, reading the comment and
// extracting entries. No Qt. Failures reach the caller's failure handler with the file they
// concern; progress goes to a percentage callback.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::core {

// What the archiver reports while it works.
struct ArchiveEvents {
    // A file that could not be read, written or tested, and why.
    std::function<void(const std::string &file, const std::string &message)> fileFailure;
    // Overall percentage of the current operation, 0..100.
    std::function<void(double percent)> progress;
};

// Opens a file that is being added; tests replace it to make one file fail while it is read.
// Returns an open descriptor or -1 with errno set.
using ArchiveFileOpener = std::function<int(const std::string &path)>;

// Files below `baseDir` that the masks select, relative to it, with "/" between folders, each
// once, in mask order and by name within a mask. A mask is a relative folder and a name pattern
// ("Data/PPD/*.dbf"); the pattern and the folder are matched without regard to case ("*" and "?"
// wildcards, "*.*" is every file), only in that folder, hidden and read-only files included.
// An exclusion mask removes the files it matches.
std::vector<std::string> selectArchiveFiles(const std::string &baseDir, const std::vector<std::string> &masks,
                                            const std::vector<std::string> &exclusions);
// Case-insensitive wildcard match of a name against a pattern ("*" any run, "?" one character).
bool matchesMask(std::string_view name, std::string_view pattern);

// Whether this libzip can write and read AES-256 entries.
bool archiveEncryptionSupported();

// Writes a new archive. Files are read when the archive is closed; the whole archive is written
// to a temporary file beside the target and renamed over it, so a failed close leaves nothing.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Fails (false, error set) when the file exists already or cannot be created.
    bool create(const std::string &path, std::string &error);
    // Every entry added afterwards is AES-256 encrypted with this password; empty: none.
    void setPassword(std::string password) { password_ = std::move(password); }
    void setComment(std::string comment) { comment_ = std::move(comment); }
    void setOpener(ArchiveFileOpener opener) { opener_ = std::move(opener); }
    // Adds the file `baseDir/relative` under the entry name `relative`.
    bool addFile(const std::string &baseDir, const std::string &relative, std::string &error);
    // Writes the archive; false after the failure was reported (a failing file through
    // events.fileFailure, anything else in `error`). The writer is closed either way.
    bool close(const ArchiveEvents &events, std::string &error);
    // Drops the archive without writing it.
    void discard();

private:
    struct Source;
    void *zip_ = nullptr;
    std::string password_;
    std::string comment_;
    ArchiveFileOpener opener_;
    std::vector<std::unique_ptr<Source>> sources_;
};

struct ZipEntry {
    std::uint64_t index = 0;
    std::string name;  // as stored, "\" turned into "/"
    std::uint64_t size = 0;
    bool directory = false;
    bool symlink = false;
    std::uint32_t unixMode = 0;  // the permission bits a Unix archiver stored; 0 when none
    bool encrypted = false;
    std::uint16_t encryptionMethod = 0;
};

// Reads an archive.
class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool open(const std::string &path, std::string &error);
    void setPassword(const std::string &password);
    void close();
    bool isOpen() const { return zip_ != nullptr; }

    std::string comment() const;
    const std::vector<ZipEntry> &entries() const { return entries_; }

    // Reads every entry to its end, checking its CRC (and its password); true when all passed.
    // Each failing entry is reported; the test goes on with the next. Here and in extract(), an
    // entry fails as soon as it inflates beyond the size its header declares.
    bool testAll(const ArchiveEvents &events);
    // Writes the entry's content to `path` (created or replaced); false after reporting it.
    bool extract(const ZipEntry &entry, const std::string &path, const ArchiveEvents &events);

private:
    bool readEntry(const ZipEntry &entry, const std::function<bool(const char *, std::size_t)> &sink,
                   std::string &error);

    void *zip_ = nullptr;
    std::vector<ZipEntry> entries_;
};

// Replaces the comment of a finished archive without rewriting it: only the end record at the
// end of the file changes. False with `error` when the file holds no plain end record.
bool setArchiveCommentInPlace(const std::string &path, std::string_view comment, std::string &error);

}  // namespace tarlo::core
