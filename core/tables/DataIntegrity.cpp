// The integrity check of the pupil data that imports and exports run before they touch it.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/AppContext.h"
#include "core/ImportRun.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/cursor/RecordBinding.h"
#include "core/dbf/cursor/RecordLending.h"
#include "core/dbf/os/File.h"
#include "core/modules/CatalogueSchema.h"
#include "core/modules/TableFile.h"
#include "core/tables/ChecksInOneUse.h"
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

// The register's keys in its PUPIL_ID tag, which the year tables' records are looked up by. A
// key of eight bytes (STR(PUPIL_ID,8,0), as the catalogue declares the tag) is held packed in a
// number, so that neither the register's 20,000 keys nor each year record's look-up needs a text
// of its own; a key of any other length is held as it is.
class RegisterKeys {
public:
    void clear() {
        packed_.clear();
        texts_.clear();
    }
    void insert(std::string_view key) {
        if (key.size() == 8)
            packed_.insert(core::packedKey(key));
        else
            texts_.emplace(key);
    }
    void insertPacked(std::uint64_t key) { packed_.insert(key); }

    // Whether a record with this identifier finds a pupil: its key as core::pupilKey makes it.
    bool holdsPupil(double pupilId) const {
        if (const std::optional<std::uint64_t> key = core::packedPupilKey(pupilId)) return packed_.contains(*key);
        const std::string key = core::pupilKey(pupilId);
        return key.size() == 8 ? packed_.contains(core::packedKey(key)) : texts_.contains(key);
    }

private:
    std::unordered_set<std::uint64_t> packed_;
    std::unordered_set<std::string> texts_;
};

// What the checks found of one table's records, as a later check of the same exclusive use takes
// them over when the table is unchanged.
struct FindingsOfRecords final : KeptTableFindings {
    int kind = 0;
    bool vorn = false;
    bool blankOrInvalidUpn = false, nonPositiveId = false, duplicateIds = false, duplicateUpns = false;
    double highestId = 0;
    std::vector<std::pair<bool, double>> ids;  // once each, in order
    RegisterKeys keys;
};

// What the checks need of one table's visible records, gathered in one pass over them: the
// index check's pass when it lends its records, else a pass of its own, or taken over from an
// earlier check of the same exclusive use when nothing has written to the table since.
class TableFindings final : public dbf::RecordSink {
public:
    enum class Kind { Pupils, Year };

    // `path`: the table's file as it stands before the checks; empty when there is none.
    TableFindings(const TableComponent &component, std::string path, Kind kind, bool vorn)
        : component(component), name(component.fileName()), path(std::move(path)), kind_(kind), vorn_(vorn) {}

    // Forgets what an earlier pass gave: a pass gives the whole table or leaves it unread.
    void restart() {
        takenOver = false;
        complete = blankOrInvalidUpn = nonPositiveId = duplicateIds = duplicateUpns = false;
        highestId = 0;
        ids_.clear();
        upns_.clear();
        keys.clear();
    }

    void take(const dbf::store::Record &record) override {
        if (record.isDeleted()) return;  // the checks see what a reader sees
        if (!compiled_) compile(record.schema());
        const dbf::RecordValues values(record);
        if (upnTest_ && !blankOrInvalidUpn) blankOrInvalidUpn = upnTest_->test(values);
        if (!nonPositiveId) nonPositiveId = idTest_->test(values);
        const dbf::Value id = record.value(idField_);
        ids_.emplace_back(!id.isBlank(), id.asNumber());
        // The highest identifier the counter must stay above; negative ones are reported already.
        if (id.asNumber() > 0) highestId = std::max(highestId, id.asNumber());
        if (kind_ == Kind::Pupils) {
            if (!vorn_) upns_.push_back(record.value(upnField_));
            if (pupilKey_) {
                // The catalogue's key needs no evaluation for a whole identifier.
                const std::optional<std::uint64_t> packed =
                    standardKey_ && !id.isBlank() ? core::packedPupilKey(id.asNumber()) : std::nullopt;
                if (packed) {
                    keys.insertPacked(*packed);
                } else {
                    pupilKey_->evaluateKey(values, key_);
                    keys.insert(key_);
                }
            }
        }
    }
    void whole() override {
        // Two visible records with the same value, as a walk in the field's order compares them;
        // the identifiers are kept once each for the look-ups in the register.
        std::sort(ids_.begin(), ids_.end());
        duplicateIds = std::adjacent_find(ids_.begin(), ids_.end()) != ids_.end();
        ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
        // Blank values first, then by text: compared in place, without copying either text.
        std::sort(upns_.begin(), upns_.end(), [](const dbf::Value &a, const dbf::Value &b) {
            if (a.isBlank() != b.isBlank()) return a.isBlank();
            return a.asText() < b.asText();
        });
        duplicateUpns = std::adjacent_find(upns_.begin(), upns_.end()) != upns_.end();
        upns_ = {};
        complete = true;
    }

