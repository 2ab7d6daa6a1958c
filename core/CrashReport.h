#pragma once
// Unexpected errors: each is written to a crash log in the data tree's Support folder (before the
// data tree is known, in the user's private folder) and the user is told where it is, so that
// they may send it to their support provider. Nothing leaves the computer by itself.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;
struct ComputerGlobals;
struct CurrentUser;
struct DataFolders;
struct YearGlobals;

using WallClock = std::function<std::chrono::system_clock::time_point()>;

struct CrashDetails {
    std::string what;   // the error's own message
    std::string type;   // the exception's type, when known
    std::string where;  // what the program was doing: the event and its receiver
};

// Switched on for the rest of the run by the about box's hidden key: every log written after it
// also records the session's settings and the stack at the time of the report.
void setVerboseCrashLogging(bool on);
bool verboseCrashLogging();

// What a log names: the Support folder, the program and its years, the computer and the user. The
// reporter reads them when it writes, so a log shows the session as it is at the time.
struct CrashReportParts {
    const DataFolders &folders;
    const YearGlobals &years;
    const ComputerGlobals &computer;
    const CurrentUser &user;
};
// The parts above of a program's context.
CrashReportParts crashReportParts(const AppContext &ctx);

class CrashReporter {
public:
    // `fallbackFolder` takes the logs while there is no Support folder.
    CrashReporter(CrashReportParts session, std::string fallbackFolder,
                  WallClock clock = std::chrono::system_clock::now);

    // Writes the log and returns its path; empty when it could not be written.
    std::string writeLog(const CrashDetails &details) const;
    // Writes the log and shows the message (through `ui` when it is set). A write refused for want
    // of rights or room is told as such instead, with no log (the path returned is empty).
    std::string report(const CrashDetails &details, ui::UserInterface *ui) const;

    // The folder the next log goes to.
    std::string folder() const;

    // The message the user sees.
    static std::string messageText(const CrashDetails &details, const std::string &logPath);

private:
    CrashReportParts session_;
    std::string fallbackFolder_;
    WallClock clock_;
};

// The message for an error that is a refused write (read-only file or folder, no rights, a
// read-only file system) or a full disk; empty for any other error.
std::string refusedWriteText(const CrashDetails &details);

}  // namespace tarlo::core
