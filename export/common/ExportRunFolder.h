#pragma once
// The private folder one export run writes its tables in: made below this computer's working
// folder (TempFolder, mode 0700), never in the export folder the user sees, and removed with
// everything in it when the run ends, on every path. Only the finished archive leaves it.

#include <string>
#include <string_view>

namespace tarlo::exports {

class ExportRunFolder {
public:
    // Makes "<tempFolder>/<prefix>-XXXXXX". Throws std::runtime_error when it cannot.
    ExportRunFolder(const std::string &tempFolder, std::string_view prefix);
    ~ExportRunFolder();
    ExportRunFolder(const ExportRunFolder &) = delete;
    ExportRunFolder &operator=(const ExportRunFolder &) = delete;

    const std::string &path() const { return path_; }
    // A file of the folder.
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

}  // namespace tarlo::exports
