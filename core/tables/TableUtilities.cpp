/*
 * Closes the tables of the data modules, checks that files can be had exclusively, and rebuilds or
 * mends table indexes area by area. A set of area flags is turned into modules or folders through
 * one small lookup table. A reindex runs from the area folders to a list of index files, then to
 * the tables beside them, each opened exclusively under a progress display. The closing routines
 * also put the year-table links back, so bulk work that unlinked tables should end with one of
 * them. Table and index errors travel as exceptions until a level that can tell the user about
 * them.
 */
#include "core/tables/TableUtilities.h"
#include "core/base/Text.h"
#include "core/base/WriteFailure.h"

#include <fnmatch.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/AppContext.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/cursor/RecordLending.h"
#include "core/dbf/os/File.h"
#include "core/modules/CatalogueSchema.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/IndexVerifier.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace {

namespace fs = std::filesystem;
using ui::Button;
using ui::MessageKind;

// One row of the lookup. The area is a single flag, because the searches below compare with == and
// do not mask.
struct AreaInfo {
    TDataAreas area;
    DataModuleId module;
};

// Every area once, by flag.
constexpr AreaInfo kAreas[] = {
    {daAudit, DataModuleId::Audit},
    {daPupilData, DataModuleId::PupilData},
    {daSchoolDataReturns, DataModuleId::SchoolDataReturns},
    {daComparative, DataModuleId::Comparative},
    {daLookup, DataModuleId::Lookup},
    {daSettings, DataModuleId::Settings},
    {daImport, DataModuleId::Import},
    {daTemporary, DataModuleId::Temporary},
};

// Goes from flag to module id, then picks the module whose own id() matches, so the order of the
// list inside does not matter. The caller must pass exactly one area flag: daAll or a combination
// such as 6 matches no row and ends in the logic_error.
DataModule &moduleOf(const DataModuleSet &modules, TDataAreas area) {
    for (const AreaInfo &a : kAreas)
        if (a.area == area)
            for (DataModule *m : std::initializer_list<DataModule *>{
                     &modules.dmPupilData, &modules.dmSchoolDataReturns, &modules.dmImport, &modules.dmSettings,
                     &modules.dmLookup, &modules.dmComparative, &modules.dmAudit, &modules.dmTemporary})
                if (m->id() == a.module) return *m;
    throw std::logic_error("no data module for data area " + std::to_string(area));
}

// Gives nullopt for daAll and for combined flags, which areaFolder turns into an empty folder
// name.
std::optional<DataModuleId> moduleIdOf(TDataAreas area) {
    for (const AreaInfo &a : kAreas)
        if (a.area == area) return a.module;
    return std::nullopt;
}

const std::string kCannotComplete = "As a result, the requested operation cannot be completed.";
const std::string kContactSupport =
    std::string("Please make a note of this message and contact your support provider ") + "for assistance.";

// Reindexing order: the returns' folder holds other schools' files and is never reindexed.
constexpr TDataAreas kReindexOrder[] = {daPupilData, daComparative, daImport,  daLookup,
                                        daAudit,     daTemporary,   daSettings};

}  // namespace

// daAll is a bit of its own, not the union of the others, so it needs its own test. With areas 6
// (daAudit 2 + daPupilData 4), area 4 gives true and area 16 gives false; with areas 1 both give
// true.
bool includesArea(TDataAreas areas, TDataAreas area) { return (areas & daAll) != 0 || (areas & area) != 0; }

// Empty text means there is no such folder: either no data root is set or the area has none.
// ListFiles finds nothing in an empty folder name, so callers can pass the result straight on.
std::string areaFolder(const DataFolders &folders, TDataAreas area) {
    if (folders.DataDirectory.empty()) return {};
    std::string_view folder = kWorkingTableTemplateFolder;
    // The temporary area skips the module lookup and keeps the template folder set above.
    if (area != daTemporary) {
        const auto id = moduleIdOf(area);
        const auto f = id ? dataFolder(*id) : std::nullopt;
        if (!f) return {};
        folder = *f;
    }
    return folders.DataDirectory + "/" + std::string(folder) + "/";
}

