/*
 * Asks the system for the file system's type number and compares it with a fixed list; a failed
 * call or an unlisted type counts as not local.
 */
#include "core/dbf/os/LocalFileSystem.h"

#include <sys/statfs.h>

namespace tarlo::dbf::os {

namespace {

bool local(const struct statfs &fs) {
    // The cast keeps numbers above 0x7FFFFFFF matching where f_type is a signed 32-bit word.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x794C7630:  // overlay
        return true;
    default:
        return false;
    }
}

}  // namespace

bool onLocalFileSystem(int fd) noexcept {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && local(fs);
}

bool onLocalFileSystem(const std::string &path) noexcept {
    struct statfs fs {};
    return ::statfs(path.c_str(), &fs) == 0 && local(fs);
}

}  // namespace tarlo::dbf::os
