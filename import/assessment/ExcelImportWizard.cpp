#include "import/assessment/ExcelImportWizard.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "import/assessment/ExcelStaging.h"

namespace tarlo::imports::assessment {

using ui::Button;
using ui::MessageKind;

namespace {

constexpr const char *kRetryPrompt =
    "Cannot open required tables in exclusive mode. Please ensure no other users are running TARLO\r\rTry to "
    "resolve the problem, and click \"Retry\" to continue, or click \"Abort\" to cancel this import.";
constexpr const char *kWriteFailed =
    "Cannot open required tables in exclusive mode - process aborted. Please ensure no other users are running "
    "TARLO";

std::vector<core::TableComponent *> setTables(core::AppContext &ctx) {
    core::TdmImport &m = ctx.dmImport;
    return {&m.taFieldImportTransform, &m.taValueImportTransform, &m.taImportTransformFields,
            &m.taImportTransformValues};
}

std::vector<LevelChoice> readLevelChoices(core::AppContext &ctx) {
    std::vector<LevelChoice> out;
    core::OpenedTable t(ctx.dmLookup.taPData);
    t->clearFilter();
    core::forEachRow(*t, [&] {
        out.push_back({core::trimmedText(*t, "PLEVEL"), core::logicalField(*t, "FULL_LEVEL")});
    });
    return out;
}

}  // namespace

bool OpenExcelImportTables(core::AppContext &ctx) {
    try {
        std::vector<core::TableComponent *> own = setTables(ctx);
        own.push_back(&ctx.dmImport.taInterimCTF);
        for (core::TableComponent *t : own) {
            if (t->isOpen() && !t->isExclusive()) t->close();
            t->setExclusive(true);
        }
    } catch (const dbf::DbfError &) {
        return false;
    }
    return openImportTables(ctx, ctx.dmImport.taInterimCTF, setTables(ctx));
}

bool OpenExcelImportTablesWithRetry(core::AppContext &ctx, ui::UserInterface &ui) {
    return openWithRetry(ui, [&ctx] { return OpenExcelImportTables(ctx); }, kRetryPrompt, kExcelImportHelpContext);
}

void releaseExcelImportTables(core::AppContext &ctx) {
    releaseImportTables(ctx, ctx.dmImport.taInterimCTF);
    for (core::TableComponent *t : setTables(ctx)) {
        try {
            t->close();
        } catch (const dbf::DbfError &) {
        }
        t->setExclusive(false);
    }
}

ExcelImportWizard::ExcelImportWizard(core::AppContext &ctx, ui::UserInterface &ui, AssessmentServices services)
    : ctx_(ctx), ui_(ui), services_(std::move(services)) {
    const int newest = ctx_.years.CurrentYearNum;
    for (int i = 0; i <= ctx_.years.HistoryYearCount; ++i)
        yearLabels_.push_back(std::to_string(newest - i - 1) + "/" + std::to_string(newest - i));
    values_.setLevels(readLevelChoices(ctx_));
    reloadSets();
    chooseFieldSet(kDefaultSet);
    chooseValueSet(kDefaultSet);
    values_.takeSnapshot();
    showStage(1);
}

// ---- texts

std::string ExcelImportWizard::stageTitle() const {
    switch (stage_) {
    case 1: return "Stage 1: Select file for import";
    case 2: return "Stage 2: Select import options";
    case 3: return "Stage 3: Select the first row containing data to be imported";
    case 4: return "Stage 4: Map columns in your Excel spreadsheet or CSV file to TARLO subjects";
    case 5: return "Stage 5: Map your Excel spreadsheet or CSV file values to TARLO scores";
    default: return "Stage 7: Complete the import of data";
    }
}

std::string ExcelImportWizard::importYear() const {
    const std::string label = importYearLabel();
    return label.size() >= 9 ? label.substr(5, 4) : std::string();
}

std::string ExcelImportWizard::importYearLabel() const {
    return yearIndex_ < static_cast<int>(yearLabels_.size()) ? yearLabels_[static_cast<std::size_t>(yearIndex_)] : "";
}

std::string ExcelImportWizard::yearAheadLabel() const {
    const std::string y = importYear();
    return y.empty() ? std::string() : y + "/" + std::to_string(std::stoi(y) + 1);
}

std::string ExcelImportWizard::kindCaption(ImportKind kind) const {
    switch (kind) {
    case ImportKind::Target1: return "Current-year targets for " + importYearLabel();
    case ImportKind::Target2: return "Year-ahead targets for " + yearAheadLabel();
    default: return "Assessment results for " + importYearLabel();
    }
}

std::string ExcelImportWizard::importDescription() const { return "Importing " + core::lowerAscii(importTypeText()); }

std::string ExcelImportWizard::rowLabel(int row) const {
    return row == headingRow_ && active_ >= 0 && validHeading_[static_cast<std::size_t>(active_)] ? "HEADINGS"
                                                                                               : std::to_string(row);
}

std::vector<std::string> ExcelImportWizard::fieldSetNames() const {
    std::vector<std::string> out;
    for (const MappingSet &s : fieldSets_) out.push_back(s.name);
    return out;
}

std::vector<std::string> ExcelImportWizard::valueSetNames() const {
    std::vector<std::string> out;
    for (const MappingSet &s : valueSets_) out.push_back(s.name);
    return out;
}

std::string ExcelImportWizard::fieldStatus() const {
    return "Subject mapping: " + mappingStatusName(fieldSet_.name, columns_.saved());
}

std::string ExcelImportWizard::valueStatus() const {
    return "Value mapping: " + mappingStatusName(valueSetName_, values_.saved());
}

std::string ExcelImportWizard::fieldSetGroupCaption() const {
    return fieldSetChooserEnabled() ? "Select a user defined field mapping Set"
                                    : "No user defined field mapping sets available";
}

std::string ExcelImportWizard::valueSetGroupCaption() const {
    return valueSetChooserEnabled() ? "Select a user defined value mapping set"
                                    : "No user defined score mapping sets available";
}

// ---- messages

bool ExcelImportWizard::yes(const std::string &text, MessageKind kind) {
    return ui_.ask(kind, text, Button::Yes | Button::No, Button::None, kExcelImportHelpContext) == Button::Yes;
}

void ExcelImportWizard::error(const std::string &text) { ui_.inform(MessageKind::Error, text, kExcelImportHelpContext); }

// ---- stages

void ExcelImportWizard::showStage(int stage) {
    stage_ = stage;
    nextCaption_ = "Next";
    nextEnabled_ = false;
    switch (stage) {
    case 2:
        headingRow_ = -1;
        std::fill(validHeading_.begin(), validHeading_.end(), false);
        break;
    case 3:
        nextEnabled_ = active_ >= 0 && firstDataRow_ > headingRow_ &&
                       firstDataRow_ <= grids_[static_cast<std::size_t>(active_)].rowCount();
        break;
    case 4: refreshNext(); break;
    case 5:
        if (!buildValueList()) {
            showStage(4);
            return;
        }
        nextEnabled_ = true;
        break;
    case 7:
        nextCaption_ = "Finish";
        // A declined matching leaves nothing to write.
        nextEnabled_ = matched_;
        break;
    default: break;
    }
}

void ExcelImportWizard::refreshNext() {
    if (stage_ == 4) nextEnabled_ = columns_.upnMapped();
}

void ExcelImportWizard::selectFile() {
    ui::FileChoice choice;
    choice.title = "Select file to import";
    choice.filter = "Excel Files|*.xls;*.xlsx|CSV Files|*.csv";
    choice.folder = ctx_.folders.ImportFolder;
    choice.mustExist = true;
    const std::optional<ui::FileAnswer> answer = ui_.chooseFile(choice);
    if (answer && !answer->path.empty()) readFile(answer->path);
}

bool ExcelImportWizard::readFile(const std::string &path) {
    std::string extension;
    if (const auto dot = path.find_last_of('.'); dot != std::string::npos && path.find('/', dot) == std::string::npos)
        extension = core::upperAscii(path.substr(dot));
    const bool csv = extension == ".CSV";
    std::vector<ImportGrid> grids;
    try {
        ui::ProgressScope shown(ui_.progress(), {.caption = "Excel/CSV data import",
                                                 .status = csv ? "Reading data from CSV file" : "Reading data from Excel file",
                                                 .barVisible = true});
        const std::uint64_t limit = services_.importLimitMb;
        grids = csv ? readCsvGrids(path, limit, ctx_.folders.TempFolder) : readExcelGrids(path, limit);
    } catch (const ImportCancelled &) {
        return false;
    } catch (const std::exception &e) {
        error("Unable to parse file '" + path + "', process aborted.\rPlease verify the integrity of this file before "
              "attempting to import the data again.\r\rError: " + e.what());
        return false;
    }
    grids_ = std::move(grids);
    validHeading_.assign(grids_.size(), false);
    active_ = 0;
    path_ = path;
    fileStamp_ = core::fileStampOf(path);
    sourceDescription_ = csv ? "CSV file" : "Excel file";
    headingRow_ = -1;
    firstDataRow_ = csv ? 1 : -1;
    showStage(2);
    return true;
}

void ExcelImportWizard::selectYear(int index) {
    if (stage_ <= 2 && index >= 0 && index < static_cast<int>(yearLabels_.size())) yearIndex_ = index;
}

void ExcelImportWizard::selectKind(ImportKind kind) {
    // The import record takes the kind when Stage 2 is left.
    if (stage_ <= 2) kind_ = kind;
}

void ExcelImportWizard::selectSheet(int sheet) {
    if (sheet < 0 || sheet >= static_cast<int>(grids_.size())) return;
    active_ = sheet;
    if (stage_ == 2) nextEnabled_ = validHeading_[static_cast<std::size_t>(sheet)];
}

void ExcelImportWizard::clickRow(int row) {
    if (active_ < 0) return;
    const ImportGrid &grid = grids_[static_cast<std::size_t>(active_)];
    if (row < 1 || row > grid.rowCount()) return;
    if (stage_ == 2) {
        nextEnabled_ = false;
        headingRow_ = -1;
        std::fill(validHeading_.begin(), validHeading_.end(), false);
        const HeadingCheck check = checkHeadingRow(grid, row);
        columns_.reset(check.headings);
        if (check.outcome == HeadingCheck::Outcome::Duplicates) {
            ui_.inform(MessageKind::Warning, kDuplicateHeadings, kExcelImportHelpContext);
            return;
        }
        if (check.outcome == HeadingCheck::Outcome::BlankOverData) {
            error(kBlankHeadings);
            return;
        }
        headingRow_ = row;
        validHeading_[static_cast<std::size_t>(active_)] = true;
        nextEnabled_ = true;
    } else if (stage_ == 3) {
        if (row > headingRow_) {
            firstDataRow_ = row;
            nextEnabled_ = true;
        } else {
            nextEnabled_ = false;
            ui_.inform(MessageKind::Warning, kFirstRowTooHigh, kExcelImportHelpContext);
        }
    }
}

void ExcelImportWizard::next() {
    if (!nextEnabled_ && stage_ != 5) return;
    switch (stage_) {
    case 2: leaveStage2(); break;
    case 3:
        applyFieldMappingSet();
        showStage(4);
        break;
    case 4: {
        std::string warning;
        if (!columns_.available().empty()) warning += "You still have some import fields un-mapped.\r";
        if (!columns_.saved()) warning += "\rYou have not saved your Field Mapping Set changes.\r";
        if (!warning.empty() && !yes(warning + "\rAre you sure you wish to proceed?", MessageKind::Warning)) return;
        showStage(5);
        break;
    }
    case 5:
        if (nextCaption_ == "Quit") {
            closed_ = true;
            return;
        }
        if (leaveStage5()) showStage(7);
        break;
    case 7: finish(); break;
    default: break;
    }
}

void ExcelImportWizard::back() {
    switch (stage_) {
    case 2: showStage(1); break;
    case 3: showStage(2); break;
    case 4: showStage(3); break;
    case 5:
        values_.remember();
        showStage(4);
        break;
    case 7: showStage(5); break;
    default: break;
    }
}

void ExcelImportWizard::leaveStage2() {
    record_ = {};
    record_.DataType = importKindCode(kind_);
    record_.Year = importYear();
    record_.FileName = path_;
    record_.FileStamp = fileStamp_;
    record_.MethodId = core::auditMethodId(ctx_.audit, "AUD_ImportExcel");
    core::SelectImportYear(ctx_.years, run_, record_.Year);
    core::TLogImportRecord latest;
    if (!core::ConfirmYearsAlreadyImported(ctx_, run_, record_, latest, services_.confirmOverwrite)) return;
    const ImportGrid &grid = grids_[static_cast<std::size_t>(active_)];
    columns_.reset(checkHeadingRow(grid, headingRow_).headings);
    showStage(3);
}

// ---- column mapping

bool ExcelImportWizard::linkHeading(int row, const std::string &heading) {
    const bool linked = columns_.link(row, heading);
    refreshNext();
    return linked;
}

void ExcelImportWizard::unlinkRow(int row) {
    columns_.unlink(row);
    refreshNext();
}

int ExcelImportWizard::columnOfField(const std::string &field) const {
    if (active_ < 0 || headingRow_ < 1) return -1;
    return columnOfHeading(grids_[static_cast<std::size_t>(active_)], headingRow_, columns_.headingOf(field));
}

void ExcelImportWizard::applyFieldMappingSet() {
    if (fieldSet_.id > 0)
        columns_.applySet(readFieldSetRows(ctx_.dmImport.taImportTransformFields, fieldSet_.id));
    else
        columns_.takeSnapshot();
}

std::vector<std::string> ExcelImportWizard::scoredFields() {
    for (const MappingSet &s : fieldSets_)
        if (s.name == kDefaultSet && s.type.empty()) {
            std::vector<std::string> scored = readScoredFields(ctx_.dmImport.taImportTransformFields, s.id);
            if (!scored.empty()) return scored;
        }
    // Without the template every target field but the pupil's identity is scored.
    std::vector<std::string> out;
    for (const ImportTargetField &f : scoredTargetFields()) out.push_back(f.name);
    return out;
}

// ---- sets

void ExcelImportWizard::reloadSets() {
    fieldSets_ = listMappingSets(ctx_.dmImport.taFieldImportTransform, SetSource::Excel);
    valueSets_ = listMappingSets(ctx_.dmImport.taValueImportTransform, SetSource::Excel);
}

bool ExcelImportWizard::chooseFieldSet(const std::string &name) {
    for (const MappingSet &s : fieldSets_)
        if (s.name == core::trimmedRight(name)) {
            fieldSet_ = s;
            values_.forget();
            return true;
        }
    if (name == kDefaultSet) {
        // No template installed: the built-in target list with nothing linked.
        fieldSet_ = MappingSet{0, kDefaultSet, {}, {}};
        return true;
    }
    error("A problem has occured while selecting the Field Mapping Set");
    return false;
}

bool ExcelImportWizard::chooseValueSet(const std::string &name) {
    for (const MappingSet &s : valueSets_)
        if (s.name == core::trimmedRight(name)) {
            valueSetName_ = s.name;
            valueSetHint_ = s.description;
            valueSetDescription_ = s.description;
            values_.forget();
            return true;
        }
    valueSetHint_.clear();
    if (name == kDefaultSet) {
        valueSetName_ = kDefaultSet;
        valueSetDescription_.clear();
        return true;
    }
    error("A problem has occured while selecting the value mapping set");
    return false;
}

bool ExcelImportWizard::applyValueSet() {
    const auto set = std::find_if(valueSets_.begin(), valueSets_.end(),
                                  [&](const MappingSet &s) { return s.name == valueSetName_; });
    if (set == valueSets_.end() && valueSetName_ != kDefaultSet) {
        error("A problem has occured while selecting the Values Mapping Set");
        return false;
    }
    values_.clearLevels();
    if (set != valueSets_.end()) values_.applySet(readValueSetRows(ctx_.dmImport.taImportTransformValues, set->id));
    values_.takeSnapshot();
    values_.remember();
    return true;
}

SaveTransform ExcelImportWizard::saveSetup() const {
    const bool field = stage_ != 5;
    core::TableComponent &headers =
        field ? ctx_.dmImport.taFieldImportTransform : ctx_.dmImport.taValueImportTransform;
    SaveTransform s;
    s.SetUpSaveTransform(field ? fieldSet_.name : valueSetName_, field ? fieldSet_.description : valueSetDescription_,
                         SetSource::Excel, field ? MappingKind::Field : MappingKind::Value,
                         [&headers](const std::string &name) { return mappingSetNameTaken(headers, name); });
    return s;
}

void ExcelImportWizard::saveMappingSet(const SaveTransform &answer) {
    MappingSetWriter writer(ctx_, ui_, SetSource::Excel, kExcelImportHelpContext);
    const bool field = answer.kind() == MappingKind::Field;
    const std::string &name = answer.name();
    auto saved = [this](const char *text) { ui_.inform(MessageKind::Information, text, kExcelImportHelpContext); };
    switch (answer.result()) {
    case SaveTransform::Result::SaveNew:
        if (field) {
            if (writer.SaveNewFieldTransform(columns_, name, answer.description()) != name) return;
            reloadSets();
            chooseFieldSet(name);
            saved("Your New Field Mapping Set has been saved. ");
            columns_.takeSnapshot();
        } else {
            if (writer.SaveNewValueTransform(values_, name, answer.description()) != name) return;
            reloadSets();
            chooseValueSet(name);
            saved("Your new value mapping set has been saved. ");
            values_.takeSnapshot();
            values_.remember();
        }
        break;
    case SaveTransform::Result::SaveModifications:
        if (field) {
            if (writer.SaveFieldTransformChanges(columns_, name, answer.description()) == "Fail") return;
            reloadSets();
            chooseFieldSet(name);
            saved("Your Field Mapping Set has been updated and saved. ");
            columns_.takeSnapshot();
        } else {
            if (writer.SaveValueTransformChanges(values_, name, answer.description()) == "Fail") return;
            reloadSets();
            chooseValueSet(name);
            saved("Your value mapping set has been updated and saved. ");
            values_.takeSnapshot();
            values_.remember();
        }
        break;
    case SaveTransform::Result::Cancelled: break;
    }
}

// ---- values

void ExcelImportWizard::linkLevel(int row, const std::string &level) { values_.setLevel(row, level); }

void ExcelImportWizard::clearLevel(int row) { values_.clearLevel(row); }

void ExcelImportWizard::setFullLevelsOnly(bool fullOnly) { values_.setFullLevelsOnly(fullOnly); }

bool ExcelImportWizard::buildValueList() {
    values_.setFullLevelsOnly(values_.fullLevelsOnly());
    std::vector<std::string> sources;
    for (const std::string &field : scoredFields()) {
        const std::string heading = columns_.headingOf(field);
        if (!heading.empty() && std::find(sources.begin(), sources.end(), heading) == sources.end())
            sources.push_back(heading);
    }
    if (sources.empty()) {
        error("At least one field that can be scored must be mapped. \rPlease try to map TARLO scoring fields with "
              "fields found in the import file.");
        return false;
    }
    values_.clear();
    const ImportGrid &grid = grids_[static_cast<std::size_t>(active_)];
    for (const std::string &heading : sources) {
        // The column the staging rows read for this heading.
        const int column = columnOfHeading(grid, headingRow_, heading);
        if (column < 1) continue;
        for (int r = firstDataRow_; r <= grid.rowCount(); ++r) {
            const std::string text = trimmedText(grid.cell(r, column));
            if (!text.empty() && text != "0") values_.addValue(text);
        }
    }
    const auto set = std::find_if(valueSets_.begin(), valueSets_.end(),
                                  [&](const MappingSet &s) { return s.name == valueSetName_; });
    if (set != valueSets_.end()) values_.applySet(readValueSetRows(ctx_.dmImport.taImportTransformValues, set->id));
    values_.reapplyRemembered();
    return true;
}

bool ExcelImportWizard::leaveStage5() {
    values_.remember();
    if (values_.mappedCount() == 0) {
        error("At least one score must be mapped to a TARLO value. \rPlease try to map a TARLO score values found in "
              "the import file.");
        return false;
    }
    std::string warning;
    if (values_.mappedCount() < static_cast<int>(values_.rows().size()))
        warning += "Not all the possible scores have been mapped to TARLO values.\r";
    if (!values_.saved()) warning += "\rYou have not saved your value mapping Set changes.\r";
    if (!warning.empty() && !yes(warning + "\rAre you sure you wish to proceed?", MessageKind::Warning)) return false;

    try {
        // The restore point copies the live tables: the wizard holds none of them meanwhile.
        releaseExcelImportTables(ctx_);
        {
            ui::ProgressScope shown(ui_.progress(), {.caption = "Backup prior to Excel/CSV data import",
                                                     .status = "Backup starting - please wait",
                                                     .barVisible = true});
            archive_.clear();
            if (!services_.bulk.createRestorePoint || !services_.bulk.createRestorePoint("BCK_XLS", archive_))
                return false;
        }
        if (!OpenExcelImportTablesWithRetry(ctx_, ui_)) return false;
        return buildStagingRows();
    } catch (const dbf::DbfError &) {
        error(kWriteFailed);
        closed_ = true;
        return false;
    }
}

bool ExcelImportWizard::buildStagingRows() {
    core::TableComponent &staging = ctx_.dmImport.taInterimCTF;
    ExcelStagingInput in;
    const ImportGrid &grid = grids_[static_cast<std::size_t>(active_)];
    in.grid = &grid;
    in.firstDataRow = firstDataRow_;
    for (const ImportTargetField &f : columns_.fields())
        if (const int c = columnOfField(f.name); c > 0) in.columns[f.name] = c;
    const core::LevelTable &levels = ctx_.lookups.Levels;
    in.scoreOf = [this, &levels](const std::string &value) -> std::optional<double> {
        const std::string level = values_.levelOf(value);
        if (level.empty()) return std::nullopt;
        const double s = core::LevelNameToScore(levels, level);
        if (s <= 0) return std::nullopt;
        return s;
    };
    in.nearestNc = [&levels](double s) { return core::NearestTableScore(levels, "NC", s); };

    std::vector<StagedScores> rows;
    {
        ui::ProgressScope shown(ui_.progress(), {.caption = "Excel/CSV data import",
                                                 .status = "Extracting data from Excel/CSV file",
                                                 .barVisible = true});
        rows = buildExcelStagedScores(in);
        core::TableComponent &pupils = ctx_.dmPupilData.taPupils;
        pupils.clearFilter();
        pupils.setOrder("UPN");
        const PupilByUpn pupil = [&pupils](const std::string &upn) -> std::optional<StagedPupil> {
            if (!pupils.seek(upn)) return std::nullopt;
            StagedPupil p;
            p.pupilId = pupils.field("PUPIL_ID").asNumber();
            p.upn = core::trimmedText(pupils, "UPN");
            p.surname = core::trimmedText(pupils, "SURNAME");
            p.forename = core::trimmedText(pupils, "FORENAME");
            p.sex = core::trimmedText(pupils, "SEX");
            p.dob = pupils.field("DOB");
            return p;
        };
        try {
            writeStagingRows(staging, rows, importYear(), pupil);
        } catch (const ImportError &e) {
            error(e.what());
            return false;
        }
    }
    if (rows.empty()) {
        nextCaption_ = "Quit";
        ui_.inform(MessageKind::Information,
                   "The selected Excel/CSV data export file does not contain any results for " + importYearLabel() +
                       " - import aborted.\rClick \"Back\" to change import settings or \"Quit\" to finish.",
                   kExcelImportHelpContext);
        return false;
    }
    // The matching opens the pupil tables itself.
    ctx_.dmPupilData.taPupils.close();
    ctx_.dmPupilData.taMinus0.close();
    staging.clearFilter();
    staging.setOrder("NAME");
    matched_ = !services_.match || services_.match(staging, sourceDescription_, sourceDescription_);
    if (matched_) {
        staging.setOrder("NAME");
        staging.first();
        ui_.inform(MessageKind::Information,
                   "A report will now be displayed showing the assessment results that are about to be imported into "
                   "TARLO from the Excel/CSV export file.  Please check this report carefully to ensure that the "
                   "data to be imported is correct and complete.  For further information on the correlation of "
                   "Excel/CSV results to TARLO results, please refer to the TARLO Help system.",
                   kExcelImportHelpContext);
        ctx_.reportParams.ReportFilterText = core::lowerAscii(importTypeText());
        if (services_.preview) services_.preview("ExcelDataReport");
    }
    return true;
}

// ---- finish

void ExcelImportWizard::finish() {
    if (!matched_) return;
    if (!yes("Import of data for " + importYearLabel() + " from Excel/CSV will update results for all fields \r"
             "linked to Excel/CSV entries.\rAny manual changes you have made to such results in TARLO \rvia the "
             "temporary enabling of manual editing will be overwritten.\r\rAre you sure you wish to proceed?",
             MessageKind::Warning))
        return;
    core::TableComponent *year = core::YearTableFor(ctx_, run_, std::stoi(importYear()));
    if (!year) {
        error(kWriteFailed);
        return;
    }
    ImportedAssessmentsWrite w;
    w.yearTable = year;
    w.staging = &ctx_.dmImport.taInterimCTF;
    w.importYear = importYear();
    w.kind = kind_;
    w.aspects = ctx_.lookups.XlsImportFields;
    w.capture = services_.editCapture ? services_.editCapture() : nullptr;
    w.beforeRecord = services_.bulk.beforeRecord;
    try {
        ui::ProgressScope shown(ui_.progress(), {.caption = "Excel/CSV data import",
                                                 .status = "Refreshing data for " + importYearLabel() +
                                                           " from Excel/CSV file",
                                                 .barVisible = true});
        lastWrite_ = WriteImportedAssessments(ctx_, w, ui_.progress());
    } catch (const std::exception &) {
        error(kWriteFailed);
        // Half-written tables go back to the restore point taken before the staging rows.
        if (!archive_.empty() && services_.bulk.putBackRestorePoint) {
            core::CloseAllDataModules(ctx_);
            services_.bulk.putBackRestorePoint(archive_);
        }
        return;
    }
    core::LogImport(ctx_, record_);
    const std::string question = "Import of " + core::lowerAscii(importTypeText()) +
                                 " from Excel/CSV data export file completed.\rRows written: " +
                                 std::to_string(lastWrite_.written) +
                                 "\rRows skipped (no record in the year): " + std::to_string(lastWrite_.skipped) +
                                 "\rIf you would like to import more data from the import file click \"Yes\",\r"
                                 "otherwise click \"No\" to exit";
    if (ui_.ask(MessageKind::Information, question, Button::Yes | Button::No, Button::None, kExcelImportHelpContext) ==
        Button::Yes)
        showStage(2);
    else
        closed_ = true;
}

}  // namespace tarlo::imports::assessment