// Appends to `list` without clearing it, while the result counts only the names found by this
// call. Callers can therefore collect several folders and add up the counts.
int ListFiles(const std::string &folder, std::string_view mask, std::vector<std::string> &list, bool withPath) {
    std::vector<std::string> names;
    std::error_code ec;
    const std::string pattern(mask);
    // The error_code forms keep a missing or unreadable folder from throwing; the loop then ends
    // and the files found so far, perhaps none, are the result.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) continue;
        const std::string name = it->path().filename().string();
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
    }
    // Directory iteration has no defined order, so sorting is what makes the work and its messages
    // come in the same order on every run.
    std::sort(names.begin(), names.end());
    // Folder and name are joined as they stand, which is why the folder must already end in "/".
    for (const std::string &name : names) list.push_back(withPath ? folder + name : name);
    return static_cast<int>(names.size());
}

void CloseModuleTables(DataModule &module) {
    // Details first, so that no detail follows a master that is closing.
    for (const auto &t : module.tables())
        if (t->master()) t->close();
    // This pass covers the detail tables as well, so that their exclusive flag is cleared too; a
    // detail table therefore gets close() twice.
    for (const auto &t : module.tables()) {
        t->close();
        t->setExclusive(false);
    }
}

// The set holds references into the context, so it may be copied freely but must not outlive
// `ctx`.
DataModuleSet dataModuleSet(AppContext &ctx) {
    return DataModuleSet(ctx.dmPupilData, ctx.dmSchoolDataReturns, ctx.dmImport, ctx.dmSettings, ctx.dmLookup,
                         ctx.dmComparative, ctx.dmAudit, ctx.dmTemporary, ctx.years, ctx.audit);
}

TableMaintenanceParts tableMaintenanceParts(AppContext &ctx) {
    return {dataModuleSet(ctx), ctx.folders, ctx.installation, ctx.tablePassword()};
}

// An exception from a close leaves this routine at once, with later modules still open and the
// links not restored. After a failed write use ReleaseAllDataModules, which carries on past such
// errors.
void CloseAllDataModules(DataModuleSet modules) {
    // Not the lock's module: closing its table would drop the system lock.
    for (DataModule *m : std::initializer_list<DataModule *>{
             &modules.dmPupilData, &modules.dmSchoolDataReturns, &modules.dmImport, &modules.dmSettings,
             &modules.dmLookup, &modules.dmComparative, &modules.dmTemporary, &modules.dmAudit})
        CloseModuleTables(*m);
    // Whatever an action unlinked to read them whole follows the current pupil again, in the
    // pupil data and in an imported return.
    const YearTableSet yearTables(modules.dmPupilData, modules.years, modules.audit);
    RestorePupilDetailLinks(yearTables);
    LinkYearTablesToCurrentYear(yearTables);
    LinkReturnYearTables(modules.dmSchoolDataReturns, modules.years);
}

// Guards each close separately, so that one table that cannot flush does not keep the remaining
// tables open. The order within a module is that of CloseModuleTables: details first, then every
// table.
void ReleaseAllDataModules(DataModuleSet modules) {
    // A table whose close fails is closed all the same: the engine lets go of its files first.
    const auto quietly = [](const auto &close) {
        // Errors are dropped on purpose: the caller is already dealing with the failure that led
        // here, and a second exception would cut the release short.
        try {
            close();
        } catch (...) {
        }
    };
    for (DataModule *m : std::initializer_list<DataModule *>{
             &modules.dmPupilData, &modules.dmSchoolDataReturns, &modules.dmImport, &modules.dmSettings,
             &modules.dmLookup, &modules.dmComparative, &modules.dmTemporary, &modules.dmAudit}) {
        for (const auto &t : m->tables())
            if (t->master()) quietly([&t] { t->close(); });
        for (const auto &t : m->tables()) {
            quietly([&t] { t->close(); });
            // Outside the guard, so the exclusive flag is cleared even when the close before it
            // threw.
            t->setExclusive(false);
        }
    }
    // Run once more chiefly for the relinking at its end; an exception in it is swallowed as well
    // and leaves the rest of that relinking undone.
    quietly([&modules] { CloseAllDataModules(modules); });
}

