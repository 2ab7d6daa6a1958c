/*
 * Selects files by mask, packs them into a new ZIP through libzip, reads and tests archives, and
 * swaps the comment of a finished one. Writing is deferred: addFile() only registers a callback
 * source, and the file's bytes are read when close() calls zip_close. A password must therefore be
 * set before the files it covers are added, while a comment may follow until close(). On the
 * reading side open() takes a snapshot of the entry list, setPassword() needs the open handle, and
 * testAll() and extract() both pull their data through readEntry(), which checks the length
 * against the header.
 */
#include "core/archive/Archiver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/base/Text.h"

namespace tarlo::core {

namespace fs = std::filesystem;

namespace {

zip_t *asZip(void *p) { return static_cast<zip_t *>(p); }

// The text belongs to the zip_error_t, so it is copied into a string before zip_error_fini
// releases it.
std::string zipErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string s = zip_error_strerror(&e);
    zip_error_fini(&e);
    return s;
}

}  // namespace

// "*.*" is answered up front because the general matcher would demand a dot and so miss a name
// such as README.
bool matchesMask(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    // Iterative wildcard match with one back-track point, on lower-case text.
    const std::string n = core::lowerAscii(name), p = core::lowerAscii(pattern);
    // `star` is the position of the last "*" and `mark` the first name character not yet given to
    // it. With "a*b" on "axbyb", the "b" at 2 matches but the pattern ends too early, so the star
    // is widened until the "b" at 4 ends both.
    std::size_t i = 0, j = 0, star = std::string::npos, mark = 0;
    while (i < n.size()) {
        if (j < p.size() && (p[j] == '?' || p[j] == n[i])) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == '*') {
            star = j++;
            mark = i;
        } else if (star != std::string::npos) {
            // A mismatch after a star lets the star swallow one more character and retries the
            // rest of the pattern. Only the latest star needs this, as widening an earlier one
            // could gain nothing.
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == '*') ++j;
    // Trailing stars match an empty run; any other pattern text left over means the name was too
    // short.
    return j == p.size();
}

namespace {

struct MaskParts {
    std::string folder;  // relative, "" for the base
    std::string pattern;
};

// Splits at the last separator after turning "\" into "/": "Data\PPD\*.dbf" gives folder
// "Data/PPD" and pattern "*.dbf".
MaskParts splitMask(const std::string &mask) {
    std::string m = mask;
    std::replace(m.begin(), m.end(), '\\', '/');
    const auto slash = m.rfind('/');
    if (slash == std::string::npos) return {"", m};
    return {m.substr(0, slash), m.substr(slash + 1)};
}

// The folder below base whose path equals `relative` without regard to case, or empty.
std::string resolveFolder(const std::string &baseDir, const std::string &relative) {
    // Walks down one component at a time and builds the result from the names found on disk, so
    // "data/ppd" may come back as "Data/PPD". A ".." component finds nothing, since
    // directory_iterator does not list dot and dot-dot.
    fs::path at(baseDir);
    std::string resolved;
    std::size_t from = 0;
    while (from < relative.size()) {
        const auto to = relative.find('/', from);
        const std::string part = relative.substr(from, to == std::string::npos ? std::string::npos : to - from);
        from = to == std::string::npos ? relative.size() : to + 1;
        if (part.empty()) continue;
        std::error_code ec;
        std::string found;
        for (const auto &e : fs::directory_iterator(at, ec)) {
            if (e.is_directory(ec) && core::lowerAscii(e.path().filename().string()) == core::lowerAscii(part)) {
                found = e.path().filename().string();
                break;
            }
        }
        if (found.empty()) return {};
        at /= found;
        resolved += (resolved.empty() ? "" : "/") + found;
    }
    // The base itself is returned as ".", which keeps the empty string free to mean that a folder
    // was not found.
    return resolved.empty() ? std::string(".") : resolved;
}

}  // namespace

// Each mask is resolved, listed, sorted and filtered in turn. A mask whose folder does not exist
// adds nothing and raises no error.
std::vector<std::string> selectArchiveFiles(const std::string &baseDir, const std::vector<std::string> &masks,
                                            const std::vector<std::string> &exclusions) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string &mask : masks) {
        const MaskParts m = splitMask(mask);
        const std::string folder = resolveFolder(baseDir, m.folder);
        if (folder.empty()) continue;
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(fs::path(baseDir) / folder, ec))
            if (e.is_regular_file(ec) && matchesMask(e.path().filename().string(), m.pattern))
                names.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting makes the order within a mask repeatable.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            const std::string relative = folder == "." ? name : folder + "/" + name;
            bool excluded = false;
            for (const std::string &x : exclusions) {
                const MaskParts xm = splitMask(x);
                // splitMask() gives "" for the base where resolveFolder() gives ".", so the two
                // spellings are aligned before the folders are compared.
                const std::string xFolder = folder == "." ? std::string() : folder;
                if (core::lowerAscii(xm.folder) == core::lowerAscii(xFolder) && matchesMask(name, xm.pattern))
                    excluded = true;
            }
            // The lower-case path is the key, so a file selected by two masks is taken once, at
            // the place of the first mask.
            if (!excluded && seen.insert(core::lowerAscii(relative)).second) out.push_back(relative);
        }
    }
    return out;
}

