#pragma once
// A file written under a temporary name beside its target and moved over it only when it is
// complete: a failed or cancelled write never leaves half a file under the real name, nor
// destroys the file an earlier run left there. The temporary name is hidden (".name.XXXXXX") and
// lies in the target's own folder, so that the move is a rename on one disk.
//
//     core::PendingFile out(target);
//     if (!out.create(error)) ...
//     ...out.write(...), or any writer of the file at out.tempPath()...
//     if (!out.commit(error)) ...      // the target is then as it was
//
// Every failure gives the system's reason in `error`; the caller says what was being written.
// A file not committed is removed when the object goes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarlo::core {

class PendingFile {
public:
    enum class Replace {
        Existing,  // the committed file takes the place of one already there
        Never,     // the commit fails (EEXIST) when the target exists
    };

    explicit PendingFile(std::string target);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Creates the temporary file, empty and private, open for write().
    bool create(std::string &error);
    // A free temporary name with no file under it, for a writer that makes the file itself and
    // refuses a name that exists (a ZIP archive).
    bool reserve(std::string &error);

    const std::string &target() const { return target_; }
    // The file being written: empty before create() and after commit() or discard().
    const std::string &tempPath() const { return temp_; }

    // Appends bytes through the descriptor create() opened.
    bool write(std::string_view bytes, std::string &error);
    // Puts the file's contents on the disk and gives it `mode`: by default the permissions of the
    // file it will replace, or a new file's (0666 less the umask). commit() does this itself when
    // it has not been done; a caller calls it first to tell a failed write from a failed move.
    bool finish(std::string &error, std::optional<unsigned> mode = std::nullopt);
    // Moves the finished file over the target.
    bool commit(std::string &error, Replace replace = Replace::Existing);
    // Removes the temporary file.
    void discard();

private:
    void closeDescriptor();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool finished_ = false;
};

}  // namespace tarlo::core
