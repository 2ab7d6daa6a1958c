#pragma once
// Why a write of the data failed, in the words a data manager acts on: a full disk and a refused
// write are told as such (the cure is theirs: free some space, get the rights), anything else
// with the engine's own message. Every bulk writer says the same thing for the same cause.

#include <exception>
#include <string>
#include <string_view>

namespace tarlo::core {

enum class WriteFailure {
    DiskFull,       // no space (or quota) left where the data are written
    AccessRefused,  // a file or folder may not be written: permissions, a read-only file system
    Other,
};

// The cause of a failure thrown by the engine, the file system or the archiver. The engine's
// messages end with the system's own text for the error, so they are read for it.
WriteFailure writeFailureOf(const std::exception &e);
WriteFailure writeFailureOfText(std::string_view message);

// What a bulk write that failed part-way says. `work` names it as the start of a sentence
// ("The import", "The roll forward"); `putBack` tells whether the data are as they were before.
// Put back, a full disk and a refused write are told plainly ("The disk holding the TARLO data is
// full: nothing has been changed. Free some space and try again."); any other failure with its
// own message. Not put back, the restore point named is what the data go back to, at the next start.
std::string bulkWriteFailedText(const std::exception &e, std::string_view work, bool putBack,
                                std::string_view restorePoint = {});
std::string bulkWriteFailedText(std::string_view why, WriteFailure cause, std::string_view work, bool putBack,
                                std::string_view restorePoint = {});

inline constexpr std::string_view kDiskFullText =
    "The disk holding the TARLO data is full: nothing has been changed. Free some space and try again.";

}  // namespace tarlo::core
