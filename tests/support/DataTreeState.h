#pragma once
// The state of a data tree's tables as the tests of writes that must be all or nothing compare
// it: the files of the pupil data and audit folders byte for byte, what the engine's check finds
// wrong with each table, and a small change to a result that a put back must undo.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::test {

// The folders a restore point of the pupil data holds.
inline const std::vector<std::string> &pupilDataFolders() {
    static const std::vector<std::string> folders = {"Data/PPD", "Data/AUD"};
    return folders;
}

inline bool isTableFile(const std::filesystem::path &path) {
    const std::string extension = path.extension().string();
    return extension == ".dbf" || extension == ".DBF";
}

// The files of these folders below `root`, by path relative to it, with their bytes; with
// `tablesOnly`, the tables alone (their indexes are left out).
inline std::map<std::string, std::string> folderFiles(const std::string &root,
                                                      const std::vector<std::string> &folders = pupilDataFolders(),
                                                      bool tablesOnly = false) {
    std::map<std::string, std::string> out;
    for (const std::string &folder : folders)
        for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(root) / folder)) {
            if (!e.is_regular_file() || (tablesOnly && !isTableFile(e.path()))) continue;
            std::ifstream in(e.path(), std::ios::binary);
            out[folder + "/" + e.path().filename().string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    return out;
}

// What the engine's check finds wrong with one table and its indexes; empty when sound.
inline std::vector<std::string> tableFaults(const std::string &table, const std::string &password) {
    dbf::Cursor c;
    c.open(table, {.readOnly = true, .password = password, .naturalOrder = true});
    return c.check();
}

// The tables of these folders that the engine's check finds faults in, with the faults.
inline std::map<std::string, std::vector<std::string>> unsoundTables(
    const std::string &root, const std::string &password,
    const std::vector<std::string> &folders = pupilDataFolders()) {
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string &folder : folders)
        for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(root) / folder)) {
            if (!isTableFile(e.path())) continue;
            std::vector<std::string> faults = tableFaults(e.path().string(), password);
            if (!faults.empty()) out[folder + "/" + e.path().filename().string()] = std::move(faults);
        }
    return out;
}

// Adds `by` to the reading result of the first pupil of a year table (in the table's own order).
inline void changeFirstResult(const std::string &yearTable, const std::string &password, double by = 1) {
    dbf::Cursor c;
    c.open(yearTable, {.password = password, .naturalOrder = true});
    if (!c.first()) throw std::runtime_error(yearTable + " has no pupil");
    c.edit();
    c.setField("READING", dbf::Value::number(c.field("READING").asNumber() + by));
    c.post();
    c.close();
}

}  // namespace tarlo::test
