#pragma once
// The private folder one run (an import, an export) works in: made below this computer's working
// folder (TempFolder) for this user alone (mode 0700), never in a folder the user sees, and
// removed with everything in it when the run ends, on every path. Only what the run hands on
// (a finished archive, the written tables) leaves it.

#include <string>
#include <string_view>

namespace tarlo::core {

class RunFolder {
public:
    // Makes "<tempFolder>/<kind>-XXXXXX". Throws std::runtime_error, whose text names the run's
    // kind ("import", "export"), when it cannot.
    RunFolder(const std::string &tempFolder, std::string_view kind);
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    const std::string &path() const { return path_; }
    // Leaves the folder where it is when the object goes: it holds what a recovery still needs
    // (the live files a failed swap could not put back).
    void keep() { kept_ = true; }
    // A file of the folder.
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
    bool kept_ = false;
};

}  // namespace tarlo::core
