#pragma once
// The user's own folder for Tarlo on this computer: the working tables, the help-file copy and
// the single-instance lock live there. It is never a fixed name in a shared folder.

#include <string>

namespace tarlo::shell {

struct PrivateFolderPlaces {
    std::string runtimeDir;  // $XDG_RUNTIME_DIR; empty when unset
    std::string cacheDir;    // $XDG_CACHE_HOME, else ~/.cache

    static PrivateFolderPlaces fromEnvironment();
};

// <runtime>/tarlo when the runtime folder exists, else <cache>/tarlo, made with mode 0700, or
// made private (0700) when it exists and belongs to the user. Empty with the reason in `error`
// when neither can be had (a link, another owner, no permission).
std::string userPrivateFolder(const PrivateFolderPlaces &places, std::string &error);

}  // namespace tarlo::shell
