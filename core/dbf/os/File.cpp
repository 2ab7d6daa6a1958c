#include "File.h"
#include "KeptMappings.h"

#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <cstring>
#include <thread>
#include <vector>

#include "core/dbf/DbfError.h"
#include "core/dbf/Text.h"

namespace tarlo::dbf::os {

namespace {

[[noreturn]] void throwIo(const std::string &what, const std::string &path, int err) {
    throw DbfError(ErrorCode::Io, what + " " + path + " failed: " + std::strerror(err));
}

off_t checkedOffset(std::uint64_t v) {
    if (v > static_cast<std::uint64_t>(INT64_MAX))
        throw DbfError(ErrorCode::InvalidArgument, "File offset out of range");
    return static_cast<off_t>(v);
}

// A read from a mapping beyond the end of its file raises SIGBUS. Mapping::copy marks its
// thread as copying; the handler returns such a thread to the copy, which reports failure, and
// leaves every other SIGBUS to the handler that was there before.
thread_local sigjmp_buf *volatile busReturn = nullptr;
struct sigaction previousBus;

void onBus(int sig, siginfo_t *info, void *context) {
    if (busReturn) siglongjmp(*busReturn, 1);
    if (previousBus.sa_flags & SA_SIGINFO) {
        if (previousBus.sa_sigaction) {
            previousBus.sa_sigaction(sig, info, context);
            return;
        }
    } else if (previousBus.sa_handler != SIG_DFL && previousBus.sa_handler != SIG_IGN) {
        previousBus.sa_handler(sig);
        return;
    }
    // The default action: the faulting access runs again and ends the process as it would have.
    signal(SIGBUS, SIG_DFL);
}

void catchBus() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBus;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;  // NODEFER: the jump back leaves SIGBUS unblocked
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &previousBus);
    });
}

}  // namespace

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

File::File(File &&other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File &File::operator=(File &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

File File::openWithFlags(const std::string &path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            if (flags & O_CREAT)
                throw DbfError(ErrorCode::NotFound, "Cannot create " + path + ": its folder does not exist");
            throw DbfError(ErrorCode::NotFound, "File " + path + " does not exist");
        }
        throwIo((flags & O_CREAT) ? "Creating" : "Opening", path, err);
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw DbfError(ErrorCode::Io, "Opening " + path + " failed: it is a folder");
    }
    File f;
    f.fd_ = fd;
    f.path_ = path;
    return f;
}

File File::open(const std::string &path, Access access) {
    return openWithFlags(path, access == Access::ReadOnly ? O_RDONLY : O_RDWR);
}

File File::create(const std::string &path) { return openWithFlags(path, O_RDWR | O_CREAT | O_TRUNC); }

File File::openOrCreate(const std::string &path) { return openWithFlags(path, O_RDWR | O_CREAT); }

// ---- mappings

namespace {

// The mappings of the process, one per file and size, shared by every Mapping of that file.
// On a virtual machine the first touch of a page through a fresh mapping costs more than
// reading the page, and the cost comes again with every new mapping: two opens of one table
// share the pages either has touched. A mapping may also outlive its last user (kKeptRegions,
// kKeptBytes): the next open of the file would find its pages in place. Unused mappings are let
// go oldest first beyond those limits, and at once when a larger mapping of their file has
// replaced them or their file is deleted or replaced.
struct Region {
    std::string path;  // where the file was when mapped
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint8_t *data = nullptr;
    std::size_t size = 0;
    int users = 0;
    std::uint64_t lastUse = 0;
    std::chrono::steady_clock::time_point unusedSince;  // when the last user let go
};

// The unused mappings kept, at most: enough for the tables a lookup or a report opens and closes
// again and again. The bytes bound what kept mappings can hold of files deleted or replaced behind
// the process's back (by another program) until the next mapping made here lets go of them.
constexpr std::size_t kKeptRegions = 32;
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;
// Nor for long: a file closed a few seconds ago is reopened at once or not soon. A kept mapping
// older than this is let go at the next open or close in the process; the program's main window
// also lets go of such mappings now and then, for a program left idle.
constexpr std::chrono::seconds kKeptFor{5};

struct Regions {
    std::mutex mutex;
    std::vector<Region> list;
    std::uint64_t clock = 0;

