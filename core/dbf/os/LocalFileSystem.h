#pragma once
// Whether a file lies on a file system this computer keeps itself (ext4, xfs, btrfs, tmpfs, f2fs,
// overlay): one whose times the system gives every write, to the clock's tick or finer, and whose
// files no other computer changes. What is kept of a file between two looks at it (index pages,
// an integrity check's findings) is trusted only there; on a network share it is read again.

#include <string>

namespace tarlo::dbf::os {

// False when the system cannot say.
bool onLocalFileSystem(int fd) noexcept;
bool onLocalFileSystem(const std::string &path) noexcept;

}  // namespace tarlo::dbf::os
