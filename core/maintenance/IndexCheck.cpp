#include "core/maintenance/IndexCheck.h"

#include <filesystem>
#include <optional>

#include "core/GlobalVariables.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"

namespace tarlo::core {

namespace fs = std::filesystem;

namespace {

// "2,612 records"
std::string counted(std::uint32_t n, const char *one, const char *many) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits + " " + (n == 1 ? one : many);
}

// A tag whose entry count cannot be right for the table: "the tag UPN holds 0 entries for 2,612
// records". Read from the index's directory alone.
std::optional<std::string> countsOutOfStep(dbf::Cursor &c) {
    const std::uint32_t records = c.recordCount();
    for (const dbf::index::TagInfo &tag : c.tags()) {
        if (tag.custom) continue;
        // Every record has one key in a tag without a condition, deleted ones too; a tag with a
        // condition holds at most one a record.
        const bool inStep = tag.forCondition.empty() ? tag.entryCount == records : tag.entryCount <= records;
        if (!inStep)
            return "the tag " + tag.name + " holds " + counted(tag.entryCount, "entry", "entries") + " for " +
                   counted(records, "record", "records");
    }
    return std::nullopt;
}

std::string inUserWords(const dbf::IndexFault &fault) {
    if (fault.tag.empty()) return "the index file is damaged";
    if (fault.what.find("older rule") != std::string::npos)
        return "the tag " + fault.tag + " keeps its keys by an older rule";
    return "the entries of the tag " + fault.tag + " do not match the records";
}

}  // namespace

std::optional<IndexOutOfStep> checkTableIndex(const std::string &table, const std::string &tablePassword) {
    const std::string stem = table.substr(0, table.size() >= 4 ? table.size() - 4 : 0);
    const auto index = dbf::os::resolveExisting(stem + ".nsx");
    if (!index) return std::nullopt;  // a missing index is rebuilt by the next open
    try {
        dbf::Cursor c;
        c.open(table, {.readOnly = true, .password = tablePassword, .naturalOrder = true});
        if (std::optional<std::string> what = countsOutOfStep(c)) return IndexOutOfStep{table, *index, *what};
        // Counts that agree still hide entries out of order or keyed wrong (a write stopped
        // between a table's record and its index page): each tag is walked once against the
        // keys its records give.
        const std::vector<dbf::IndexFault> faults = c.verifyIndexes();
        if (!faults.empty()) return IndexOutOfStep{table, *index, inUserWords(faults.front())};
    } catch (const dbf::DbfError &) {
        // An index too damaged to open is out of step too; a table that will not open is for
        // the program's own messages when it is used.
        return IndexOutOfStep{table, *index, "the index cannot be read"};
    }
    return std::nullopt;
}

std::vector<IndexOutOfStep> findIndexesOutOfStep(const DataFolders &folders, const std::string &tablePassword,
                                                 TDataAreas areas) {
    std::vector<IndexOutOfStep> out;
    for (const TDataAreas area : {daPupilData, daAudit, daComparative, daLookup, daSettings}) {
        if (!includesArea(areas, area)) continue;
        std::vector<std::string> tables;
        ListFiles(areaFolder(folders, area), "*.dbf", tables, true);
        for (const std::string &table : tables)
            if (std::optional<IndexOutOfStep> found = checkTableIndex(table, tablePassword)) out.push_back(*found);
    }
    return out;
}

}  // namespace tarlo::core