// The second argument asks about encrypting (1) and decrypting (0) separately; both are needed.
bool archiveEncryptionSupported() {
    return zip_encryption_method_supported(ZIP_EM_AES_256, 1) && zip_encryption_method_supported(ZIP_EM_AES_256, 0);
}

// ---------------------------------------------------------------- writing

// One file added to an archive, read through our own source so that a file failing while it is
// read is known by name.
struct ZipWriter::Source {
    std::string path;
    std::string relative;
    // Points at the writer's opener_, so the opener in force when libzip opens the file is the one
    // used.
    const ArchiveFileOpener *opener = nullptr;
    int fd = -1;
    bool failed = false;
    std::string failure;
    zip_error_t error;

    Source() { zip_error_init(&error); }
    ~Source() {
        if (fd >= 0) ::close(fd);
        zip_error_fini(&error);
    }

    // Keeps the reason with this file, because the error on the zip handle does not say which file
    // failed. The return value of -1 is what the callback must hand libzip for a failed command.
    zip_int64_t fail(int code, int sys) {
        failed = true;
        failure = sys ? std::strerror(sys) : zipErrorText(code);
        zip_error_set(&error, code, sys);
        return -1;
    }

    // libzip drives this during zip_close: it opens, reads until 0 and closes, and asks for the
    // error after a command returned -1.
    static zip_int64_t callback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto &s = *static_cast<Source *>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            s.fd = (s.opener && *s.opener) ? (*s.opener)(s.path) : ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (s.fd < 0) return s.fail(ZIP_ER_OPEN, errno);
            return 0;
        case ZIP_SOURCE_READ: {
            // A read interrupted by a signal is repeated; 0 passes through as the end of the file.
            for (;;) {
                const ssize_t n = ::read(s.fd, data, len);
                if (n >= 0) return n;
                if (errno != EINTR) return s.fail(ZIP_ER_READ, errno);
            }
        }
        case ZIP_SOURCE_CLOSE:
            if (s.fd >= 0) ::close(s.fd);
            // Resetting the descriptor stops the destructor from closing the same number a second
            // time.
            s.fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            // Only the modification time is reported, with the current time standing in when stat
            // fails. The size is left unset, so the length comes from what is actually read.
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            struct stat sb {};
            if (::stat(s.path.c_str(), &sb) == 0) {
                st->mtime = sb.st_mtime;
                st->valid |= ZIP_STAT_MTIME;
            } else {
                st->mtime = std::time(nullptr);
                st->valid |= ZIP_STAT_MTIME;
            }
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&s.error, data, len);
        // Nothing is deleted here: the Source belongs to a unique_ptr of the writer, not to
        // libzip.
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Seeking is not offered, so libzip reads each file once from front to back.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }
};

ZipWriter::ZipWriter() = default;

ZipWriter::~ZipWriter() { discard(); }

// Drops any archive still in progress first. ZIP_EXCL makes an existing file an error instead of
// opening it for change. The password, comment and opener are not reset, so a reused writer
// carries them into the next archive.
bool ZipWriter::create(const std::string &path, std::string &error) {
    discard();
    int code = 0;
    zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!zip_) {
        error = zipErrorText(code);
        return false;
    }
    return true;
}

// Needs a successful create() before it. The file is not opened here, so a missing or unreadable
// one only shows up in close().
bool ZipWriter::addFile(const std::string &baseDir, const std::string &relative, std::string &error) {
    auto source = std::make_unique<Source>();
    source->path = (fs::path(baseDir) / relative).string();
    source->relative = relative;
    source->opener = &opener_;
    zip_source_t *src = zip_source_function(asZip(zip_), &Source::callback, source.get());
    if (!src) {
        error = zip_strerror(asZip(zip_));
        return false;
    }
    // ZIP_FL_OVERWRITE lets a second file of the same entry name replace the first. On success
    // libzip takes over `src`; on failure it stays ours and must be freed.
    const zip_int64_t index = zip_file_add(asZip(zip_), relative.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(src);
        error = zip_strerror(asZip(zip_));
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(asZip(zip_), i, ZIP_CM_DEFLATE, 1) != 0 ||
        (!password_.empty() && zip_file_set_encryption(asZip(zip_), i, ZIP_EM_AES_256, password_.c_str()) != 0)) {
        error = zip_strerror(asZip(zip_));
        return false;
    }
    // libzip holds the raw Source pointer until the archive is closed or discarded. Storing
    // unique_ptrs keeps that address fixed when the vector grows.
    sources_.push_back(std::move(source));
    return true;
}