    // What a whole pass found, for a later check.
    std::shared_ptr<const FindingsOfRecords> kept() const {
        auto k = std::make_shared<FindingsOfRecords>();
        k->kind = static_cast<int>(kind_);
        k->vorn = vorn_;
        k->blankOrInvalidUpn = blankOrInvalidUpn;
        k->nonPositiveId = nonPositiveId;
        k->duplicateIds = duplicateIds;
        k->duplicateUpns = duplicateUpns;
        k->highestId = highestId;
        k->ids = ids_;
        k->keys = keys;
        return k;
    }
    // Takes over what an earlier check found of the same table; false when it was found for
    // another kind of check.
    bool takeOver(const FindingsOfRecords &k) {
        if (k.kind != static_cast<int>(kind_) || k.vorn != vorn_) return false;
        restart();
        blankOrInvalidUpn = k.blankOrInvalidUpn;
        nonPositiveId = k.nonPositiveId;
        duplicateIds = k.duplicateIds;
        duplicateUpns = k.duplicateUpns;
        highestId = k.highestId;
        ids_ = k.ids;
        keys = k.keys;
        complete = takenOver = true;
        return true;
    }

    // Whether this table holds a pupil identifier that no visible record of the register has.
    bool orphanedIn(const TableFindings &pupils) const {
        for (const auto &[notBlank, id] : ids_)
            if (!pupils.keys.holdsPupil(id)) return true;
        return false;
    }

    const TableComponent &component;
    const std::string name;
    const std::string path;
    bool complete = false;
    bool takenOver = false;  // from an earlier check
    bool blankOrInvalidUpn = false;
    bool nonPositiveId = false;
    bool duplicateIds = false;
    bool duplicateUpns = false;
    double highestId = 0;
    RegisterKeys keys;

private:
    void compile(const dbf::store::Schema &schema) {
        const dbf::SchemaFields fields(schema);
        idField_ = schema.requireIndex("PUPIL_ID");
        idTest_.emplace(dbf::expr::Expression::compile("(PUPIL_ID <= 0)", fields));
        if (kind_ == Kind::Pupils) {
            if (!vorn_) {
                upnField_ = schema.requireIndex("UPN");
                const int width = schema.field(upnField_).width;
                upnTest_.emplace(
                    dbf::expr::Expression::compile(".not.(Len(AllTrim(UPN))=" + std::to_string(width) + ")", fields));
            }
            const std::string keyExpression = pupilIdTagExpression();
            pupilKey_.emplace(dbf::expr::Expression::compile(keyExpression, fields));
            standardKey_ = keyExpression == core::kPupilKeyExpression &&
                           schema.field(idField_).type == dbf::FieldType::Numeric;
        }
        compiled_ = true;
    }

    // The register's PUPIL_ID tag as the catalogue declares it.
    std::string pupilIdTagExpression() const {
        if (const TableDecl *decl = findTableByFile(name))
            for (const dbf::TagDef &tag : engineTags(*decl))
                if (tag.name == "PUPIL_ID") return tag.expression;
        return "STR(PUPIL_ID,8,0)";
    }

