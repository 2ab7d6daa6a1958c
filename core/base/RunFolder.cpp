#include "core/base/RunFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/dbf/os/KeptMappings.h"

namespace tarlo::core {

RunFolder::RunFolder(const std::string &tempFolder, std::string_view kind) {
    if (tempFolder.empty())
        throw std::runtime_error("This computer has no working folder for the " + std::string(kind));
    std::string pattern = tempFolder + "/" + std::string(kind) + "-XXXXXX";
    // mkdtemp makes the folder for this user alone (mode 0700).
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot create a working folder in " + tempFolder + ": " + std::strerror(errno));
    path_ = pattern;
}

RunFolder::~RunFolder() {
    if (kept_) return;
    // The run's tables, closed, may have left their mappings kept, which would keep the space of
    // the files removed here.
    dbf::os::letGoOfKeptMappings();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace tarlo::core