namespace {

void progressThunk(zip_t *, double fraction, void *state) {
    const auto *events = static_cast<const ArchiveEvents *>(state);
    if (events->progress) events->progress(fraction * 100.0);
}

}  // namespace

bool ZipWriter::close(const ArchiveEvents &events, std::string &error) {
    if (!zip_) {
        error = "No archive is open";
        return false;
    }
    if (!comment_.empty())
        zip_set_archive_comment(asZip(zip_), comment_.c_str(), static_cast<zip_uint16_t>(comment_.size()));
    // The precision of 0.01 limits the reports to steps of about one percent. libzip keeps only
    // the pointer to `events`, which is enough because it is used no later than the zip_close
    // below.
    zip_register_progress_callback_with_state(asZip(zip_), 0.01, progressThunk, nullptr,
                                              const_cast<ArchiveEvents *>(&events));
    const bool ok = zip_close(asZip(zip_)) == 0;
    if (!ok) {
        error = zip_strerror(asZip(zip_));
        bool reported = false;
        // Failures recorded by the sources are reported by file name. If there was one, the
        // general error is cleared so that the caller does not report the same failure twice.
        for (const auto &s : sources_)
            if (s->failed) {
                if (events.fileFailure) events.fileFailure(s->relative, s->failure);
                reported = true;
            }
        if (reported) error.clear();
        // A failed zip_close leaves the handle allocated, so it has to be discarded; after a
        // success it is already gone.
        zip_discard(asZip(zip_));
    }
    zip_ = nullptr;
    sources_.clear();
    return ok;
}

// The handle goes first, because freeing it still calls back into the sources that are cleared
// afterwards.
void ZipWriter::discard() {
    if (zip_) zip_discard(asZip(zip_));
    zip_ = nullptr;
    sources_.clear();
}

// ---------------------------------------------------------------- reading

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() { close(); }

bool ZipReader::open(const std::string &path, std::string &error) {
    close();
    int code = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive that fails them is
    // refused here and not at some later entry.
    zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip_) {
        error = zipErrorText(code);
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(asZip(zip_), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // An entry that cannot be described is left out, so a position in entries_ may differ from
        // libzip's number; that is why each entry carries its own index.
        if (zip_stat_index(asZip(zip_), static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        ZipEntry e;
        e.index = static_cast<std::uint64_t>(i);
        e.name = st.name ? st.name : "";
        std::replace(e.name.begin(), e.name.end(), '\\', '/');
        // An entry without a known size counts as 0 and will fail in readEntry() at its first
        // byte.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.directory = !e.name.empty() && e.name.back() == '/';
        e.encryptionMethod = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? st.encryption_method : 0;
        e.encrypted = e.encryptionMethod != ZIP_EM_NONE;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(asZip(zip_), e.index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // A Unix archiver stores st_mode in the upper 16 bits. For example 0xA1FF0000 gives
            // 0120777: a symbolic link with permission bits 0777.
            e.symlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
            e.unixMode = (attributes >> 16) & 07777;
        }
        entries_.push_back(std::move(e));
    }
    return true;
}

// The password lives in the libzip handle: without an open archive the call does nothing, and
// close() forgets it.
void ZipReader::setPassword(const std::string &password) {
    if (zip_) zip_set_default_password(asZip(zip_), password.empty() ? nullptr : password.c_str());
}

void ZipReader::close() {
    if (zip_) zip_discard(asZip(zip_));
    zip_ = nullptr;
    entries_.clear();
}

std::string ZipReader::comment() const {
    if (!zip_) return {};
    int length = 0;
    // The raw flag returns the comment's bytes as stored, without converting their encoding; the
    // length is taken from libzip, not from a terminator.
    const char *c = zip_get_archive_comment(asZip(zip_), &length, ZIP_FL_ENC_RAW);
    return c ? std::string(c, static_cast<std::size_t>(length)) : std::string();
}

// Streams one entry to `sink` in blocks of up to 64 KiB and passes only if it reads to the end,
// closes without error and has exactly the declared size. The sink may have received data before a
// failure is found.
bool ZipReader::readEntry(const ZipEntry &entry, const std::function<bool(const char *, std::size_t)> &sink,
                          std::string &error) {
    zip_file_t *f = zip_fopen_index(asZip(zip_), entry.index, 0);
    if (!f) {
        error = zip_strerror(asZip(zip_));
        return false;
    }
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            error = zip_file_strerror(f);
            zip_fclose(f);
            return false;
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // A bomb declares little and inflates to much: nothing past the declared size is taken.
        if (total > entry.size) {
            error = "The entry inflates beyond the size its header declares";
            zip_fclose(f);
            return false;
        }
        // A sink that refuses data is taken as a system failure; EIO stands in when errno holds
        // nothing.
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
            error = std::strerror(errno ? errno : EIO);
            zip_fclose(f);
            return false;
        }
    }
    const int closed = zip_fclose(f);
    if (closed != 0) {
        error = zipErrorText(closed);
        return false;
    }
    // The loop has already rejected longer content, so only a shorter one can be caught here, such
    // as 90 bytes where 100 were declared.
    if (total != entry.size) {
        error = "The entry's length does not match its header";
        return false;
    }
    return true;
}

