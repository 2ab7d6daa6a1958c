/*
 * Turns an unexpected error into a log file and a message for the user. report first asks
 * refusedWriteText whether the error is really a refused write or a full disk, which gets advice
 * and no log. Otherwise writeLog collects the session's details and creates a file in folder(),
 * and messageText tells the user its path or that saving failed. The session is held by reference
 * and read only at the time of writing.
 */
#include "core/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/AppContext.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace {

std::string stamp(std::chrono::system_clock::time_point t, const char *format) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // The result and its terminator must fit: strftime leaves the buffer undefined when they do
    // not. The longer format in use gives 24 characters, such as 2011-03-01T10:15:00+0000.
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// Atomic, so that one thread can switch it while another is writing a log.
std::atomic<bool> verboseLogging{false};

// The stack of the reporting thread, one frame a line; the throw site is usually among them when
// the report is made from the handler that caught the error.
std::string backtraceText() {
    void *frames[64];
    // Keeps the 64 innermost frames; in a deeper stack the outermost callers are dropped.
    const int n = ::backtrace(frames, 64);
    std::string text;
    // Null when there is no memory for the names; the log is then written with an empty backtrace.
    if (char **names = ::backtrace_symbols(frames, n)) {
        for (int i = 0; i < n; ++i) text += std::string("  ") + names[i] + "\n";
        // The names share one allocation with the array, so only the array is freed.
        std::free(names);
    }
    return text;
}

}  // namespace

void setVerboseCrashLogging(bool on) { verboseLogging = on; }

bool verboseCrashLogging() { return verboseLogging; }

CrashReportParts crashReportParts(const AppContext &ctx) { return {ctx.folders, ctx.years, ctx.computer, ctx.user}; }

// The copied parts are still references: the context they came from must outlive the reporter.
CrashReporter::CrashReporter(CrashReportParts session, std::string fallbackFolder, WallClock clock)
    : session_(session), fallbackFolder_(std::move(fallbackFolder)), clock_(std::move(clock)) {}

std::string CrashReporter::folder() const {
    std::error_code ec;
    // Checked on each call, so logs move to the Support folder once it is known and exists. With
    // the error code, a failed check means the fallback and does not throw.
    if (!session_.folders.SupportFolder.empty() && std::filesystem::is_directory(session_.folders.SupportFolder, ec))
        return session_.folders.SupportFolder;
    return fallbackFolder_;
}

std::string CrashReporter::writeLog(const CrashDetails &details) const {
    // Read once, so that the time in the log and the time in its file name agree.
    const auto now = clock_();
    const std::string dir = folder();
    if (dir.empty()) return {};
    std::string text = "TARLO crash report\n";
    text += "Time: " + stamp(now, "%Y-%m-%dT%H:%M:%S%z") + "\n";
    text += "Program: " + session_.years.productYearTitle() + "\n";
    text += "Computer: " + session_.computer.ComputerName + " (COMP_ID " +
            std::to_string(session_.computer.ComputerId) + ")\n";
    text += "User: " + session_.user.CurrentUserName + "\n";
    text += "Data directory: " + session_.folders.DataDirectory + "\n";
    text += "Where: " + details.where + "\n";
    if (!details.type.empty()) text += "Error type: " + details.type + "\n";
    text += "Error: " + details.what + "\n";
    if (verboseLogging) {
        text += "Verbose logging: on\n";
        text += "Role: " + session_.user.CurrentUserRole + (session_.user.IsSystemManager ? " (System manager)" : "") +
                "\n";
        text += "System year: " + session_.years.systemYearText() + "\n";
        text += "Effective year: " + session_.years.yearText() + "\n";
        text += "Backtrace:\n" + backtraceText();
    }

    // One file per crash; a second in the same second gets a number.
    const std::string base = dir + "/TarloCrash_" + stamp(now, "%Y%m%d_%H%M%S");
    // The names run TarloCrash_20110301_101500.log, then the same with _1, up to _99. When all
    // hundred are taken the log is given up.
    for (int n = 0; n < 100; ++n) {
        const std::string path = base + (n ? "_" + std::to_string(n) : std::string()) + ".log";
        // O_EXCL makes testing and creating the name a single step, so two programs failing in the
        // same second cannot write to one file. Mode 0600 keeps the log to its owner.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name is worth another try; any other error would meet the next number
            // as well.
            if (errno == EEXIST) continue;
            return {};
        }
        // A short write counts as a failure, so the user is not sent to a cut-off report.
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return ok ? path : std::string();
    }
    return {};
}

std::string CrashReporter::messageText(const CrashDetails &details, const std::string &logPath) {
    std::string text = "TARLO has met an unexpected error:\r\r" + details.what + "\r\r";
    if (logPath.empty())
        text += "A report of this error could not be saved.";
    else
        text += "A report of this error has been saved in the file\r\r" + logPath +
                "\r\rPlease send this file to your support provider if the problem persists.";
    return text;
}

std::string refusedWriteText(const CrashDetails &details) {
    // The engine and the file system end their messages with the system's own text for the
    // error, in this process's language: compared with the same function's text.
    const auto says = [&details](int err) {
        const char *text = std::strerror(err);
        // The empty check matters: an empty text is found in any string, and each error would then
        // pass as a refused write.
        return text && *text && details.what.find(text) != std::string::npos;
    };
    // Rights are tested before space, so a message that holds both texts is told as a matter of
    // rights.
    if (says(EACCES) || says(EPERM) || says(EROFS))
        return "TARLO may not write to its data files:\r\r" + details.what +
               "\r\rWhat you were doing could not be completed. The file or its folder is read-only, or you do not "
               "have the right to change it: ask whoever looks after this computer to give you the right to change "
               "the files of the TARLO data folder, then try again.";
    if (says(ENOSPC) || says(EDQUOT))
        return "The disk holding the TARLO data is full:\r\r" + details.what +
               "\r\rWhat you were doing could not be completed. Free some space and try again.";
    return {};
}

std::string CrashReporter::report(const CrashDetails &details, ui::UserInterface *ui) const {
    // A refused write or a full disk is no fault of the program: told as what it is, with what to
    // do, and no report to send.
    if (const std::string refused = refusedWriteText(details); !refused.empty()) {
        if (ui)
            ui->inform(ui::MessageKind::Error, refused);
        else
            std::fprintf(stderr, "%s\n", ui::withLineFeeds(refused).c_str());
        // The same empty path as for a log that could not be saved; a caller cannot tell the two
        // apart by it.
        return {};
    }
    const std::string path = writeLog(details);
    const std::string text = messageText(details, path);
    if (ui)
        ui->inform(ui::MessageKind::Error, text);
    else
        std::fprintf(stderr, "%s\n", ui::withLineFeeds(text).c_str());
    return path;
}

}  // namespace tarlo::core
