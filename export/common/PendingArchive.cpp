#include "export/common/PendingArchive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/base/DayNumber.h"

namespace tarlo::exports {

namespace fs = std::filesystem;

PendingArchive::PendingArchive(std::string target) : target_(std::move(target)) {}

PendingArchive::~PendingArchive() { discard(); }

void PendingArchive::discard() {
    if (temporary_.empty()) return;
    std::error_code ec;
    fs::remove(temporary_, ec);
    temporary_.clear();
}

bool PendingArchive::write(const std::string &folder, const std::vector<std::string> &entries,
                           const std::string &password, const core::ArchiveEvents &events, std::string &error) {
    discard();
    if (!password.empty() && !core::archiveEncryptionSupported()) {
        error = "This computer's ZIP library cannot encrypt archives.";
        return false;
    }
    // A free name beside the target, hidden from the folder's usual listing; the writer refuses
    // a name that exists, so the placeholder goes again before it starts.
    const fs::path target(target_);
    std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = "Cannot create " + target_ + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(name.c_str());

    core::ZipWriter writer;
    if (!writer.create(name, error)) return false;
    writer.setPassword(password);
    writer.setComment(comment_);
    if (opener_) writer.setOpener(opener_);
    for (const std::string &entry : entries)
        if (!writer.addFile(folder, entry, error)) {
            writer.discard();
            return false;
        }
    bool failed = false;
    core::ArchiveEvents watched = events;
    watched.fileFailure = [&](const std::string &file, const std::string &message) {
        failed = true;
        if (events.fileFailure) events.fileFailure(file, message);
    };
    if (!writer.close(watched, error) || failed) {
        std::error_code ec;
        fs::remove(name, ec);
        return false;
    }
    temporary_ = name;
    return true;
}

bool PendingArchive::setFinalComment(std::string_view comment, std::string &error) {
    if (temporary_.empty()) {
        error = "No archive was written for " + target_;
        return false;
    }
    return core::setArchiveCommentInPlace(temporary_, comment, error);
}

bool PendingArchive::commit(double stamp, std::string &error) {
    if (temporary_.empty()) {
        error = "No archive was written for " + target_;
        return false;
    }
    // The date first: once renamed the archive is the user's, and a failure must not leave a
    // new archive with no log row behind.
    if (!setFileDate(temporary_, stamp, error)) return false;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = "Cannot write " + target_ + ": " + std::strerror(errno);
        return false;
    }
    temporary_.clear();
    return true;
}

bool setFileDate(const std::string &path, double stamp, std::string &error) {
    const double whole = std::floor(stamp);
    int y = 0, m = 0, d = 0;
    core::dateOfDayNumber(whole).toYmd(y, m, d);
    const long seconds = std::lround((stamp - whole) * 86400.0);
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = m - 1;
    local.tm_mday = d;
    local.tm_sec = static_cast<int>(seconds);  // mktime carries a full day into the next
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    if (when == static_cast<std::time_t>(-1) || ::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        error = "Cannot set the date of " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tarlo::exports