// The sink throws the data away, since reading to the end is what makes libzip check it. Failed
// entries still count towards progress: sizes 300 and 100 report 75 and then 100 percent.
bool ZipReader::testAll(const ArchiveEvents &events) {
    bool allPassed = true;
    std::uint64_t totalSize = 0, done = 0;
    for (const auto &e : entries_) totalSize += e.size;
    for (const auto &e : entries_) {
        if (e.directory) continue;
        std::string error;
        if (!readEntry(
                e, [](const char *, std::size_t) { return true; }, error)) {
            allPassed = false;
            if (events.fileFailure) events.fileFailure(e.name, error);
        }
        done += e.size;
        // With a total of zero there is nothing to divide by, so an archive of empty files reports
        // no progress.
        if (events.progress && totalSize)
            events.progress(100.0 * static_cast<double>(done) / static_cast<double>(totalSize));
    }
    return allPassed;
}

// The target is truncated before the entry is read, and after a failure it keeps whatever had been
// written.
bool ZipReader::extract(const ZipEntry &entry, const std::string &path, const ArchiveEvents &events) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string error;
    bool ok = out.good() &&
              readEntry(
                  entry, [&out](const char *data, std::size_t n) { return bool(out.write(data, std::streamsize(n))); },
                  error);
    // When the target could not be opened, readEntry() never ran and left no message, so the text
    // comes from errno.
    if (!out.good() && error.empty()) error = std::strerror(errno ? errno : EIO);
    out.close();
    // Buffered data may only reach the disk on closing, so the stream is checked once more.
    if (ok && out.fail()) {
        ok = false;
        error = std::strerror(errno ? errno : EIO);
    }
    if (!ok && events.fileFailure) events.fileFailure(entry.name, error);
    return ok;
}

bool setArchiveCommentInPlace(const std::string &path, std::string_view comment, std::string &error) {
    // The end record stores the comment length in 16 bits, which limits it to 65535 bytes.
    if (comment.size() > 0xFFFF) {
        error = "Comment too long";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat sb {};
    ::fstat(fd, &sb);
    const off_t size = sb.st_size;
    // The end record has 22 fixed bytes followed by the comment, so it must begin within the last
    // 22 + 65535 bytes of the file.
    const off_t tailSize = std::min<off_t>(size, 22 + 0xFFFF);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    bool ok = ::pread(fd, tail.data(), tail.size(), size - tailSize) == static_cast<ssize_t>(tail.size());
    off_t endRecord = -1;
    for (off_t i = tailSize - 22; ok && i >= 0; --i) {
        const unsigned char *p = tail.data() + i;
        if (p[0] == 'P' && p[1] == 'K' && p[2] == 5 && p[3] == 6) {
            const off_t commentLength = p[20] | (p[21] << 8);
            // The signature may also occur by chance inside a comment, so the record counts only
            // if its comment ends exactly at the end of the file. In a file of 100000 bytes the
            // tail is 65557; a match at 65525 with length 10 fits, and the record lies at 34443 +
            // 65525 = 99968.
            if (i + 22 + commentLength == tailSize) {
                endRecord = size - tailSize + i;
                break;
            }
        }
    }
    if (endRecord < 0) {
        ::close(fd);
        error = "The archive has no end record";
        return false;
    }
    std::string bytes;
    // The length is stored low byte first: 300 becomes 0x2C 0x01.
    bytes.push_back(static_cast<char>(comment.size() & 0xFF));
    bytes.push_back(static_cast<char>(comment.size() >> 8));
    bytes.append(comment);
    // Offset 20 is the length field, with the comment right behind it, so one write replaces both.
    // The truncation then removes the rest of a longer old comment.
    ok = ::pwrite(fd, bytes.data(), bytes.size(), endRecord + 20) == static_cast<ssize_t>(bytes.size()) &&
         ::ftruncate(fd, endRecord + 22 + static_cast<off_t>(comment.size())) == 0 && ::fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    ::close(fd);
    return ok;
}

}  // namespace tarlo::core
