#pragma once
// What bulk operations need of the tables of whole data areas: closing them, listing their files,
// testing that no one else uses them, reindexing them and checking the pupil data's integrity.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;
class DataModule;
class TdmAudit;
class TdmComparative;
class TdmImport;
class TdmLookup;
class TdmPupilData;
class TdmSchoolDataReturns;
class TdmSettings;
class TdmTemporary;
struct AuditGlobals;
struct YearGlobals;
struct DataFolders;
struct InstallationFlags;
struct ImportRun;

// Data areas: a 16-bit set of flags; daAll stands for every area.
using TDataAreas = std::uint16_t;
inline constexpr TDataAreas daAll = 1;
inline constexpr TDataAreas daAudit = 2;
inline constexpr TDataAreas daPupilData = 4;
inline constexpr TDataAreas daSchoolDataReturns = 8;
inline constexpr TDataAreas daComparative = 16;
inline constexpr TDataAreas daLookup = 32;
inline constexpr TDataAreas daSettings = 64;
inline constexpr TDataAreas daImport = 128;
inline constexpr TDataAreas daTemporary = 256;

// True when the set names the area (daAll names every area).
bool includesArea(TDataAreas areas, TDataAreas area);

// The folder of an area's files below the data root, ending in "/" ("<root>/Data/PPD/"); the
// temporary area's is the folder of the working-table templates.
std::string areaFolder(const DataFolders &folders, TDataAreas area);

// Adds the files (no folders) of `folder` (ending in "/") whose names match `mask` ("*.dbf",
// letter case ignored), in name order, with the folder in front when withPath; returns how many.
int ListFiles(const std::string &folder, std::string_view mask, std::vector<std::string> &list, bool withPath);

// Closes the module's detail tables first, then every table, clearing its exclusive use.
void CloseModuleTables(DataModule &module);
// Every data module but the lock's, with what relinks the year tables after they close.
struct DataModuleSet {
    DataModuleSet(TdmPupilData &dmPupilData, TdmSchoolDataReturns &dmSchoolDataReturns, TdmImport &dmImport,
                  TdmSettings &dmSettings, TdmLookup &dmLookup, TdmComparative &dmComparative, TdmAudit &dmAudit,
                  TdmTemporary &dmTemporary, const YearGlobals &years, const AuditGlobals &audit)
        : dmPupilData(dmPupilData), dmSchoolDataReturns(dmSchoolDataReturns), dmImport(dmImport),
          dmSettings(dmSettings), dmLookup(dmLookup), dmComparative(dmComparative), dmAudit(dmAudit),
          dmTemporary(dmTemporary), years(years), audit(audit) {}

    TdmPupilData &dmPupilData;
    TdmSchoolDataReturns &dmSchoolDataReturns;
    TdmImport &dmImport;
    TdmSettings &dmSettings;
    TdmLookup &dmLookup;
    TdmComparative &dmComparative;
    TdmAudit &dmAudit;
    TdmTemporary &dmTemporary;
    const YearGlobals &years;
    const AuditGlobals &audit;
};
// The modules of a program's context.
DataModuleSet dataModuleSet(AppContext &ctx);

// Every data module but the lock's.
void CloseAllDataModules(DataModuleSet modules);
// As CloseAllDataModules, after a write failed: every table is let go of even where its last
// writes cannot be flushed (a full disk), for the restore point is about to replace them.
void ReleaseAllDataModules(DataModuleSet modules);
void CloseDataModules(DataModuleSet modules, TDataAreas areas);

// What reindexing and the integrity check read: the modules, the data folders, the installation
// the report is named after and the password the tables open with.
struct TableMaintenanceParts {
    TableMaintenanceParts(DataModuleSet modules, const DataFolders &folders, const InstallationFlags &installation,
                          const std::string &tablePassword)
        : modules(modules), folders(folders), installation(installation), tablePassword(tablePassword) {}

    DataModuleSet modules;
    const DataFolders &folders;
    const InstallationFlags &installation;
    const std::string &tablePassword;
};
// The modules, folders, installation and table password of a program's context.
TableMaintenanceParts tableMaintenanceParts(AppContext &ctx);

// Whether a file can be had for exclusive use now; the default asks the engine whether any
// other open of the file exists (a probe that takes and drops no lock).
using ExclusiveProbe = std::function<bool(const std::string &path)>;
bool canOpenExclusively(const std::string &path);

// True when every file can be opened exclusively: five tries a file, then the user may retry or
// abort. A missing file or an abort is reported and gives false.
bool TestExclusiveUse(ui::UserInterface &ui, const std::vector<std::string> &files,
                      const ExclusiveProbe &probe = canOpenExclusively);

// What a reindex does to each index: make it anew, or compare it with its table and rebuild only
// a tag (or a file) that is wrong. Both leave every index right; the second writes nothing to a
// sound one, and is what the integrity checks around imports and exports use.
enum class IndexWork { Rebuild, RepairWrong };

// Compares the structural index of one table (the .nsx beside it) with the table's records and
// rebuilds only what is wrong; an index missing, or too damaged to open or to fit the table, is
// made anew from the definitions it holds, else from the catalogue's tags. The table is opened
// exclusively with `tablePassword`. One line per fault found and mended; empty when the index
// was right, and then nothing was written. DbfError (Locked, WrongPassword, Damaged table ...)
// when the table cannot be opened exclusively or the index cannot be made.
std::vector<std::string> RepairTableIndex(const std::string &tablePath, const std::string &tablePassword);

// Rebuilds (or, with IndexWork::RepairWrong, verifies and mends) the indexes of the tables of
// these index files (".nsx" paths); `counter` counts the files done out of `total` for the
// progress bar. An index file without its table is counted and skipped; the tables open with
// `tablePassword`. False, after a message, when a table cannot be opened exclusively.
bool ReindexTableList(const std::string &tablePassword, ui::UserInterface &ui,
                      const std::vector<std::string> &indexFiles, int total, int &counter,
                      IndexWork work = IndexWork::Rebuild);
// Reindexes the flagged areas (never the school data returns) under the progress form.
bool ReindexDatabase(TableMaintenanceParts parts, ui::UserInterface &ui, TDataAreas areas, const std::string &caption,
                     IndexWork work = IndexWork::Rebuild);
// Every area; closes all data modules afterwards, whatever the outcome.
bool ReindexAllTables(TableMaintenanceParts parts, ui::UserInterface &ui);

// Brings the flagged areas' indexes right (rebuilding only those found wrong), then checks the pupil register, the year tables examined and the
// GCSE table. Before an import, `importRun` limits the year tables to the years it selected (all
// when it selected none). True when nothing was found; otherwise `report` holds the findings
// (also saved as the integrity report file) for the caller to show.
bool CheckDataIntegrity(TableMaintenanceParts parts, ui::UserInterface &ui, TDataAreas areas,
                        const std::string &caption, std::string &report, const ImportRun *importRun = nullptr);
// "<the data tree's Support folder>/TarloDataIntegrityReport_<Vorn, LA or school number>.txt" (the data
// folder itself when no Support folder is set); never the program folder, which may be read-only.
std::string integrityReportPath(const InstallationFlags &installation, const DataFolders &folders);

}  // namespace tarlo::core
