#pragma once
// Sending a file or folder to the desktop's trash (the freedesktop trash), from which the user can
// take it back. Qt Core only.

#include <string>

namespace tarlo::platform {

// True when the file or folder was moved to the trash; false on any failure (a missing path, a
// file system without a trash). Never deletes anything outright.
bool DeleteToRecycleBin(const std::string &path);

}  // namespace tarlo::platform
