#include "core/base/WriteFailure.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tarlo::core {

namespace {

WriteFailure ofErrno(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return WriteFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return WriteFailure::AccessRefused;
    default: return WriteFailure::Other;
    }
}

// "the import" from "The import": the work in the middle of a sentence.
std::string lowered(std::string_view work) {
    std::string s(work);
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

}  // namespace

WriteFailure writeFailureOfText(std::string_view message) {
    // The engine and the archiver end their messages with strerror's text, in this process's
    // language, so it is compared with the same function's text rather than a fixed English one.
    for (const int err : {ENOSPC, EDQUOT, EFBIG, EACCES, EPERM, EROFS}) {
        const char *text = std::strerror(err);
        if (text && *text && message.find(text) != std::string_view::npos) return ofErrno(err);
    }
    return WriteFailure::Other;
}

WriteFailure writeFailureOf(const std::exception &e) {
    // std::filesystem's errors are system errors carrying errno.
    if (const auto *system = dynamic_cast<const std::system_error *>(&e)) {
        const std::error_category &category = system->code().category();
        if (category == std::generic_category() || category == std::system_category())
            return ofErrno(system->code().value());
    }
    return writeFailureOfText(e.what());
}

std::string bulkWriteFailedText(const std::exception &e, std::string_view work, bool putBack,
                                std::string_view restorePoint) {
    return bulkWriteFailedText(e.what(), writeFailureOf(e), work, putBack, restorePoint);
}

std::string bulkWriteFailedText(std::string_view why, WriteFailure cause, std::string_view work, bool putBack,
                                std::string_view restorePoint) {
    const std::string what = lowered(work);
    if (putBack) {
        switch (cause) {
        case WriteFailure::DiskFull: return std::string(kDiskFullText);
        case WriteFailure::AccessRefused:
            return "TARLO may not write to its data files (" + std::string(why) +
                   "): nothing has been changed. Ask whoever looks after this computer to give you the right to "
                   "write to the TARLO data folder, then try again.";
        case WriteFailure::Other: break;
        }
        return std::string(work) + " could not be completed: " + std::string(why) +
               "\r\rThe data has been restored to its state before " + what + ".";
    }
    // The restore point stays recorded as the work's undo: the next start puts it back before
    // anyone works on the data.
    const std::string atNextStart =
        restorePoint.empty()
            ? std::string("Close TARLO and start it again: it puts the data back as they were before ") + what + "."
            : "Close TARLO and start it again: it puts back the restore point \"" + std::string(restorePoint) +
                  "\", made just before " + what + ", before anyone works on the data.";
    switch (cause) {
    case WriteFailure::DiskFull:
        return "The disk holding the TARLO data is full and " + what + " stopped part-way. Free some space, then " +
               lowered(atNextStart);
    case WriteFailure::AccessRefused:
        return "TARLO may not write to its data files (" + std::string(why) + ") and " + what +
               " stopped part-way. Once you have the right to write to the TARLO data folder, " +
               lowered(atNextStart);
    case WriteFailure::Other: break;
    }
    return std::string(work) + " could not be completed: " + std::string(why) +
           "\r\rThe data could not be put back as they were before " + what + ". " + atNextStart;
}

}  // namespace tarlo::core
