/*
 * Finds or makes the folder for this user's Tarlo files. The candidate places come from the
 * environment, and the runtime place is tried before the cache one. A folder is accepted only once
 * it is a real directory, owned by the effective user, with mode 0700. A failure comes back as an
 * empty path with the reason in text.
 */
#include "shell/startup/PrivateFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tarlo::shell {

namespace {

std::string environment(const char *name) {
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool isDirectory(const std::string &path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes `path` (whose parent exists) a folder of the user's with mode 0700.
bool makePrivate(const std::string &path, std::string &error) {
    // An existing entry is not an error here; the checks below decide whether it will do. The
    // umask can take bits from 0700, which the chmod further down puts back.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat: a link planted in place of the folder must not redirect our files.
    if (::lstat(path.c_str(), &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = path + " belongs to another user";
        return false;
    }
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
        error = "cannot make " + path + " private: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

PrivateFolderPlaces PrivateFolderPlaces::fromEnvironment() {
    PrivateFolderPlaces p;
    p.runtimeDir = environment("XDG_RUNTIME_DIR");
    // A relative path would depend on the current directory, so it counts as unset.
    if (!p.runtimeDir.starts_with('/')) p.runtimeDir.clear();
    p.cacheDir = environment("XDG_CACHE_HOME");
    if (!p.cacheDir.starts_with('/')) {
        std::string home = environment("HOME");
        if (home.empty())
            if (const passwd *pw = ::getpwuid(::geteuid())) home = pw->pw_dir;
        p.cacheDir = home.empty() ? std::string() : home + "/.cache";
    }
    return p;
}

// Judge success by the returned path: after a fallback to the cache folder, `error` still holds
// the runtime folder's reason.
std::string userPrivateFolder(const PrivateFolderPlaces &places, std::string &error) {
    error.clear();
    if (isDirectory(places.runtimeDir)) {
        const std::string folder = places.runtimeDir + "/tarlo";
        if (makePrivate(folder, error)) return folder;
    }
    if (!places.cacheDir.empty()) {
        std::error_code ec;
        // `ec` is not looked at, because the mkdir in makePrivate then fails and supplies the
        // reason.
        std::filesystem::create_directories(places.cacheDir, ec);
        const std::string folder = places.cacheDir + "/tarlo";
        std::string cacheError;
        if (makePrivate(folder, cacheError)) return folder;
        error = error.empty() ? cacheError : error + "; " + cacheError;
    }
    if (error.empty()) error = "neither $XDG_RUNTIME_DIR nor a cache folder is available";
    return {};
}

}  // namespace tarlo::shell