    Kind kind_;
    bool vorn_;
    bool compiled_ = false;
    bool standardKey_ = false;  // the register's key is STR(PUPIL_ID,8,0) of a numeric field
    int idField_ = -1;
    int upnField_ = -1;
    std::optional<dbf::expr::Expression> idTest_, upnTest_, pupilKey_;
    std::vector<std::pair<bool, double>> ids_;  // not blank, value
    std::vector<dbf::Value> upns_;
    std::string key_;
};

// The file a path names (its device and inode): two paths name one file when these match, as
// std::filesystem::equivalent tells; nothing when the path names no file.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::string &path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::pair(st.st_dev, st.st_ino);
}

// Lends the findings the records of their tables while the indexes are checked.
class FindingsBorrower final : public dbf::RecordBorrower {
public:
    // The tables' files are told apart once, not again for every table the check reads.
    explicit FindingsBorrower(std::vector<TableFindings *> tables) : tables_(std::move(tables)) {
        for (const TableFindings *t : tables_) files_.push_back(fileIdentity(t->path));
    }

    dbf::RecordSink *sinkFor(const std::string &tablePath) override {
        const auto file = fileIdentity(tablePath);
        if (!file) return nullptr;
        for (std::size_t i = 0; i < tables_.size(); ++i) {
            if (files_[i] != file) continue;
            tables_[i]->restart();
            return tables_[i];
        }
        return nullptr;
    }

private:
    std::vector<TableFindings *> tables_;
    std::vector<std::optional<std::pair<dev_t, ino_t>>> files_;
};

// The findings of a table the index check did not read, taken over from an earlier check of the
// same exclusive use that found its index sound, when nothing has written to the table since.
bool takenOver(ChecksInOneUse *checks, TableFindings &findings) {
    if (!checks || findings.path.empty()) return false;
    const auto kept = std::dynamic_pointer_cast<const FindingsOfRecords>(checks->keptFindings(findings.path));
    return kept && findings.takeOver(*kept);
}

// Gathers the findings of a table the index check did not read whole (its index was made anew,
// or its area was not reindexed) with a pass of its own.
void readWhole(dbf::Cursor &t, TableFindings &findings) {
    findings.restart();
    t.setOrder("");
    t.setSequential(true);
    for (bool more = t.first(); more; more = t.next()) findings.take(t.record());
    t.setSequential(false);
    findings.whole();
}

void CheckBlankOrInvalid(const TableFindings &t, const std::string &field, Checks &checks) {
    if (t.blankOrInvalidUpn) checks.add(blankOrInvalidLine(t.name, field));
    checks.step();
}

void CheckNonPositive(const TableFindings &t, const std::string &field, Checks &checks) {
    if (t.nonPositiveId) checks.add(blankOrInvalidLine(t.name, field));
    checks.step();
}

void CheckDuplicateValues(const TableFindings &t, const std::string &field, Checks &checks) {
    const bool found = field == "UPN" ? t.duplicateUpns : t.duplicateIds;
    if (found) checks.add("Table: " + t.name + " contains records with duplicate \"" + field + "\" values.");
    checks.step();
}

void CheckOrphanedRecords(const TableFindings &t, const TableFindings &pupils, Checks &checks) {
    if (t.orphanedIn(pupils)) checks.add("Table: " + t.name + " contains orphaned records.");
    checks.step();
}

