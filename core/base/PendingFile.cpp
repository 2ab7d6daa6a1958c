#include "core/base/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/dbf/os/KeptMappings.h"

namespace tarlo::core {

namespace {

std::string reason(int err) { return std::strerror(err); }

// A new file's permissions under this process's umask (which can only be read by setting it).
unsigned newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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

}  // namespace

PendingFile::PendingFile(std::string target) : target_(std::move(target)) {}

PendingFile::~PendingFile() { discard(); }

void PendingFile::closeDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void PendingFile::discard() {
    closeDescriptor();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    finished_ = false;
}

bool PendingFile::create(std::string &error) {
    discard();
    const std::filesystem::path target(target_);
    std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = reason(errno);
        return false;
    }
    fd_ = fd;
    temp_ = std::move(name);
    return true;
}

bool PendingFile::reserve(std::string &error) {
    if (!create(error)) return false;
    closeDescriptor();
    ::unlink(temp_.c_str());
    return true;
}

bool PendingFile::write(std::string_view bytes, std::string &error) {
    if (fd_ < 0) {
        error = reason(EBADF);
        return false;
    }
    const char *data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = reason(errno);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool PendingFile::finish(std::string &error, std::optional<unsigned> mode) {
    if (temp_.empty()) {
        error = reason(ENOENT);
        return false;
    }
    closeDescriptor();
    if (!mode) {
        struct stat held {};
        mode = ::stat(target_.c_str(), &held) == 0 ? held.st_mode & 07777 : newFileMode();
    }
    // Opened again by name: a writer that made the file itself (reserve()) wrote another inode.
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = reason(errno);
        return false;
    }
    const bool done = ::fsync(fd) == 0 && ::fchmod(fd, static_cast<mode_t>(*mode)) == 0;
    const int err = errno;
    ::close(fd);
    if (!done) {
        error = reason(err);
        return false;
    }
    finished_ = true;
    return true;
}

bool PendingFile::commit(std::string &error, Replace replace) {
    if (!finished_ && !finish(error)) return false;
    int err = 0;
    if (replace == Replace::Never) {
        if (!renameNoReplace(temp_, target_, err)) {
            error = reason(err);
            return false;
        }
    } else {
        // A mapping kept of the file replaced would keep its space on the disk.
        dbf::os::letGoOfKeptMappingsOf(target_);
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
            error = reason(errno);
            return false;
        }
    }
    temp_.clear();
    finished_ = false;
    return true;
}

}  // namespace tarlo::core