// Takes a set of flags, unlike moduleOf, and hands over one area at a time. As in
// CloseAllDataModules, a close that throws ends the routine.
void CloseDataModules(DataModuleSet modules, TDataAreas areas) {
    for (TDataAreas area :
         {daPupilData, daSchoolDataReturns, daImport, daSettings, daLookup, daComparative, daAudit, daTemporary})
        if (includesArea(areas, area)) CloseModuleTables(moduleOf(modules, area));
    // The pupil data's links are restored only when that module was among those closed.
    if (includesArea(areas, daPupilData)) {
        const YearTableSet yearTables(modules.dmPupilData, modules.years, modules.audit);
        RestorePupilDetailLinks(yearTables);
        LinkYearTablesToCurrentYear(yearTables);
    }
}

// Only engine errors are turned into "not available"; any other exception reaches the caller.
bool canOpenExclusively(const std::string &path) {
    try {
        return !dbf::Cursor::isInUse(path);
    } catch (const dbf::DbfError &) {
        return false;  // unreadable counts as in use: it cannot be had either
    }
}

// Works through the files in order and stops at the first that is missing or given up. With the
// default probe nothing is held afterwards, so true describes the moment of the test and a later
// exclusive open can still fail.
bool TestExclusiveUse(ui::UserInterface &ui, const std::vector<std::string> &files, const ExclusiveProbe &probe) {
    constexpr int kTries = 5;
    for (const std::string &file : files) {
        if (!dbf::os::resolveExisting(file)) {
            ui.inform(MessageKind::Error, "Cannot find file for exclusive use test:\r    " + file + "\r" +
                                              kCannotComplete + "\r\r" + kContactSupport);
            return false;
        }
        while (true) {
            bool free = false;
            // Up to five probes, ending at the first success, so that a brief use by someone else
            // does not bring up the question.
            for (int attempt = 0; attempt < kTries && !free; ++attempt) free = probe(file);
            if (free) break;
            const Button answer = ui.ask(
                MessageKind::Confirmation,
                "Cannot open required tables in exclusive mode. Please ensure no other users are running TARLO.\r\r"
                "  - if other users were running TARLO and you have now asked them to log out of TARLO,\r"
                "please click 'Retry' to verify that the required tables can now be opened in exclusive mode.\r\r"
                "  - otherwise, click 'Abort' to cancel this operation.",
                Button::Abort | Button::Retry);
            // Retry gives the same file another five probes, as often as the user likes. Any other
            // answer counts as an abort.
            if (answer == Button::Retry) continue;
            ui.inform(MessageKind::Error,
                      "TARLO cannot gain exclusive use of the following file because it is reported as already being "
                      "in use:\r    " +
                          file + "\r" + kCannotComplete + "\r\r" +
                          "If you are certain that there are no other users logged on to " + "TARLO" +
                          ", then please make a note of\r" + "this message and contact your support provider " +
                          "for assistance.");
            return false;
        }
    }
    return true;
}

