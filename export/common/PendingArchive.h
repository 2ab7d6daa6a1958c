#pragma once
// An export archive written under a temporary name beside its final place and put there only
// when the run commits it: a failed or cancelled run leaves the archive of an earlier run as it
// was, and a user never sees half an archive under the real name.
//
//     PendingArchive archive(folder + "/" + name);
//     if (!archive.write(run.path(), entries, ctx.archivePassword, events, error)) ...stop...
//     ...the last questions...
//     if (!archive.commit(stamp, error)) ...
//
// An archive neither committed nor kept is removed when the object goes.

#include <string>
#include <string_view>
#include <vector>

#include "core/archive/Archiver.h"
#include "core/base/PendingFile.h"

namespace tarlo::exports {

class PendingArchive {
public:
    explicit PendingArchive(std::string target);
    ~PendingArchive();
    PendingArchive(const PendingArchive &) = delete;
    PendingArchive &operator=(const PendingArchive &) = delete;

    // The final path.
    const std::string &target() const { return file_.target(); }
    bool written() const { return !file_.tempPath().empty(); }
    // How the files are opened while they are added (a test's opener makes one fail).
    void setOpener(core::ArchiveFileOpener opener) { opener_ = std::move(opener); }
    // The comment the archive is written with (before write()).
    void setComment(std::string comment) { comment_ = std::move(comment); }

    // Adds the files `folder/entry`, in that order, under their bare names; each AES-256 with
    // `password` unless it is empty. False after a failure: a file that could not be read went
    // to events.fileFailure, anything else is in `error`; nothing is left behind.
    bool write(const std::string &folder, const std::vector<std::string> &entries, const std::string &password,
               const core::ArchiveEvents &events, std::string &error);
    // Replaces the written archive's comment in place, before commit(). False with `error`.
    bool setFinalComment(std::string_view comment, std::string &error);
    // Moves the written archive over the target and gives it the file date `stamp` (a local day
    // number). False with `error` when the rename fails; the earlier file is then untouched.
    bool commit(double stamp, std::string &error);
    // Drops the written archive.
    void discard();

private:
    core::PendingFile file_;
    core::ArchiveFileOpener opener_;
    std::string comment_;
};

// Sets a file's modification time to a local day number (date and time of day).
bool setFileDate(const std::string &path, double stamp, std::string &error);

}  // namespace tarlo::exports
