/*
 * Reads and writes small text files of file sizes and times, by which a later start can tell
 * unchanged tables. A check takes the settled time first, stamps its files, and compares them with
 * the lines read back.
 */
#include "core/maintenance/StartMarks.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/PendingFile.h"

namespace tarlo::core {

namespace fs = std::filesystem;

namespace {

// With a clock at 10 seconds the settled time is 8, so a file changed at 9 is not yet listed.
constexpr auto kTimeGrain = std::chrono::seconds(2);

std::string markPath(const std::string &dataRoot, std::string_view name) {
    return (fs::path(dataRoot) / "Data" / "LCK" / std::string(name)).string();
}

}  // namespace

// Either query failing gives nothing, so a half-filled stamp is not returned.
std::optional<FileStamp> fileSizeAndTimeOf(const std::string &path) {
    std::error_code ec;
    FileStamp f;
    f.size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    f.time = fs::last_write_time(path, ec).time_since_epoch().count();
    if (ec) return std::nullopt;
    return f;
}

std::int64_t settledTime() { return (fs::file_time_type::clock::now() - kTimeGrain).time_since_epoch().count(); }

StampLines readStartMark(const std::string &dataRoot, std::string_view name, std::size_t filesPerLine) {
    StampLines out;
    std::ifstream in(markPath(dataRoot, name));
    std::string line;
    while (std::getline(in, line)) {
        // relative path, then <tab> size <tab> time for each file
        std::istringstream fields(line);
        std::string relative;
        if (!std::getline(fields, relative, '\t')) continue;
        std::vector<FileStamp> stamps(filesPerLine);
        bool whole = true;
        // One missing or unreadable number drops the whole line; anything after the expected
        // stamps is ignored.
        for (FileStamp &s : stamps) whole = whole && static_cast<bool>(fields >> s.size >> s.time);
        if (whole) out[relative] = std::move(stamps);
    }
    return out;
}

bool writeStartMark(const std::string &dataRoot, std::string_view name, const StampLines &lines) {
    std::string text;
    for (const auto &[relative, stamps] : lines) {
        text += relative;
        for (const FileStamp &s : stamps) text += "\t" + std::to_string(s.size) + "\t" + std::to_string(s.time);
        text += "\n";
    }
    PendingFile file(markPath(dataRoot, name));
    std::string error;
    // Each step runs only if the one before succeeded, so a failed write is not committed.
    return file.create(error) && file.write(text, error) && file.commit(error);
}

}  // namespace tarlo::core
