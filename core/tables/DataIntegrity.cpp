// The integrity check of the pupil data that imports and exports run before they touch it.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/AppContext.h"
#include "core/ImportRun.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/os/File.h"
#include "core/modules/TableFile.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "core/modules/PupilKey.h"

namespace tarlo::core {

namespace {

const std::string kReportHeading =
    "The following issues were identified during TARLO's data integrity checks and the requested action has been "
    "aborted:\r\r";

// The findings and the progress bar, which advances one step per check.
class Checks {
public:
    Checks(ui::Progress &progress, int steps) : progress_(progress), steps_(steps) {}

    void add(const std::string &line) {
        report += line + "\r";
        issues = true;
    }
    void step() {
        ++done_;
        progress_.SetProgressPosition(static_cast<int>(std::lround(std::min(done_, steps_) * 100.0 / steps_)));
    }

    std::string report = kReportHeading;
    bool issues = false;

private:
    ui::Progress &progress_;
    int steps_;
    int done_ = 0;
};

std::string blankOrInvalidLine(const std::string &table, const std::string &field) {
    return "Table: " + table + " contains records with blank or invalid \"" + field + "\" values.";
}

// Opens a table of the data tree for reading alone; nothing when its file does not exist.
std::unique_ptr<dbf::Cursor> openForChecks(const TableComponent &component) {
    if (component.fileName().empty()) return nullptr;
    const auto path = dbf::os::resolveExisting(component.filePath());
    if (!path) return nullptr;
    auto cursor = std::make_unique<dbf::Cursor>(component.fileName());
    openTableFile(*cursor, component, *path, {.readOnly = true, .tableName = component.fileName()});
    return cursor;
}

void CheckBlankOrInvalid(dbf::Cursor &t, const std::string &table, const std::string &field, Checks &checks) {
    const int width = t.fields().at(static_cast<std::size_t>(t.fieldIndex(field))).width;
    t.setFilter(".not.(Len(AllTrim(" + field + "))=" + std::to_string(width) + ")");
    const bool found = t.first();
    t.clearFilter();
    if (found) checks.add(blankOrInvalidLine(table, field));
    checks.step();
}

void CheckNonPositive(dbf::Cursor &t, const std::string &table, const std::string &field, Checks &checks) {
    t.setFilter("(" + field + " <= 0)");
    const bool found = t.first();
    t.clearFilter();
    if (found) checks.add(blankOrInvalidLine(table, field));
    checks.step();
}

void CheckDuplicateValues(dbf::Cursor &t, const std::string &table, const std::string &field, Checks &checks) {
    t.setOrder(field);
    std::optional<dbf::Value> previous;
    bool found = false;
    for (bool more = t.first(); more && !found; more = t.next()) {
        const dbf::Value v = t.field(field);
        found = previous && *previous == v;
        previous = v;
    }
    if (found) checks.add("Table: " + table + " contains records with duplicate \"" + field + "\" values.");
    checks.step();
}

void CheckOrphanedRecords(dbf::Cursor &t, dbf::Cursor &pupils, const std::string &table, Checks &checks) {
    t.setOrder("PUPIL_ID");
    pupils.setOrder("PUPIL_ID");
    bool found = false;
    for (bool more = t.first(); more && !found; more = t.next())
        found = !pupils.seek(core::pupilKey(t.field("PUPIL_ID").asNumber()));
    if (found) checks.add("Table: " + table + " contains orphaned records.");
    checks.step();
}

// The identifiers are compared as numbers: as text, a right-aligned " 10" sorts below "9".
void CheckPupilIdCounter(dbf::Cursor &t, const std::string &table, double counter, Checks &checks) {
    t.setOrder("PUPIL_ID");
    bool found = false;
    // The highest identifier is the last key, unless negative ones (reported already) sort after it.
    for (bool more = t.last(); more; more = t.prev()) {
        const double id = t.field("PUPIL_ID").asNumber();
        if (id > 0) {
            found = id > counter;
            break;
        }
    }
    if (found) checks.add("Table: " + table + " contains inconsistent PupilId values.");
    checks.step();
}

// The report saved for the support provider; false when it could not be.
bool writeReport(const std::string &path, const std::string &report) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << ui::withLineFeeds(report) << '\n';
    out.close();
    return !out.fail();
}

}  // namespace

