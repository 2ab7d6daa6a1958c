#include "core/maintenance/IndexCheck.h"

#include <filesystem>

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
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return digits + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<IndexOutOfStep> findIndexesOutOfStep(const DataFolders &folders, const std::string &tablePassword,
                                                 TDataAreas areas) {
    std::vector<IndexOutOfStep> out;
    for (const TDataAreas area : {daPupilData, daAudit, daComparative, daLookup, daSettings}) {
        if (!includesArea(areas, area)) continue;
        std::vector<std::string> tables;
        ListFiles(areaFolder(folders, area), "*.dbf", tables, true);
        for (const std::string &table : tables) {
            const std::string stem = table.substr(0, table.size() - 4);
            const auto index = dbf::os::resolveExisting(stem + ".nsx");
            if (!index) continue;  // a missing index is rebuilt by the next open
            try {
                dbf::Cursor c;
                c.open(table, {.readOnly = true, .password = tablePassword, .naturalOrder = true});
                const std::uint32_t records = c.recordCount();
                for (const dbf::index::TagInfo &tag : c.tags()) {
                    if (tag.custom) continue;
                    // Every record has one key in a tag without a condition, deleted ones too;
                    // a tag with a condition holds at most one a record.
                    const bool inStep =
                        tag.forCondition.empty() ? tag.entryCount == records : tag.entryCount <= records;
                    if (inStep) continue;
                    out.push_back({table, *index,
                                   "the tag " + tag.name + " holds " + counted(tag.entryCount, "entry", "entries") +
                                       " for " + counted(records, "record", "records")});
                    break;
                }
            } catch (const dbf::DbfError &) {
                // An index too damaged to open is out of step too; a table that will not open is
                // for the program's own messages when it is used.
                out.push_back({table, *index, "the index cannot be read"});
            }
        }
    }
    return out;
}

}  // namespace tarlo::core
