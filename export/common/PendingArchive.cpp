/*
 * Builds a ZIP under a reserved temporary name and renames it over the target on commit. The
 * temporary path is the state that joins the calls: written() is true while there is one, and
 * setFinalComment() and commit() refuse to run without it. For that reason write() discards the
 * file on each failure after the name is reserved, so a broken archive cannot be committed.
 */
#include "export/common/PendingArchive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/base/DayNumber.h"

namespace tarlo::exports {

PendingArchive::PendingArchive(std::string target) : file_(std::move(target)) {}

PendingArchive::~PendingArchive() = default;

void PendingArchive::discard() { file_.discard(); }

bool PendingArchive::write(const std::string &folder, const std::vector<std::string> &entries,
                           const std::string &password, const core::ArchiveEvents &events, std::string &error) {
    // A second write() starts afresh and drops what an earlier one left.
    discard();
    // Refused before a name is reserved, rather than writing the entries unencrypted when a
    // password was asked for.
    if (!password.empty() && !core::archiveEncryptionSupported()) {
        error = "This computer's ZIP library cannot encrypt archives.";
        return false;
    }
    // The ZIP writer makes the file itself and refuses a name that exists: a free name only.
    if (!file_.reserve(error)) {
        error = "Cannot create " + target() + ": " + error;
        return false;
    }
    const std::string &name = file_.tempPath();
    core::ZipWriter writer;
    if (!writer.create(name, error)) {
        discard();
        return false;
    }
    writer.setPassword(password);
    writer.setComment(comment_);
    if (opener_) writer.setOpener(opener_);
    for (const std::string &entry : entries)
        if (!writer.addFile(folder, entry, error)) {
            writer.discard();
            discard();
            return false;
        }
    bool failed = false;
    // The caller's events are copied so that fileFailure can be wrapped: it notes the failure
    // here, then passes it on if the caller gave a handler.
    core::ArchiveEvents watched = events;
    watched.fileFailure = [&](const std::string &file, const std::string &message) {
        failed = true;
        if (events.fileFailure) events.fileFailure(file, message);
    };
    // A reported file counts as failure even when close() returns true, since the archive would
    // lack that file.
    if (!writer.close(watched, error) || failed) {
        discard();
        return false;
    }
    return true;
}

bool PendingArchive::setFinalComment(std::string_view comment, std::string &error) {
    if (!written()) {
        error = "No archive was written for " + target();
        return false;
    }
    return core::setArchiveCommentInPlace(file_.tempPath(), comment, error);
}

bool PendingArchive::commit(double stamp, std::string &error) {
    if (!written()) {
        error = "No archive was written for " + target();
        return false;
    }
    // The date first: once renamed the archive is the user's, and a failure must not leave a
    // new archive with no log row behind.
    if (!setFileDate(file_.tempPath(), stamp, error)) return false;
    if (!file_.commit(error)) {
        error = "Cannot write " + target() + ": " + error;
        return false;
    }
    return true;
}

bool setFileDate(const std::string &path, double stamp, std::string &error) {
    const double whole = std::floor(stamp);
    int y = 0, m = 0, d = 0;
    core::dateOfDayNumber(whole).toYmd(y, m, d);
    // The fraction of the day in seconds: .75 gives 64800, which is 18:00. Rounding can reach
    // 86400, as .999999 does.
    const long seconds = std::lround((stamp - whole) * 86400.0);
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = m - 1;
    local.tm_mday = d;
    local.tm_sec = static_cast<int>(seconds);  // mktime carries a full day into the next
    // A negative value leaves it to mktime to find whether daylight saving applies on that date.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    // Access time and modification time are both set to the stamp.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    if (when == static_cast<std::time_t>(-1) || ::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        error = "Cannot set the date of " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tarlo::exports