// Opens the table with its index and lets the cursor compare and mend it. Only when the index
// stops the table from opening is the whole index rebuilt by a second open. The returned lines
// describe what was mended; failures that cannot be mended here are thrown.
std::vector<std::string> RepairTableIndex(const std::string &tablePath, const std::string &tablePassword) {
    const std::string fileName = fs::path(tablePath).filename().string();
    dbf::CursorOptions options;
    options.mode = dbf::OpenMode::Exclusive;
    options.password = tablePassword;
    options.naturalOrder = true;  // nothing of the index is read before the check reads it all
    // A table the catalogue does not know leaves the tags empty, and then a missing index is not
    // reported as a fault below.
    if (const TableDecl *decl = findTableByFile(fileName)) options.tags = engineTags(*decl);
    const fs::path nsx = fs::path(tablePath).replace_extension(".nsx");
    // Must be noted before the open: once the index has been made, the new file would hide that it
    // had been missing.
    const bool hadIndex = dbf::os::resolveExisting(nsx.string()).has_value();
    dbf::Cursor cursor;
    std::vector<std::string> faults;
    try {
        cursor.open(tablePath, options);
    } catch (const dbf::DbfError &e) {
        // A lock or a wrong password says nothing about the index, so those errors go to the
        // caller instead of starting a rebuild.
        if (e.code() != dbf::ErrorCode::Damaged) throw;
        // Too damaged to open, or not fitting the table: made anew, as a full reindex would.
        faults.push_back(std::string(e.what()) + "; the index has been made anew");
        // The same options are used again, now asking for a new index. If this open fails too, its
        // exception goes to the caller.
        options.rebuildIndex = true;
        cursor.open(tablePath, options);
        cursor.close();
        return faults;
    }
    if (!hadIndex && !options.tags.empty())
        faults.push_back("Index file " + nsx.string() + " was missing; it has been made anew");
    for (std::string &fault : cursor.repairIndexes()) faults.push_back(std::move(fault));
    cursor.close();
    return faults;
}

// Works in two passes: the first finds the table of each index file, the second rebuilds or mends
// in list order. The first table that fails ends the run with false; tables done before it keep
// their new indexes.
bool ReindexTableList(const std::string &tablePassword, ui::UserInterface &ui,
                      const std::vector<std::string> &indexFiles, int total, int &counter, IndexWork work) {
    std::vector<std::optional<std::string>> tables;
    std::vector<std::string> present;
    // Maps a position in indexFiles to one in `present`. If files 0 and 1 belong to one table and
    // file 2 to another, `present` has two entries and this holds 0, 0, 1. An index file without a
    // table leaves a 0 that is not read, since the second pass skips it.
    std::vector<std::size_t> presentAt(indexFiles.size(), 0);
    for (std::size_t k = 0; k < indexFiles.size(); ++k) {
        const std::string &nsx = indexFiles[k];
        // Swaps the four characters of ".nsx" for ".dbf". The size test keeps the subtraction from
        // wrapping round on a shorter name.
        tables.push_back(dbf::os::resolveExisting(nsx.substr(0, nsx.size() >= 4 ? nsx.size() - 4 : 0) + ".dbf"));
        if (!tables.back()) continue;
        // Two index files of one table (names differing in case) have it compared once.
        const auto seen = std::find(present.begin(), present.end(), *tables.back());
        presentAt[k] = static_cast<std::size_t>(seen - present.begin());
        if (seen == present.end()) present.push_back(*tables.back());
    }
    // A check compares the tables on helper threads meanwhile; whatever a table needs beyond
    // that is done here, in the list's order.
    std::optional<IndexVerifier> verifier;
    // Filled only for RepairWrong; the second pass uses it under the same condition.
    if (work == IndexWork::RepairWrong)
        verifier.emplace(present, tablePassword, IndexVerifier::helpersForThisComputer());
    for (std::size_t k = 0; k < indexFiles.size(); ++k) {
        // The caller's own variable, counted up before the work so that the last file of the list
        // gives 100.
        ++counter;
        const std::optional<std::string> &table = tables[k];
        if (!table) {
            // An index left without its table still counts, so that the bar reaches 100.
            if (total > 0) ui.progress().SetProgressPosition(static_cast<int>(std::lround(counter * 100.0 / total)));
            continue;
        }
        const std::string fileName = fs::path(*table).filename().string();
        try {
            if (work == IndexWork::RepairWrong) {
                // A table found sound is not opened here. The list of mended faults is not used;
                // only an exception counts as failure.
                if (!verifier->sound(presentAt[k])) RepairTableIndex(*table, tablePassword);
            } else {
                dbf::CursorOptions options;
                options.mode = dbf::OpenMode::Exclusive;
                options.password = tablePassword;
                options.rebuildIndex = true;  // made anew, even from an index too damaged to read
                if (const TableDecl *decl = findTableByFile(fileName)) options.tags = engineTags(*decl);
                dbf::Cursor cursor;
                cursor.open(*table, options);
                cursor.close();
            }
        } catch (const dbf::DbfError &) {
            ui.inform(MessageKind::Error, "Cannot open " + upperAscii(fileName) +
                                              " in exclusive mode while attempting to reindex - process aborted. " +
                                              "\r\r" + "Please ensure no other users are running " + "TARLO" + ".");
            return false;
        }
        // With 3 of 8 files done, 37.5 is rounded to 38. A total of 0 would divide by zero, hence
        // the test.
        if (total > 0) ui.progress().SetProgressPosition(static_cast<int>(std::lround(counter * 100.0 / total)));
    }
    return true;
}

