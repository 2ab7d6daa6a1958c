#pragma once
// A private folder per test holding a program folder and data trees made from the catalogue.

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/AppContext.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CatalogueSchema.h"

namespace tarlo::core::test {

class Sandbox {
public:
    Sandbox() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarlo-core-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
        std::filesystem::create_directories(app());
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    const std::string &path() const { return path_; }
    std::string at(const std::string &relative) const { return path_ + "/" + relative; }
    std::string app() const { return at("app"); }  // the program folder

private:
    std::string path_;
};

inline void writeFile(const std::string &path, const std::string &text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// An empty table of the component's file at `root`, in the catalogue's layout.
inline std::string makeTable(const std::string &root, const ComponentDecl &c, const std::string &password,
                             const std::string &fileName = {}) {
    const std::string folder = root + "/" + std::string(*dataFolder(c.table->module));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + (fileName.empty() ? std::string(c.table->fileName) : fileName);
    dbf::Cursor::create(path, engineFields(*c.table), engineTags(*c.table), password);
    return path;
}

// The folders of a data tree, with the one table the program needs to accept it.
inline std::string makeTree(const std::string &root, const std::string &password = std::string(kDefaultTablePassword)) {
    for (int m = 0; m < kDataModuleCount; ++m)
        if (const auto folder = dataFolder(static_cast<DataModuleId>(m)))
            std::filesystem::create_directories(root + "/" + std::string(*folder));
    return makeTable(root, *findComponent("taLocalSettings"), password);
}

inline void writeIni(const std::string &folder, const std::string &dataDirectory) {
    writeFile(folder + "/TARLO.INI", "[TARLO]\r\nData Directory=" + dataDirectory + "\r\n");
}

}  // namespace tarlo::core::test