// The identifiers are compared as numbers: as text, a right-aligned " 10" sorts below "9".
void CheckPupilIdCounter(const TableFindings &t, double counter, Checks &checks) {
    if (t.highestId > 0 && t.highestId > counter)
        checks.add("Table: " + t.name + " contains inconsistent PupilId values.");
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

    TdmPupilData &pd = parts.modules.dmPupilData;
    const auto pathOf = [](const TableComponent &component) {
        const auto path = component.fileName().empty() ? std::nullopt : dbf::os::resolveExisting(component.filePath());
        return path ? *path : std::string();
    };
    TableFindings pupilFindings(pd.taPupils, pathOf(pd.taPupils), TableFindings::Kind::Pupils, vorn);
    std::vector<std::unique_ptr<TableFindings>> yearFindings;
    {
        bool anySelected = false;
        for (int slot = 0; slot <= years && slot < kSlotCount; ++slot)
            anySelected = anySelected || (importRun && importRun->YearsSelectedForImport[std::size_t(slot)]);
        const auto add = [&](const TableComponent &component) {
            std::string path = pathOf(component);
            if (!path.empty())
                yearFindings.push_back(
                    std::make_unique<TableFindings>(component, std::move(path), TableFindings::Kind::Year, vorn));
        };
        for (int slot = 0; slot <= years && slot < kSlotCount; ++slot) {
            if (!vorn && anySelected && !importRun->YearsSelectedForImport[std::size_t(slot)]) continue;
            add(pd.taMinus(slot));
        }
        add(pd.taGcse);
    }

    // A sound index is only read: rewriting every index of every table on each check costs the
    // imports and exports around it more than all their own writes. The check reads every record
    // of the tables examined below, which gather their findings from it as it goes.
    std::vector<TableFindings *> examined{&pupilFindings};
    for (const auto &f : yearFindings) examined.push_back(f.get());
    FindingsBorrower borrower(examined);
    // Under one exclusive use, a table an earlier check found sound and nothing has written to
    // since is neither compared again nor read: what that check found of it stands.
    ChecksInOneUse *const inOneUse = ChecksInOneUse::current();
    bool reindexed = false;
    {
        const dbf::LendRecords lend(borrower);
        reindexed = ReindexDatabase(parts, ui, areas, title + " reindexing", IndexWork::RepairWrong);
    }
    if (!reindexed) {
        checks.report = "A problem occurred reindexing the tables.";
        checks.issues = true;
    } else {
        progress.SetProgressPosition(0);  // the reindex left it full
        progress.setStatus("Verifying data integrity...");
        auto pupils = openForChecks(pd.taPupils);
        if (!pupils)
            throw dbf::DbfError(dbf::ErrorCode::NotFound, "Table " + pd.taPupils.filePath() + " does not exist");
        if (!pupilFindings.complete && !takenOver(inOneUse, pupilFindings)) readWhole(*pupils, pupilFindings);

        double counter = 0;
        if (!vorn) CheckBlankOrInvalid(pupilFindings, "UPN", checks);
        CheckNonPositive(pupilFindings, "PUPIL_ID", checks);
        if (!vorn) CheckDuplicateValues(pupilFindings, "UPN", checks);
        CheckDuplicateValues(pupilFindings, "PUPIL_ID", checks);
        if (!vorn) {
            auto counterTable = openForChecks(pd.taPupilCounter);
            const bool hasValue = counterTable && counterTable->first() && !counterTable->field("NXTPUPILID").isBlank();
            if (hasValue)
                counter = counterTable->field("NXTPUPILID").asNumber();
            else
                checks.add("PupilId sequence value in PupilCounter is invalid.");
            checks.step();
            CheckPupilIdCounter(pupilFindings, counter, checks);
        }

        for (const auto &year : yearFindings) {
            if (!year->complete && !takenOver(inOneUse, *year)) {
                // Read alone when the index check did not read it whole; gone since: not examined.
                auto t = openForChecks(year->component);
                if (!t) continue;
                readWhole(*t, *year);
            }
            CheckNonPositive(*year, "PUPIL_ID", checks);
            CheckDuplicateValues(*year, "PUPIL_ID", checks);
            if (!vorn) CheckPupilIdCounter(*year, counter, checks);
            CheckOrphanedRecords(*year, pupilFindings, checks);
        }
        // What this check found of the tables it read, for the next check of the exclusive use.
        if (inOneUse)
            for (const TableFindings *f : examined)
                if (f->complete && !f->takenOver && !f->path.empty()) inOneUse->keepFindings(f->path, f->kept());
    }

    if (inOneUse) inOneUse->checkEnded();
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
