/*
 * Ties a uniquely named temporary folder to an object's lifetime: the constructor makes it, the
 * destructor deletes it.
 */
#include "export/common/ExportRunFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tarlo::exports {

ExportRunFolder::ExportRunFolder(const std::string &tempFolder, std::string_view prefix) {
    if (tempFolder.empty()) throw std::runtime_error("This computer has no working folder for the export");
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
    // afterwards holds the real path.
    std::string pattern = tempFolder + "/" + std::string(prefix) + "-XXXXXX";
    // mkdtemp makes the folder for this user alone (mode 0700).
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot create a working folder in " + tempFolder + ": " + std::strerror(errno));
    path_ = pattern;
}

ExportRunFolder::~ExportRunFolder() {
    // With an error code remove_all reports failure without throwing a filesystem error; the
    // result is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace tarlo::exports
