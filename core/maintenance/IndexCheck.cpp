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

namespace {

constexpr const char *kSoundIndexesMark = "IndexCheck.txt";

}  // namespace

SoundIndexes readSoundIndexes(const std::string &dataRoot) {
    SoundIndexes out;
    for (const auto &[relative, stamps] : readStartMark(dataRoot, kSoundIndexesMark, 2)) out[relative] = {stamps[0], stamps[1]};
    return out;
}

bool writeSoundIndexes(const std::string &dataRoot, const SoundIndexes &sound) {
    StampLines lines;
    for (const auto &[relative, f] : sound) lines[relative] = {f.table, f.index};
    return writeStartMark(dataRoot, kSoundIndexesMark, lines);
}

std::optional<CheckedFiles> checkedFilesOf(const std::string &table, const std::string &index) {
    const std::optional<FileStamp> t = fileSizeAndTimeOf(table), i = fileSizeAndTimeOf(index);
    if (!t || !i) return std::nullopt;
    return CheckedFiles{*t, *i};
}

std::optional<IndexOutOfStep> checkTableIndex(const std::string &table, const std::string &tablePassword,
                                              bool countsOnly) {
    const std::string stem = table.substr(0, table.size() >= 4 ? table.size() - 4 : 0);
    const auto index = dbf::os::resolveExisting(stem + ".nsx");
    if (!index) return std::nullopt;  // a missing index is rebuilt by the next open
    try {
        dbf::Cursor c;
        c.open(table, {.readOnly = true, .password = tablePassword, .naturalOrder = true});
        if (std::optional<std::string> what = countsOutOfStep(c)) return IndexOutOfStep{table, *index, *what};
        if (countsOnly) return std::nullopt;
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
                                                 TDataAreas areas, const SoundIndexes *known, SoundIndexes *sound) {
    std::vector<IndexOutOfStep> out;
    const std::int64_t settled = settledTime();
    for (const TDataAreas area : {daPupilData, daAudit, daComparative, daLookup, daSettings}) {
        if (!includesArea(areas, area)) continue;
        std::vector<std::string> tables;
        ListFiles(areaFolder(folders, area), "*.dbf", tables, true);
        for (const std::string &table : tables) {
            const std::string relative = fs::path(table).lexically_relative(folders.DataDirectory).generic_string();
            const auto index = dbf::os::resolveExisting(table.substr(0, table.size() - 4) + ".nsx");
            const std::optional<CheckedFiles> files =
                index ? checkedFilesOf(table, *index) : std::optional<CheckedFiles>();
            // Nothing has written to the table or its index since they were last found sound: the
            // walk of every tag is spared, which on an LA's data is most of the check's time.
            const auto was = known && files ? known->find(relative) : SoundIndexes::const_iterator();
            const bool unchanged = known && files && was != known->end() && was->second == *files;
            if (std::optional<IndexOutOfStep> found = checkTableIndex(table, tablePassword, unchanged)) {
                out.push_back(*found);
            } else if (sound && files && isSettled(*files, settled) && checkedFilesOf(table, *index) == files) {
                (*sound)[relative] = *files;
            }
        }
    }
    return out;
}

}  // namespace tarlo::core
