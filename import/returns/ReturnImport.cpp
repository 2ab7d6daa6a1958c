/*
 * Takes a data return from the choice of its file to the row in the import log.
 * ReturnImporter::run hands its own methods and the virtual ones of each kind to an ImportRunner
 * as steps. checkFile reads prefix_ and name_ from the file name, and unpack builds the names of
 * the tables to extract from that prefix, so checkFile has to pass first. ReturnTables binds the
 * components of the shared returns module to the extracted files and restores their former file
 * names when it is destroyed.
 */
#include "import/returns/ReturnImport.h"

#include <filesystem>
#include <map>

#include "core/catalogue/TableFields.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/audit/ExportLog.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/conversions/NcYears.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CalculatedFields.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TableFile.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/PupilIds.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "import/returns/ImpFiles.h"
#include "import/returns/ImportDirDlg.h"

namespace tarlo::imports::returns {

namespace fs = std::filesystem;
using ui::Button;
using ui::MessageKind;

// Loops only while the chosen folder holds no match, so Cancel in the dialog is the way out of an
// empty folder. A single match is taken without the picker. A dialog or picker that is not set
// counts as cancelled.
std::optional<std::string> chooseReturnFile(ui::UserInterface &ui, ImportDirDlg &folders,
                                            const ReturnImportServices &services, const ReturnKindTexts &texts,
                                            const std::string &mask) {
    for (;;) {
        folders.ImportDirMode = std::string(texts.folderMode);
        folders.helpContext = texts.helpContext;
        folders.FormShow();
        if (!services.importFolderDialog || !services.importFolderDialog(folders)) return std::nullopt;
        const std::string folder = texts.folderMode == kLaReturnMode
                                       ? folders.folders().LaReturnImportFolder
                                       : folders.folders().SchoolReturnImportFolder;
        ImpFiles files(ui, folder, mask);
        if (files.itemCount() == 0) {
            ui.inform(MessageKind::Warning, texts.noFile, texts.helpContext);
            continue;
        }
        if (files.itemCount() == 1) return folder + "/" + files.items().front();
        ui.inform(MessageKind::Warning, texts.severalFiles, texts.helpContext);
        const auto picked = services.pickFile ? services.pickFile(files) : std::nullopt;
        if (!picked || picked->empty()) return std::nullopt;
        return folder + "/" + *picked;
    }
}

bool confirmRepeatImport(const ReturnParts &parts, ui::UserInterface &ui, const core::TLogImportRecord &record,
                         const ReturnKindTexts &texts) {
    const core::PreviousImport earlier = core::FindPreviousImport(parts.importLog, record);
    if (!earlier.found) return true;
    const core::TLogImportRecord &e = earlier.previous;
    const std::string block = std::string("\r\rPreviously imported\r================\rFilename: ") + e.FileName +
                              "\rTimestamp: " + e.FileStamp +
                              "\r\rLast imported by: " + core::listedName(parts.audit.UserNameList, e.UserId) +
                              "\rDate: " + core::exportStampText(e.TimeStamp) + "\r\rAre you sure you wish to proceed?";
    std::string question;
    // The flags are tried from the closest match down, so one question at most is asked: same name
    // and stamp, then same stamp alone, then an older file.
    if (earlier.sameFileAndStamp)
        question = texts.sameNameAndStamp;
    else if (earlier.sameStamp)
        question = texts.sameStamp;
    else if (earlier.olderFile && !texts.olderStamp.empty())
        question = texts.olderStamp;
    // An earlier import that fits none of the cases, or whose text is empty for this kind, goes
    // ahead without a question.
    if (question.empty()) return true;
    return ui.ask(MessageKind::Confirmation, question + block, Button::Yes | Button::No, Button::None,
                  texts.helpContext) == Button::Yes;
}

std::string returnPupilFile(const std::string &prefix) { return prefix + "_Tarlo_Data_PUPILS.dbf"; }

std::string returnYearFile(const std::string &prefix, int year) {
    return prefix + "_Tarlo_Data_" + std::to_string(year) + ".dbf";
}

// The pupil file comes first, then one file a year going back: with effectiveYear 2024 the slots 0
// to 16 give 2024 down to 2008, 18 names in all.
std::vector<std::string> returnFileNames(const std::string &prefix, int effectiveYear) {
    std::vector<std::string> names{returnPupilFile(prefix)};
    for (int n = 0; n < kReturnSlots; ++n) names.push_back(returnYearFile(prefix, effectiveYear - n));
    return names;
}

void openStagedReturnFile(dbf::Cursor &cursor, const core::DataModule &staging, const std::string &path) {
    core::openModuleFile(cursor, staging, path, {.readOnly = true, .naturalOrder = true, .withoutIndex = true});
}

ReturnImporter::ReturnImporter(const ReturnParts &parts, ui::UserInterface &ui, const ReturnImportServices &services,
                               NamedFor namedFor)
    : parts_(parts), ui_(ui), services_(services), namedFor_(std::move(namedFor)) {}

// Defined here because tables_ deletes a ReturnTables, which is only forward declared where the
// class is written.
ReturnImporter::~ReturnImporter() = default;

bool ReturnImporter::checkFile(ImportRunState &run) {
    fileName_ = fs::path(run.path).filename().string();
    prefix_ = fileName_.substr(0, namedFor_.prefixLength);
    bool found = false;
    // substr gives fewer characters when the name is too short; such a name skips the lookup and
    // goes straight to the refusal.
    if (prefix_.size() == namedFor_.prefixLength) {
        core::OpenedTable named(*namedFor_.table);
        named->setOrder({});
        // next() runs once more after a match before the condition sees found, so name_ has to be
        // read inside the loop.
        for (bool on = named->first(); on && !named->eof() && !found; on = named->next())
            if (core::rightTrimmedText(*named, namedFor_.keyField) == prefix_) {
                name_ = core::rightTrimmedText(*named, namedFor_.nameField);
                found = true;
            }
    }
    if (!found) {
        ui_.inform(MessageKind::Error, namedFor_.before + fileName_ + namedFor_.after, format_.helpContext);
        return false;
    }
    // Filled in before the questions, because confirmRepeatImport searches the log with this
    // record; logAndReport later writes the same one.
    run.log.DataType = "PUP";
    run.log.Year = parts_.years.yearText();
    run.log.MethodId = core::auditMethodId(parts_.audit, format_.auditMethod);
    return confirmRepeatImport(parts_, ui_, run.log, texts_);
}

void ReturnImporter::unpack(const std::string &path) {
    ui::Progress &progress = ui_.progress();
    progress.setStatus("Opening " + texts_.returnWords + " for " + name_);
    progress.setStatus("Unpacking " + texts_.returnWords + " for " + name_);
    std::string why;
    // The names asked for follow the live EffectiveYear, not a year read from the archive. On a
    // null result, why goes into the refusal.
    unpacked_ =
        unpackReturnArchive(path, parts_.returns.databasePath(),
                            {returnFileNames(prefix_, parts_.years.EffectiveYear), parts_.archivePassword}, why);
    if (!unpacked_) throw ImportError(notAReturnText(fileName_, why));
}

void ReturnImporter::logAndReport(ImportRunState &run) {
    {
        core::AuditMethodScope method(parts_.audit, core::auditMethodId(parts_.audit, format_.auditMethod));
        core::LogImport(parts_.importLog, run.log);
    }
    ui_.inform(MessageKind::Information,
               "The " + texts_.returnWords + " for " + named() + " has been successfully imported.");
}

bool ReturnImporter::run(ImportDirDlg &folders, const std::string &mask) {
    ImportSteps steps;
    steps.chooseFile = [&](const ImportFormat &) { return chooseReturnFile(ui_, folders, services_, texts_, mask); };
    steps.checkEarlierImports = [this](ImportRunState &run) { return checkFile(run); };
    steps.validate = [this](ImportRunState &) { return validate(); };
    steps.match = [this](ImportRunState &) { return match(); };
    steps.write = [this](ImportRunState &run) { write(run); };
    steps.log = [this](ImportRunState &run) { logAndReport(run); };
    // The services' steps are copied so that putBackRestorePoint is wrapped for this run only; put
    // holds the original function, which the wrapper calls last.
    steps.bulk = services_.bulk;
    // The restore point replaces the live tables: nothing of the import may hold them open.
    steps.bulk.putBackRestorePoint = [this, put = services_.bulk.putBackRestorePoint](const std::string &archive) {
        core::ReleaseAllDataModules(parts_.modules);
        return put && put(archive);
    };
    ImportRunner runner(ui_, std::move(steps), parts_.tempFolder, 0);
    const ImportOutcome outcome = runner.run(*this);
    core::CloseAllDataModules(parts_.modules);
    if (outcome == ImportOutcome::Imported && services_.configureMainMenus) services_.configureMainMenus();
    return outcome == ImportOutcome::Imported;
}

ReturnTables::ReturnTables(const ReturnParts &parts, const UnpackedReturn &unpacked, const std::string &prefix,
                           int effectiveYear)
    : parts_(parts) {
    core::TdmSchoolDataReturns &r = parts.returns;
    try {
        // Slot -1 is the pupil table and slots 0 to 16 are the years, so entry i of bound_ belongs
        // to slot i - 1. With effectiveYear 2024, slot 3 is bound to the 2021 file.
        for (int n = -1; n < kReturnSlots; ++n) {
            core::TableComponent &t = n < 0 ? r.taPupils : r.taMinus(n);
            if (t.isOpen()) t.close();
            // Saved before the new name is set, so that release can undo exactly the slots reached
            // if a later one throws.
            bound_.push_back(t.fileName());
            const std::string file =
                unpacked.relative(n < 0 ? returnPupilFile(prefix) : returnYearFile(prefix, effectiveYear - n));
            // A year the return lacks is bound to no file: nothing reads it.
            t.setFileName(file.empty() ? std::string("missing-") + std::to_string(n) + ".dbf" : file);
            // The validation reads each earlier year whole, not only the current pupil's rows.
            if (n > 0) t.clearMaster();
        }
        r.taPupils.open();
        r.taMinus0.open();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the components are given back
        // here.
        release();
        throw;
    }
}

ReturnTables::~ReturnTables() { release(); }

// Runs over the entries of bound_, so it also undoes a constructor that stopped halfway. Clearing
// the list at the end makes a second call do nothing.
void ReturnTables::release() {
    core::TdmSchoolDataReturns &r = parts_.returns;
    for (std::size_t i = 0; i < bound_.size(); ++i) {
        const int n = static_cast<int>(i) - 1;
        core::TableComponent &t = n < 0 ? r.taPupils : r.taMinus(n);
        // A failed close is swallowed so that the remaining slots still get their names back and
        // the error does not leave the destructor.
        try {
            if (t.isOpen()) t.close();
        } catch (...) {
        }
        t.setFileName(bound_[i]);
    }
    bound_.clear();
}

// Joins the two tables in memory: the first loop indexes the register fields by pupil id, where a
// later row replaces an earlier one of the same id, and the second copies each year row and adds
// its pupil's fields. Both loops move the cursors of the shared components, although the method is
// const.
validation::RecordListDataSet ReturnTables::currentYearDataSet() const {
    static const char *const kRegister[] = {"SEX", "ETHNICITY", "FIRST_LANG", "ADNO", "UPN",
                                            "FORMER_UPN", "DOB", "DOA", "DOL"};
    core::TdmSchoolDataReturns &r = parts_.returns;
    std::map<double, core::FieldRecord> registered;
    for (bool on = r.taPupils.first(); on && !r.taPupils.eof(); on = r.taPupils.next()) {
        core::FieldRecord p;
        for (const char *f : kRegister)
            if (r.taPupils.fieldIndex(f) >= 0) p[f] = r.taPupils.field(f);
        registered[r.taPupils.field(fields::Pupils::PUPIL_ID.name).asNumber()] = std::move(p);
    }
    std::vector<core::FieldRecord> records;
    core::TableComponent &year = r.taMinus0;
    year.setOrder({});
    for (bool on = year.first(); on && !year.eof(); on = year.next()) {
        core::FieldRecord rec;
        for (const auto &f : year.fields()) rec[f.name] = year.field(f.name);
        const auto p = registered.find(year.field(fields::Year::PUPIL_ID.name).asNumber());
        // Register values overwrite a year field of the same name. A pupil or field not found
        // gives a blank, typed by name: DOB, DOA and DOL begin with DO and become dates, the rest,
        // ADNO included, become text.
        for (const char *f : kRegister)
            rec[f] = p != registered.end() && p->second.count(f) ? p->second.at(f)
                     : std::string(f).find("DO") == 0  ? dbf::Value::date({})
                                                       : dbf::Value::text({});
        // A blank year group is passed on as empty text so that it is not taken for group 0; a 7
        // becomes the text 7.
        const dbf::Value group = year.field(fields::Year::YEAR_GRP.name);
        const std::string yearGroup = group.isBlank() ? std::string() : std::to_string(static_cast<int>(group.asNumber()));
        rec["NC_YEAR"] = dbf::Value::text(core::YearGroupToNcYear(parts_.lookups.NcYears, yearGroup));
        rec["KEY_STAGE"] = dbf::Value::text(core::YearGroupToKeyStage(parts_.lookups.NcYears, yearGroup));
        rec["FULLNAME"] = dbf::Value::text(core::pupilFullName(year, parts_.installation.VornModule));
        records.push_back(std::move(rec));
    }
    return validation::RecordListDataSet(year.name(), std::move(records));
}

core::TableComponent &ReturnTables::pupils() { return parts_.returns.taPupils; }
core::TableComponent &ReturnTables::currentYear() { return parts_.returns.taMinus0; }

// read is added to, not reset, and counts the row that fails: after 300 matching pupils, a wrong
// first row in the current year leaves it 301 higher. Trailing blanks are trimmed from the field
// but not from value. Empty tables pass.
bool ReturnTables::rowsAllOf(std::string_view field, const std::string &value, std::uint64_t &read) {
    for (core::TableComponent *t : {&pupils(), &currentYear()}) {
        t->setOrder({});
        for (bool on = t->first(); on && !t->eof(); on = t->next()) {
            ++read;
            if (core::rightTrimmedText(*t, field) != value) return false;
        }
    }
    return true;
}

}  // namespace tarlo::imports::returns
