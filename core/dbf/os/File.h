#pragma once
// Files and byte-range locks. This is the only part of the engine that calls the operating system.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tarlo::dbf::os {

enum class Access { ReadOnly, ReadWrite };

class File {
public:
    File() = default;
    ~File();
    File(File &&other) noexcept;
    File &operator=(File &&other) noexcept;
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Throws DbfError(NotFound / Io) naming the path.
    static File open(const std::string &path, Access access);
    // Creates (or truncates) the file, mode 0666 less umask.
    static File create(const std::string &path);
    // Opens the file read-write, creating it empty when missing; never truncates.
    static File openOrCreate(const std::string &path);

    bool isOpen() const { return fd_ >= 0; }
    const std::string &path() const { return path_; }
    int fd() const { return fd_; }

    // Reads up to len bytes at offset; returns the bytes read (short only at end of file).
    std::size_t readAt(void *buf, std::size_t len, std::uint64_t offset) const;
    // Writes all len bytes at offset or throws DbfError(Io).
    void writeAt(const void *buf, std::size_t len, std::uint64_t offset);
    std::uint64_t size() const;
    void truncate(std::uint64_t size);
    void sync();  // fdatasync
    // Renames this file over `target` atomically (same file system) and flushes the folder so
    // that the new name lasts. The descriptor, and so every lock it holds, stays.
    void replace(const std::string &target);
    void close();

private:
    static File openWithFlags(const std::string &path, int flags);
    int fd_ = -1;
    std::string path_;
};

// A read-only, shared view of the start of a file: loads from it see what any process wrote
// to the file as soon as it is written, without a system call. Empty when the system refuses
// the mapping (callers then read the file instead). The mapped length must lie inside the
// file for as long as the mapping lives. The Mappings of one file share the system's mapping.
class Mapping {
public:
    Mapping() = default;
    ~Mapping();
    Mapping(Mapping &&other) noexcept;
    Mapping &operator=(Mapping &&other) noexcept;
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;

    static Mapping map(const File &f, std::size_t len);
    // The file's mapping if the process has one of at least len bytes at hand; else empty.
    static Mapping existing(const File &f, std::size_t len);
    // Copies len bytes from offset. False (nothing promised about out) when the file was cut
    // short under the mapping by a program that ignores the locks: the system then faults
    // instead of reading, and the fault is caught here rather than ending the process.
    bool copy(void *out, std::size_t offset, std::size_t len) const;
    const std::uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    void reset();

private:
    static Mapping take(const File &f, std::size_t len, bool make);
    const std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
};

// Linux open-file-description locks (F_OFD_*): owned by this File, never dropped when another
// descriptor of the same file is closed, released by the kernel when the process dies.
enum class LockKind { Shared, Exclusive };

// Non-blocking; true when taken.
bool tryLock(const File &f, std::uint64_t start, std::uint64_t len, LockKind kind);
// Waits until taken, up to timeoutMs (negative: forever); true when taken.
bool lockWait(const File &f, std::uint64_t start, std::uint64_t len, LockKind kind, int timeoutMs = -1);
void unlock(const File &f, std::uint64_t start, std::uint64_t len);
// True when another open file description holds a lock that conflicts with `kind` on the range.
// Never takes or drops a lock itself, so it is safe on a File that holds locks of its own.
bool isLockedByOther(const File &f, std::uint64_t start, std::uint64_t len, LockKind kind);

// Deletes the file; throws DbfError(NotFound / Io) naming the path.
void removeFile(const std::string &path);

// Case-insensitive file names (data trees come from Windows file systems).
// Returns the path of an existing file whose last component matches `path`'s, ignoring ASCII
// case, preferring an exact match; every folder component is resolved the same way.
std::optional<std::string> resolveExisting(const std::string &path);
// The spelling to use when creating: an existing file's spelling if one matches, else `path`
// with its folders resolved.
std::string resolveForCreate(const std::string &path);

}  // namespace tarlo::dbf::os