std::string integrityReportPath(const InstallationFlags &installation, const DataFolders &folders) {
    const std::string &number = installation.VornModule ? installation.VornNumber
                                : installation.LaModule ? installation.LaNumber
                                                        : installation.SchoolNumber;
    // Beside the crash logs in the data tree, never in the program folder (which may be read-only
    // and is shared by every installation on the computer).
    const std::string &folder = folders.SupportFolder.empty() ? folders.DataDirectory : folders.SupportFolder;
    return folder + "/TarloDataIntegrityReport_" + number + ".txt";
}

bool CheckDataIntegrity(TableMaintenanceParts parts, ui::UserInterface &ui, TDataAreas areas,
                        const std::string &caption, std::string &report, const ImportRun *importRun) {
    const bool vorn = parts.installation.VornModule;
    const int years = parts.modules.years.YearsSince2000;
    ui::Progress &progress = ui.progress();
    Checks checks(progress, vorn ? years * 3 + 8 : years * 4 + 14);

    const std::string title = caption.empty() ? "TARLO" : caption + " TARLO";
    ui::ProgressScope shown(progress, {.caption = title + " data validation",
                                       .status = "Please wait for data integrity checks...",
                                       .barVisible = true});

    // A sound index is only read: rewriting every index of every table on each check costs the
    // imports and exports around it more than all their own writes.
    if (!ReindexDatabase(parts, ui, areas, title + " reindexing", IndexWork::RepairWrong)) {
        checks.report = "A problem occurred reindexing the tables.";
        checks.issues = true;
    } else {
        progress.SetProgressPosition(0);  // the reindex left it full
        progress.setStatus("Verifying data integrity...");
        TdmPupilData &pd = parts.modules.dmPupilData;
        auto pupils = openForChecks(pd.taPupils);
        if (!pupils)
            throw dbf::DbfError(dbf::ErrorCode::NotFound, "Table " + pd.taPupils.filePath() + " does not exist");
        const std::string pupilsName = pd.taPupils.fileName();

        double counter = 0;
        if (!vorn) CheckBlankOrInvalid(*pupils, pupilsName, "UPN", checks);
        CheckNonPositive(*pupils, pupilsName, "PUPIL_ID", checks);
        if (!vorn) CheckDuplicateValues(*pupils, pupilsName, "UPN", checks);
        CheckDuplicateValues(*pupils, pupilsName, "PUPIL_ID", checks);
        if (!vorn) {
            auto counterTable = openForChecks(pd.taPupilCounter);
            const bool hasValue = counterTable && counterTable->first() && !counterTable->field("NXTPUPILID").isBlank();
            if (hasValue)
                counter = counterTable->field("NXTPUPILID").asNumber();
            else
                checks.add("PupilId sequence value in PupilCounter is invalid.");
            checks.step();
            CheckPupilIdCounter(*pupils, pupilsName, counter, checks);
        }

        auto checkYearTable = [&](dbf::Cursor &t, const std::string &name) {
            CheckNonPositive(t, name, "PUPIL_ID", checks);
            CheckDuplicateValues(t, name, "PUPIL_ID", checks);
            if (!vorn) CheckPupilIdCounter(t, name, counter, checks);
            CheckOrphanedRecords(t, *pupils, name, checks);
        };
        bool anySelected = false;
        for (int slot = 0; slot <= years && slot < kSlotCount; ++slot)
            anySelected = anySelected || (importRun && importRun->YearsSelectedForImport[std::size_t(slot)]);
        for (int slot = 0; slot <= years && slot < kSlotCount; ++slot) {
            if (!vorn && anySelected && !importRun->YearsSelectedForImport[std::size_t(slot)]) continue;
            if (auto t = openForChecks(pd.taMinus(slot))) checkYearTable(*t, pd.taMinus(slot).fileName());
        }
        if (auto gcse = openForChecks(pd.taGcse)) checkYearTable(*gcse, pd.taGcse.fileName());
    }

    if (checks.issues) {
        const std::string path = integrityReportPath(parts.installation, parts.folders);
        const std::string findings = checks.report;
        checks.report += std::string("\r") + "A record of these messages has been saved to the file " + "\r" + "\"" +
                         path + "\"" + "\r\r" + "Please forward this report to your support provider for advice.";
        if (!writeReport(path, checks.report))
            checks.report = findings + "\r" + "A record of these messages could not be saved to the file " + "\r" +
                            "\"" + path + "\"" + "\r\r" + "Please forward this report to your support provider for advice.";
        report = checks.report;
    }
    return !checks.issues;
}

}  // namespace tarlo::core