    // Takes out the unused regions unused for `idle` or longer (under the mutex).
    void takeOutIdle(std::vector<Region> &gone, std::chrono::steady_clock::duration idle) {
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < list.size();) {
            if (list[i].users == 0 && now - list[i].unusedSince >= idle) {
                gone.push_back(list[i]);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }

    // Takes out the unused regions that are to go (under the mutex); the caller unmaps them.
    // With `lookAtFiles`, also those whose file is no longer at its path (deleted or replaced).
    void trim(std::vector<Region> &gone, bool lookAtFiles) {
        takeOutIdle(gone, kKeptFor);
        auto superseded = [&](const Region &r) {
            return std::any_of(list.begin(), list.end(), [&](const Region &o) {
                return &o != &r && o.dev == r.dev && o.ino == r.ino && o.size > r.size;
            });
        };
        auto moved = [&](const Region &r) {
            struct stat st;
            return lookAtFiles && (::stat(r.path.c_str(), &st) != 0 || st.st_dev != r.dev || st.st_ino != r.ino);
        };
        for (std::size_t i = 0; i < list.size();) {
            if (list[i].users == 0 && (superseded(list[i]) || moved(list[i]))) {
                gone.push_back(list[i]);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        for (;;) {
            std::size_t unused = 0, bytes = 0;
            Region *oldest = nullptr;
            for (Region &r : list) {
                if (r.users > 0) continue;
                ++unused;
                bytes += r.size;
                if (!oldest || r.lastUse < oldest->lastUse) oldest = &r;
            }
            if (!oldest || (unused <= kKeptRegions && bytes <= kKeptBytes)) return;
            gone.push_back(*oldest);
            list.erase(list.begin() + (oldest - list.data()));
        }
    }
};

// Never destroyed: Mappings held by objects that outlive main's return still let go of theirs.
Regions &regions() {
    static Regions *r = new Regions;
    return *r;
}

void unmapAll(const std::vector<Region> &gone) {
    for (const Region &r : gone) ::munmap(r.data, r.size);
}

// Lets go at once of the unused mappings of the file at `path` (about to be deleted or
// replaced): they would keep its pages, and its space on disk, for nothing.
void forgetFileAt(const std::string &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return;
    Regions &rs = regions();
    std::vector<Region> gone;
    {
        std::lock_guard<std::mutex> guard(rs.mutex);
        for (std::size_t i = 0; i < rs.list.size();) {
            const Region &r = rs.list[i];
            if (r.users == 0 && r.dev == st.st_dev && r.ino == st.st_ino) {
                gone.push_back(r);
                rs.list.erase(rs.list.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    unmapAll(gone);
}

}  // namespace

void letGoOfKeptMappingsUnusedFor(std::chrono::milliseconds idle) {
    Regions &rs = regions();
    std::vector<Region> gone;
    {
        std::lock_guard<std::mutex> guard(rs.mutex);
        rs.takeOutIdle(gone, idle);
    }
    unmapAll(gone);
}

void letGoOfKeptMappings() { letGoOfKeptMappingsUnusedFor(std::chrono::milliseconds(0)); }

void letGoOfIdleKeptMappings() { letGoOfKeptMappingsUnusedFor(kKeptFor); }

void letGoOfKeptMappingsOf(const std::string &path) { forgetFileAt(path); }

Mapping::~Mapping() { reset(); }

Mapping::Mapping(Mapping &&other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

Mapping &Mapping::operator=(Mapping &&other) noexcept {
    if (this != &other) {
        reset();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

Mapping Mapping::map(const File &f, std::size_t len) { return take(f, len, true); }

Mapping Mapping::existing(const File &f, std::size_t len) { return take(f, len, false); }

Mapping Mapping::take(const File &f, std::size_t len, bool make) {
    Mapping m;
    if (!f.isOpen() || len == 0) return m;
    struct stat st;
    if (::fstat(f.fd(), &st) != 0) return m;
    Regions &rs = regions();
    {
        std::vector<Region> stale;
        {
            std::lock_guard<std::mutex> guard(rs.mutex);
            rs.takeOutIdle(stale, kKeptFor);
        }
        unmapAll(stale);
    }
    {
        std::lock_guard<std::mutex> guard(rs.mutex);
        for (Region &r : rs.list) {
            if (r.dev != st.st_dev || r.ino != st.st_ino || r.size < len) continue;
            ++r.users;
            r.lastUse = ++rs.clock;
            m.data_ = r.data;
            m.size_ = len;
            return m;
        }
    }
    if (!make) return m;
    catchBus();
    // A mapping holds on to the open file it was made from, and with it that open's locks, which
    // are released only when the last holder lets go: a mapping kept after the table closes would
    // keep its locks too. So the mapping to be kept is made from an open of its own, which
    // never locks anything; where that cannot be had, from the caller's, and not kept.
    int own = ::open(("/proc/self/fd/" + std::to_string(f.fd())).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat ownSt;
    if (own >= 0 && (::fstat(own, &ownSt) != 0 || ownSt.st_dev != st.st_dev || ownSt.st_ino != st.st_ino)) {
        ::close(own);
        own = -1;
    }
    void *p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, own >= 0 ? own : f.fd(), 0);
    if (own >= 0) ::close(own);
    if (p == MAP_FAILED) return m;
    m.data_ = static_cast<const std::uint8_t *>(p);
    m.size_ = len;
    if (own < 0) return m;  // not registered: reset() unmaps it
    std::vector<Region> gone;
    {
        std::lock_guard<std::mutex> guard(rs.mutex);
        Region r;
        r.path = f.path();
        r.dev = st.st_dev;
        r.ino = st.st_ino;
        r.data = static_cast<std::uint8_t *>(p);
        r.size = len;
        r.users = 1;
        r.lastUse = ++rs.clock;
        rs.list.push_back(std::move(r));
        rs.trim(gone, true);
    }
    unmapAll(gone);
    return m;
}

bool Mapping::copy(void *out, std::size_t offset, std::size_t len) const {
    if (!data_ || offset > size_ || len > size_ - offset) return false;
    sigjmp_buf back;
    sigjmp_buf *const outer = busReturn;
    if (sigsetjmp(back, 0)) {
        busReturn = outer;
        return false;
    }
    busReturn = &back;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(out, data_ + offset, len);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    busReturn = outer;
    return true;
}

void Mapping::reset() {
    if (!data_) return;
    Regions &rs = regions();
    std::vector<Region> gone;
    bool known = false;
    {
        std::lock_guard<std::mutex> guard(rs.mutex);
        bool unused = false;
        for (Region &r : rs.list) {
            if (r.data != data_) continue;
            known = true;
            unused = --r.users == 0;
            r.lastUse = ++rs.clock;
            if (unused) r.unusedSince = std::chrono::steady_clock::now();
            break;
        }
        if (known) rs.trim(gone, unused);
    }
    if (!known) ::munmap(const_cast<std::uint8_t *>(data_), size_);
    unmapAll(gone);
    data_ = nullptr;
    size_ = 0;
}

std::size_t File::readAt(void *buf, std::size_t len, std::uint64_t offset) const {
    auto *p = static_cast<char *>(buf);
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = ::pread(fd_, p + done, len - done, checkedOffset(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwIo("Reading", path_, errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::writeAt(const void *buf, std::size_t len, std::uint64_t offset) {
    const auto *p = static_cast<const char *>(buf);
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = ::pwrite(fd_, p + done, len - done, checkedOffset(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwIo("Writing", path_, errno);
        }
        if (n == 0) throwIo("Writing", path_, EIO);
        done += static_cast<std::size_t>(n);
    }
}

std::uint64_t File::size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throwIo("Reading the size of", path_, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::truncate(std::uint64_t size) {
    int rc;
    do {
        rc = ::ftruncate(fd_, checkedOffset(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) throwIo("Truncating", path_, errno);
}

void File::sync() {
    if (::fdatasync(fd_) != 0) throwIo("Flushing", path_, errno);
}

void File::replace(const std::string &target) {
    forgetFileAt(target);
    if (::rename(path_.c_str(), target.c_str()) != 0) throwIo("Renaming " + path_ + " to", target, errno);
    path_ = target;
    std::size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void File::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void removeFile(const std::string &path) {
    forgetFileAt(path);
    if (::unlink(path.c_str()) != 0) {
        int err = errno;
        if (err == ENOENT) throw DbfError(ErrorCode::NotFound, "File " + path + " does not exist");
        throwIo("Deleting", path, err);
    }
}

// ---- locks

namespace {

struct flock makeLock(std::uint64_t start, std::uint64_t len, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = checkedOffset(start);
    fl.l_len = checkedOffset(len);
    fl.l_pid = 0;  // must be 0 for OFD locks
    return fl;
}

short lockType(LockKind kind) { return kind == LockKind::Shared ? F_RDLCK : F_WRLCK; }

}  // namespace

bool tryLock(const File &f, std::uint64_t start, std::uint64_t len, LockKind kind) {
    struct flock fl = makeLock(start, len, lockType(kind));
    for (;;) {
        if (::fcntl(f.fd(), F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;
        throwIo("Locking", f.path(), errno);
    }
}

bool lockWait(const File &f, std::uint64_t start, std::uint64_t len, LockKind kind, int timeoutMs) {
    if (timeoutMs < 0) {
        struct flock fl = makeLock(start, len, lockType(kind));
        for (;;) {
            if (::fcntl(f.fd(), F_OFD_SETLKW, &fl) == 0) return true;
            if (errno == EINTR) continue;
            throwIo("Locking", f.path(), errno);
        }
    }
    // F_OFD_SETLKW has no time-out, so poll with a growing pause.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (tryLock(f, start, len, kind)) return true;
        auto now = Clock::now();
        if (now >= deadline) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void unlock(const File &f, std::uint64_t start, std::uint64_t len) {
    struct flock fl = makeLock(start, len, F_UNLCK);
    for (;;) {
        if (::fcntl(f.fd(), F_OFD_SETLK, &fl) == 0) return;
        if (errno == EINTR) continue;
        throwIo("Unlocking", f.path(), errno);
    }
}

bool isLockedByOther(const File &f, std::uint64_t start, std::uint64_t len, LockKind kind) {
    // F_OFD_GETLK reports only locks of other open file descriptions and changes nothing.
    struct flock fl = makeLock(start, len, lockType(kind));
    for (;;) {
        if (::fcntl(f.fd(), F_OFD_GETLK, &fl) == 0) return fl.l_type != F_UNLCK;
        if (errno == EINTR) continue;
        throwIo("Testing a lock on", f.path(), errno);
    }
}

// ---- case-insensitive names

namespace {

bool existsExactly(const std::string &path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string joinPath(const std::string &dir, const std::string &name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The entry of `dir` named `name`, exactly if it exists, else the first (in byte order) that
// matches ignoring ASCII case.
std::optional<std::string> findEntry(const std::string &dir, const std::string &name) {
    const std::string exact = joinPath(dir, name);
    if (existsExactly(exact)) return exact;
    if (name == "." || name == "..") return std::nullopt;
    DIR *d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> matches;
    while (struct dirent *e = ::readdir(d)) {
        if (equalsAsciiNoCase(e->d_name, name)) matches.emplace_back(e->d_name);
    }
    ::closedir(d);
    if (matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    return joinPath(dir, matches.front());
}

std::vector<std::string> splitComponents(const std::string &path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

}  // namespace

std::optional<std::string> resolveExisting(const std::string &path) {
    if (path.empty()) return std::nullopt;
    if (existsExactly(path)) return path;
    std::string current = path.front() == '/' ? "/" : "";
    for (const std::string &part : splitComponents(path)) {
        auto next = findEntry(current, part);
        if (!next) return std::nullopt;
        current = *next;
    }
    return current;
}

std::string resolveForCreate(const std::string &path) {
    if (auto existing = resolveExisting(path)) return *existing;
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return path;
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    auto resolvedFolder = resolveExisting(folder);
    if (!resolvedFolder) return path;
    return joinPath(*resolvedFolder, path.substr(slash + 1));
}

}  // namespace tarlo::dbf::os