// Gathers the index files of the chosen areas, then hands them to ReindexTableList in one call.
// False means the user has already been told why; other exceptions pass through once the progress
// display is hidden.
bool ReindexDatabase(TableMaintenanceParts parts, ui::UserInterface &ui, TDataAreas areas, const std::string &caption,
                     IndexWork work) {
    ui::Progress &progress = ui.progress();
    const ui::ProgressHandle shown =
        progress.ShowProgress({.caption = caption.empty() ? "Reindexing database files" : caption,
                               .status = "Please wait, reindexing in progress  ...",
                               .barVisible = true});

    // The areas' index files in one list, area after area: a check spreads the whole list over
    // its helper threads.
    std::vector<std::string> list;
    int total = 0;
    for (TDataAreas area : kReindexOrder) {
        if (!includesArea(areas, area)) continue;
        std::vector<std::string> files;
        // The paths are needed in full because the list mixes several folders. `total` ends up
        // equal to the length of the list.
        total += ListFiles(areaFolder(parts.folders, area), "*.nsx", files, true);
        list.insert(list.end(), files.begin(), files.end());
    }
    int counter = 0;
    // A check of the tree gathers every table's keys in one block rather than one per table.
    std::optional<dbf::KeepKeyBlock> keepKeys;
    // Lives until the function returns, so it spans the whole check.
    if (work == IndexWork::RepairWrong) keepKeys.emplace();
    try {
        if (!ReindexTableList(parts.tablePassword, ui, list, total, counter, work)) {
            progress.HideProgress(shown);
            return false;
        }
    } catch (...) {
        // The display has to be hidden on every way out, so the exception is caught only for that
        // and thrown on.
        progress.HideProgress(shown);
        throw;
    }
    progress.HideProgress(shown);
    return true;
}

// A plain false from ReindexDatabase has already been explained to the user and gets no second
// message; only exceptions are reported here.
bool ReindexAllTables(TableMaintenanceParts parts, ui::UserInterface &ui) {
    bool ok = false;
    try {
        ok = ReindexDatabase(parts, ui, daAll, "Reindexing database files");
    } catch (const std::exception &e) {
        // A reindex changes no record: what it leaves half made is an index, made again by the
        // next reindex (or the check at the next start).
        ReleaseAllDataModules(parts.modules);
        // The text set first serves any cause; a full disk and refused access replace it with
        // advice of their own.
        const WriteFailure cause = writeFailureOf(e);
        std::string text = "The reindexing stopped: " + std::string(e.what()) +
                           "\r\rNo record has been changed. Reindex again once the cause is put right.";
        if (cause == WriteFailure::DiskFull)
            text = "The disk holding the TARLO data is full: the reindexing stopped. No record has been changed. "
                   "Free some space and reindex again.";
        else if (cause == WriteFailure::AccessRefused)
            text = "TARLO may not write to its data files (" + std::string(e.what()) +
                   "): the reindexing stopped. No record has been changed. Ask whoever looks after this computer to "
                   "give you the right to write to the TARLO data folder, then reindex again.";
        ui.inform(ui::MessageKind::Error, text);
        return false;
    }
    // Reached with false as well as true, so an aborted reindex also leaves the modules closed and
    // relinked.
    CloseAllDataModules(parts.modules);
    return ok;
}

}  // namespace tarlo::core
