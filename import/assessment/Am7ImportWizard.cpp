#include "import/assessment/Am7ImportWizard.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "import/assessment/ImportGrid.h"

namespace tarlo::imports::assessment {

using ui::Button;
using ui::MessageKind;

namespace {

constexpr const char *kRetryPrompt =
    "Cannot open required tables in exclusive mode. Please ensure no other users are running TARLO\r\rTry to "
    "resolve the problem, and click \"Retry\" to continue, or click \"Abort\" to cancel this import.";
constexpr const char *kTablesLocked =
    "Cannot open required tables in exclusive mode - process aborted. Please ensure no other users are running "
    "TARLO";
constexpr const char *kPleaseSelect = "Please Select Result Set";

std::vector<core::TableComponent *> am7Tables(core::AppContext &ctx) {
    core::TdmImport &m = ctx.dmImport;
    return {&m.taFieldImportTransform, &m.taValueImportTransform, &m.taImportTransformFields,
            &m.taImportTransformValues, &m.taInterimAM7Values};
}

std::vector<LevelChoice> levelChoices(core::AppContext &ctx) {
    std::vector<LevelChoice> out;
    core::OpenedTable t(ctx.dmLookup.taPData);
    t->clearFilter();
    core::forEachRow(*t, [&] { out.push_back({core::trimmedText(*t, "PLEVEL"), core::logicalField(*t, "FULL_LEVEL")}); });
    return out;
}

}  // namespace

bool OpenAM7ImportTables(core::AppContext &ctx) {
    try {
        std::vector<core::TableComponent *> own = am7Tables(ctx);
        own.push_back(&ctx.dmImport.taInterimCTF);
        for (core::TableComponent *t : own) {
            if (t->isOpen() && !t->isExclusive()) t->close();
            t->setExclusive(true);
        }
    } catch (const dbf::DbfError &) {
        return false;
    }
    return openImportTables(ctx, ctx.dmImport.taInterimCTF, am7Tables(ctx));
}

bool OpenAM7ImportTablesWithRetry(core::AppContext &ctx, ui::UserInterface &ui) {
    return openWithRetry(ui, [&ctx] { return OpenAM7ImportTables(ctx); }, kRetryPrompt, kAm7ImportHelpContext);
}

void releaseAm7ImportTables(core::AppContext &ctx) {
    releaseImportTables(ctx, ctx.dmImport.taInterimCTF);
    for (core::TableComponent *t : am7Tables(ctx)) {
        try {
            t->close();
        } catch (const dbf::DbfError &) {
        }
        t->setExclusive(false);
    }
}

Am7ImportWizard::Am7ImportWizard(core::AppContext &ctx, ui::UserInterface &ui, AssessmentServices services,
                                 std::string mappingFolder)
    : ctx_(ctx), ui_(ui), services_(std::move(services)), mappingFolder_(std::move(mappingFolder)),
      columns_(scoredTargetFields()) {
    const int newest = ctx_.years.CurrentYearNum;
    for (int i = 0; i <= ctx_.years.HistoryYearCount; ++i)
        yearLabels_.push_back(std::to_string(newest - i - 1) + "/" + std::to_string(newest - i));
    values_.setLevels(levelChoices(ctx_));
    reloadSets();
    chooseFieldSet(kDefaultSet);
    chooseValueSet(kDefaultSet);
    values_.takeSnapshot();
    showStage(1);
}

std::string Am7ImportWizard::stageTitle() const {
    switch (stage_) {
    case 1: return "Stage 1: Select file for import";
    case 2: return "Stage 2: Select import options";
    case 3: return "Stage 3: Map Assessment Manager 7 aspects to TARLO subjects";
    case 4: return "Stage 4: Map Assessment Manager 7 values to TARLO scores";
    default: return "Stage 6: Complete the import of data";
    }
}

void Am7ImportWizard::selectYear(int index) {
    if (stage_ <= 2 && index >= 0 && index < static_cast<int>(yearLabels_.size())) yearIndex_ = index;
}
std::string Am7ImportWizard::importYearLabel() const {
    return yearIndex_ < static_cast<int>(yearLabels_.size()) ? yearLabels_[static_cast<std::size_t>(yearIndex_)] : "";
}
std::string Am7ImportWizard::importYear() const {
    const std::string l = importYearLabel();
    return l.size() >= 9 ? l.substr(5, 4) : std::string();
}
std::string Am7ImportWizard::yearAheadLabel() const {
    const std::string y = importYear();
    return y.empty() ? std::string() : y + "/" + std::to_string(std::stoi(y) + 1);
}
void Am7ImportWizard::selectKind(ImportKind kind) {
    if (stage_ <= 2) kind_ = kind;
}
std::string Am7ImportWizard::kindCaption(ImportKind kind) const {
    switch (kind) {
    case ImportKind::Target1: return "Current-year targets for " + importYearLabel();
    case ImportKind::Target2: return "Year-ahead targets for " + yearAheadLabel();
    default: return "Assessment results for " + importYearLabel();
    }
}
std::string Am7ImportWizard::importDescription() const { return "Importing " + core::lowerAscii(kindCaption(kind_)); }

std::vector<std::string> Am7ImportWizard::resultSetChoices() const {
    std::vector<std::string> out{kPleaseSelect};
    for (const Am7ResultSet &s : file_.resultSets) out.push_back(s.name);
    return out;
}

bool Am7ImportWizard::yes(const std::string &text, MessageKind kind) {
    return ui_.ask(kind, text, Button::Yes | Button::No, Button::None, kAm7ImportHelpContext) == Button::Yes;
}
void Am7ImportWizard::error(const std::string &text) { ui_.inform(MessageKind::Error, text, kAm7ImportHelpContext); }

void Am7ImportWizard::showStage(int stage) {
    stage_ = stage;
    nextCaption_ = "Next";
    switch (stage) {
    case 1: nextEnabled_ = headerRead_; break;
    case 2:
        nextEnabled_ = false;
        checkDateFilter(0);
        break;
    case 3: nextEnabled_ = true; break;
    case 4:
        if (!buildValueList()) {
            showStage(3);
            return;
        }
        nextEnabled_ = true;
        break;
    case 6:
        nextCaption_ = "Finish";
        nextEnabled_ = matched_;
        break;
    default: break;
    }
}

void Am7ImportWizard::selectFile() {
    ui::FileChoice choice;
    choice.title = "Select file to import";
    choice.filter = "AM7 Files|*.xml";
    choice.folder = ctx_.folders.ImportFolder;
    choice.mustExist = true;
    const std::optional<ui::FileAnswer> answer = ui_.chooseFile(choice);
    if (answer && !answer->path.empty()) readHeader(answer->path);
}

bool Am7ImportWizard::readHeader(const std::string &path) {
    path_ = path;
    headerRead_ = false;
    nextEnabled_ = false;
    std::string header;
    try {
        ui::ProgressScope shown(ui_.progress(), {.caption = "Assessment 7 data import",
                                                 .status = "Reading AM7 file header", .barVisible = false});
        fileStamp_ = core::fileStampOf(path);
        header = readAm7Header(path, mappingFolder_, services_.importLimitMb);
    } catch (const std::exception &e) {
        error("Unable to parse file '" + path + "' - process aborted.\r\r" + e.what() +
              "\r\rPlease verify the integrity of this file before attempting to import data again");
        headerText_.clear();
        return false;
    }
    if (header.empty()) {
        headerText_ = "No header information available.\rMake sure this is the file you wished to import.";
        headerColour_ = Colour::Red;
    } else {
        headerText_ = header;
        headerColour_ = Colour::Black;
    }
    headerRead_ = true;
    nextEnabled_ = true;
    return true;
}

bool Am7ImportWizard::loadFile() {
    try {
        ui::ProgressScope shown(ui_.progress(), {.caption = "Assessment 7 data import",
                                                 .status = "Reading data from AM7 file", .barVisible = false});
        file_ = readAm7File(path_, mappingFolder_, services_.importLimitMb);
    } catch (const std::exception &e) {
        error("Unable to parse file '" + path_ + "', process aborted.\r\r" + e.what() +
              "\r\rPlease verify the integrity of this file before attempting to import data again");
        return false;
    }
    resultSetIndex_ = 0;
    filter_ = {};
    filter_.byResultSet = !file_.resultSets.empty();
    return true;
}

void Am7ImportWizard::chooseResultSetOption(bool byResultSet) {
    filter_.byResultSet = byResultSet;
    checkDateFilter(0);
}

void Am7ImportWizard::chooseResultSet(int index) {
    if (index < 0 || index > static_cast<int>(file_.resultSets.size())) return;
    resultSetIndex_ = index;
    checkDateFilter(0);
}

void Am7ImportWizard::setAfter(std::optional<dbf::Date> day) {
    filter_.after = day;
    checkDateFilter(1);
}

void Am7ImportWizard::setBefore(std::optional<dbf::Date> day) {
    filter_.before = day;
    checkDateFilter(2);
}

void Am7ImportWizard::checkDateFilter(int causedBy) {
    nextEnabled_ = false;
    bool active = false;
    if (filter_.byResultSet) {
        filter_.resultSetId =
            resultSetIndex_ > 0 ? file_.resultSets[static_cast<std::size_t>(resultSetIndex_ - 1)].id : std::string();
        active = resultSetIndex_ > 0;
    } else if (filter_.after && filter_.before) {
        if (*filter_.before >= *filter_.after) {
            active = true;
        } else if (causedBy == 1) {
            ui_.inform(MessageKind::Warning, "Please select an earlier date", kAm7ImportHelpContext);
            filter_.after.reset();
        } else if (causedBy == 2) {
            ui_.inform(MessageKind::Warning, "Please select a later date", kAm7ImportHelpContext);
            filter_.before.reset();
        }
    }
    filtered_.clear();
    recordsText_.clear();
    if (!active) return;
    filtered_ = filteredAm7Results(file_, filter_);
    if (filtered_.empty()) {
        recordsText_ = "No Records Found.";
        recordsColour_ = Colour::Red;
        return;
    }
    recordsText_ = "Possible Records Found: " + std::to_string(filtered_.size()) + ".";
    recordsColour_ = Colour::Blue;
    nextEnabled_ = true;
}

void Am7ImportWizard::next() {
    if (!nextEnabled_ && !(stage_ == 4 && nextCaption_ == "Next")) return;
    switch (stage_) {
    case 1:
        if (loadFile()) showStage(2);
        break;
    case 2: leaveStage2(); break;
    case 3: {
        if (!columns_.saved() &&
            !yes("\rYou have not saved your subject mapping set changes.\r\rAre you sure you wish to proceed?",
                 MessageKind::Warning))
            return;
        showStage(4);
        break;
    }
    case 4:
        if (nextCaption_ == "Quit") {
            closed_ = true;
            return;
        }
        if (leaveStage4()) showStage(6);
        break;
    case 6: finish(); break;
    default: break;
    }
}

void Am7ImportWizard::back() {
    switch (stage_) {
    case 2:
        showStage(1);
        nextEnabled_ = headerRead_;
        break;
    case 3: showStage(2); break;
    case 4:
        values_.remember();
        showStage(3);
        break;
    case 6: showStage(4); break;
    default: break;
    }
}

void Am7ImportWizard::leaveStage2() {
    record_ = {};
    record_.DataType = importKindCode(kind_);
    record_.Year = importYear();
    record_.FileName = path_;
    record_.FileStamp = fileStamp_;
    record_.MethodId = core::auditMethodId(ctx_.audit, "AUD_ImportSIMSAM7");
    core::SelectImportYear(ctx_.years, run_, record_.Year);
    core::TLogImportRecord latest;
    if (!core::ConfirmYearsAlreadyImported(ctx_, run_, record_, latest, services_.confirmOverwrite)) return;
    if (!collectAspects()) return;
    if (fieldSet_.id > 0) columns_.applySet(readFieldSetRows(ctx_.dmImport.taImportTransformFields, fieldSet_.id));
    else columns_.takeSnapshot();
    showStage(3);
}

bool Am7ImportWizard::collectAspects() {
    ui::ProgressScope shown(ui_.progress(), {.caption = "Assessment 7 data import",
                                             .status = "Getting subject mappings from AM7 file", .barVisible = false});
    core::TableComponent &values = ctx_.dmImport.taInterimAM7Values;
    std::vector<std::string> names;
    aspectKeys_.clear();
    try {
        core::OpenedTable open(values);
        try {
            values.zap();
        } catch (const dbf::DbfError &) {
            error("Failed to zap InterimAM7Values.dbf - process aborted");
            return false;
        }
        std::vector<std::string> stored;
        namespace V = fields::InterimAM7Values;
        for (std::size_t i : filtered_) {
            const Am7Result &r = file_.results[i];
            const Am7Aspect *aspect = file_.aspect(r.aspectId);
            if (!aspect) continue;
            if (std::find(names.begin(), names.end(), aspect->name) == names.end()) names.push_back(aspect->name);
            const Am7ValueKey key = am7ValueKey(file_, *aspect, r);
            // One row per aspect and key: aspects sharing a grade set share keys, and each
            // aspect's value list must offer all of its own.
            const std::string pair = aspect->name + '\n' + key.key;
            if (std::find(stored.begin(), stored.end(), pair) != stored.end()) continue;
            stored.push_back(pair);
            aspectKeys_.emplace_back(aspect->name, key.key);
            values.append();
            core::CursorRecord row(values);
            row.set(V::ASPECTID, aspect->externalId);
            row.set(V::ASPECTNAME, aspect->name);
            row.set(V::GRADESETID, key.gradesetId);
            row.set(V::GRDSETNAME, key.gradesetName);
            if (const auto d = am7Date(r.date)) {
                row.set(V::STARTDATE, *d);
                row.set(V::ENDDATE, *d);
            }
            row.set(V::VALUE, r.value);
            row.set(V::IMPORT_VAL, key.key);
            values.post();
        }
    } catch (const dbf::DbfError &e) {
        error(std::string("The values of the AM7 file cannot be stored - process aborted.\r\r") + e.what());
        return false;
    }
    columns_.reset(names);
    nextEnabled_ = true;
    return true;
}

bool Am7ImportWizard::linkAspect(int row, const std::string &aspect) { return columns_.link(row, aspect); }
void Am7ImportWizard::unlinkRow(int row) { columns_.unlink(row); }

std::vector<std::string> Am7ImportWizard::scoredFields() {
    for (const MappingSet &s : fieldSets_)
        if (s.name == kDefaultSet && s.type.empty()) {
            std::vector<std::string> scored = readScoredFields(ctx_.dmImport.taImportTransformFields, s.id);
            if (!scored.empty()) return scored;
        }
    std::vector<std::string> out;
    for (const ImportTargetField &f : scoredTargetFields()) out.push_back(f.name);
    return out;
}

bool Am7ImportWizard::buildValueList() {
    values_.setFullLevelsOnly(values_.fullLevelsOnly());
    std::vector<std::string> sources;
    for (const std::string &field : scoredFields()) {
        const std::string aspect = columns_.headingOf(field);
        if (!aspect.empty() && std::find(sources.begin(), sources.end(), aspect) == sources.end())
            sources.push_back(aspect);
    }
    if (sources.empty()) {
        error("At least one field that can be scored must be mapped. \rPlease try to map TARLO scoring fields with "
              "fields found in the import file.");
        return false;
    }
    values_.clear();
    for (const std::string &aspect : sources)
        for (const auto &[name, key] : aspectKeys_)
            if (name == aspect) values_.addValue(key);
    const auto set = std::find_if(valueSets_.begin(), valueSets_.end(),
                                  [&](const MappingSet &s) { return s.name == valueSetName_; });
    if (set != valueSets_.end()) values_.applySet(readValueSetRows(ctx_.dmImport.taImportTransformValues, set->id));
    // An untouched list counts as saved.
    values_.takeSnapshot();
    values_.reapplyRemembered();
    return true;
}

bool Am7ImportWizard::leaveStage4() {
    values_.remember();
    if (values_.mappedCount() == 0) {
        error("At least one score must be mapped to a TARLO value. \rPlease try to map a TARLO score values found in "
              "the import file.");
        return false;
    }
    std::string warning;
    if (values_.mappedCount() < static_cast<int>(values_.rows().size()))
        warning += "Not all the possible scores have been mapped to TARLO values.\r";
    if (!values_.saved()) warning += "\rYou have not saved your value mapping set changes.\r";
    if (!warning.empty() && !yes(warning + "\rAre you sure you wish to proceed?", MessageKind::Warning)) return false;
    try {
        releaseAm7ImportTables(ctx_);
        {
            ui::ProgressScope shown(ui_.progress(), {.caption = "Backup prior to Assessment 7 data import import",
                                                     .status = "Backup starting - please wait", .barVisible = true});
            archive_.clear();
            if (!services_.bulk.createRestorePoint || !services_.bulk.createRestorePoint("BCK_AM7", archive_))
                return false;
        }
        if (!OpenAM7ImportTablesWithRetry(ctx_, ui_)) return false;
        return buildStagingRows();
    } catch (const dbf::DbfError &) {
        error(kTablesLocked);
        return false;
    }
}

bool Am7ImportWizard::buildStagingRows() {
    core::TableComponent &staging = ctx_.dmImport.taInterimCTF;
    const core::LevelTable &levels = ctx_.lookups.Levels;
    Am7StagingInput in;
    in.file = &file_;
    in.results = &filtered_;
    in.targetOf = [this](const std::string &aspect) {
        std::string field;
        for (std::size_t i = 0; i < columns_.rows().size(); ++i)
            if (columns_.rows()[i].value == aspect) field = columns_.fields()[i].name;
        return field;
    };
    in.scoreOf = [this, &levels](const std::string &key) -> std::optional<double> {
        const std::string level = values_.levelOf(key);
        if (level.empty()) return std::nullopt;
        const double s = core::LevelNameToScore(levels, level);
        if (s <= 0) return std::nullopt;
        return s;
    };
    in.nearestNc = [&levels](double s) { return core::NearestTableScore(levels, "NC", s); };
    std::vector<StagedScores> rows;
    {
        ui::ProgressScope shown(ui_.progress(), {.caption = "Assessment 7 data import",
                                                 .status = "Extracting data from AM7 file", .barVisible = true});
        rows = buildAm7StagedScores(in);
        core::TableComponent &pupils = ctx_.dmPupilData.taPupils;
        core::TableComponent *year = core::YearTableFor(ctx_, run_, std::stoi(importYear()));
        pupils.clearFilter();
        pupils.setOrder("UPN");
        if (year && year->isOpen()) {
            year->clearFilter();
            year->setOrder("PUPIL_ID");
        }
        const PupilByUpn pupil = [&pupils, year](const std::string &upn) -> std::optional<StagedPupil> {
            if (!pupils.seek(upn)) return std::nullopt;
            const double id = pupils.field("PUPIL_ID").asNumber();
            // Staged as the pupil only with a record in the chosen year.
            if (!year || !year->isOpen() || !year->seek(core::pupilKey(id))) return std::nullopt;
            StagedPupil p;
            p.pupilId = id;
            p.upn = core::trimmedText(pupils, "UPN");
            p.surname = core::trimmedText(pupils, "SURNAME");
            p.forename = core::trimmedText(pupils, "FORENAME");
            p.sex = core::trimmedText(pupils, "SEX");
            p.dob = pupils.field("DOB");
            p.className = core::trimmedText(*year, "CLASS");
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
                   "The selected AM7 data export file does not contain any results for " + importYearLabel() +
                       " - import aborted.\rClick \"Back\" to change import settings or \"Quit\" to finish.",
                   kAm7ImportHelpContext);
        return false;
    }
    ctx_.dmPupilData.taPupils.close();
    ctx_.dmPupilData.taMinus0.close();
    staging.clearFilter();
    staging.setOrder("NAME");
    matched_ = !services_.match || services_.match(staging, "Assessment Manager 7", "AM7 export file");
    if (matched_) {
        staging.setOrder("NAME");
        staging.first();
        ui_.inform(MessageKind::Information,
                   "A report will now be displayed showing the assessment results that are about to be imported into "
                   "TARLO from the AM7 export file, for " + importYearLabel() +
                       ". \rPlease check this report carefully to ensure that the data to be imported is correct and "
                       "complete.\rFor further information on the correlation of AM7 results to TARLO results, "
                       "please refer to the TARLO Help system.",
                   kAm7ImportHelpContext);
        ctx_.reportParams.ReportFilterText = core::lowerAscii(kindCaption(kind_));
        if (services_.preview) services_.preview("AM7DataReport");
    }
    return true;
}

void Am7ImportWizard::finish() {
    if (!matched_) return;
    if (!yes("Import of data for " + importYearLabel() + " from AM7 will update results for all fields \rlinked to AM7 "
             "entries.\rAny manual changes you have made to such results in TARLO \rvia the temporary enabling of "
             "manual editing will be overwritten.\r\rAre you sure you wish to proceed?",
             MessageKind::Warning))
        return;
    core::TableComponent *year = core::YearTableFor(ctx_, run_, std::stoi(importYear()));
    if (!year) {
        error(kTablesLocked);
        return;
    }
    ImportedAssessmentsWrite w;
    w.yearTable = year;
    w.staging = &ctx_.dmImport.taInterimCTF;
    w.importYear = importYear();
    w.kind = kind_;
    w.aspects = ctx_.lookups.Am7ImportFields;
    w.capture = services_.editCapture ? services_.editCapture() : nullptr;
    w.beforeRecord = services_.bulk.beforeRecord;
    try {
        ui::ProgressScope shown(ui_.progress(), {.caption = "Assessment 7 data import",
                                                 .status = "Importing data for " + importYearLabel() + " from AM7 file",
                                                 .barVisible = true});
        lastWrite_ = WriteImportedAssessments(ctx_, w, ui_.progress());
    } catch (const std::exception &) {
        error(kTablesLocked);
        if (!archive_.empty() && services_.bulk.putBackRestorePoint) {
            core::CloseAllDataModules(ctx_);
            services_.bulk.putBackRestorePoint(archive_);
        }
        return;
    }
    core::LogImport(ctx_, record_);
    const std::string question = "Import of " + core::lowerAscii(kindCaption(kind_)) +
                                 " from AM7 data export file completed.\rRows written: " +
                                 std::to_string(lastWrite_.written) + "\rRows skipped (no record in the year): " +
                                 std::to_string(lastWrite_.skipped) +
                                 "\rIf you would like to import more data from the import file click \"Yes\",\r"
                                 "otherwise click \"No\" to exit";
    if (ui_.ask(MessageKind::Information, question, Button::Yes | Button::No, Button::None, kAm7ImportHelpContext) ==
        Button::Yes)
        showStage(2);
    else
        closed_ = true;
}

// ---- sets

void Am7ImportWizard::reloadSets() {
    fieldSets_ = listMappingSets(ctx_.dmImport.taFieldImportTransform, SetSource::Am7);
    valueSets_ = listMappingSets(ctx_.dmImport.taValueImportTransform, SetSource::Am7);
}

std::vector<std::string> Am7ImportWizard::fieldSetNames() const {
    std::vector<std::string> out;
    for (const MappingSet &s : fieldSets_) out.push_back(s.name);
    return out;
}

std::vector<std::string> Am7ImportWizard::valueSetNames() const {
    std::vector<std::string> out;
    for (const MappingSet &s : valueSets_) out.push_back(s.name);
    return out;
}

std::string Am7ImportWizard::fieldStatus() const {
    return "Subject mapping: " + mappingStatusName(fieldSet_.name, columns_.saved());
}
std::string Am7ImportWizard::valueStatus() const {
    return "Value mapping: " + mappingStatusName(valueSetName_, values_.saved());
}

bool Am7ImportWizard::chooseFieldSet(const std::string &name) {
    for (const MappingSet &s : fieldSets_)
        if (s.name == core::trimmedRight(name)) {
            fieldSet_ = s;
            values_.forget();
            return true;
        }
    if (name == kDefaultSet) {
        fieldSet_ = MappingSet{0, kDefaultSet, {}, {}};
        return true;
    }
    error("A problem has occured while selecting the subject mapping set");
    return false;
}

bool Am7ImportWizard::chooseValueSet(const std::string &name) {
    for (const MappingSet &s : valueSets_)
        if (s.name == core::trimmedRight(name)) {
            valueSetName_ = s.name;
            valueSetDescription_ = s.description;
            values_.forget();
            return true;
        }
    if (name == kDefaultSet) {
        valueSetName_ = kDefaultSet;
        valueSetDescription_.clear();
        return true;
    }
    error("A problem has occured while selecting the value mapping set");
    return false;
}

bool Am7ImportWizard::applyValueSet() {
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

SaveTransform Am7ImportWizard::saveSetup() const {
    const bool field = stage_ != 4;
    core::TableComponent &headers =
        field ? ctx_.dmImport.taFieldImportTransform : ctx_.dmImport.taValueImportTransform;
    SaveTransform s;
    s.SetUpSaveTransform(field ? fieldSet_.name : valueSetName_, field ? fieldSet_.description : valueSetDescription_,
                         SetSource::Am7, field ? MappingKind::Field : MappingKind::Value,
                         [&headers](const std::string &name) { return mappingSetNameTaken(headers, name); });
    return s;
}

void Am7ImportWizard::saveMappingSet(const SaveTransform &answer) {
    MappingSetWriter writer(ctx_, ui_, SetSource::Am7, kAm7ImportHelpContext);
    const bool field = answer.kind() == MappingKind::Field;
    const std::string &name = answer.name();
    auto saved = [this](const char *text) { ui_.inform(MessageKind::Information, text, kAm7ImportHelpContext); };
    if (answer.result() == SaveTransform::Result::SaveNew) {
        const std::string r = field ? writer.SaveNewFieldTransform(columns_, name, answer.description())
                                    : writer.SaveNewValueTransform(values_, name, answer.description());
        if (r != name) return;
        reloadSets();
        if (field) {
            chooseFieldSet(name);
            saved("Your new subject mapping set has been saved. ");
            columns_.takeSnapshot();
        } else {
            chooseValueSet(name);
            saved("Your new value mapping set has been saved. ");
            values_.takeSnapshot();
            values_.remember();
        }
    } else if (answer.result() == SaveTransform::Result::SaveModifications) {
        const std::string r = field ? writer.SaveFieldTransformChanges(columns_, name, answer.description())
                                    : writer.SaveValueTransformChanges(values_, name, answer.description());
        if (r == "Fail") return;
        reloadSets();
        if (field) {
            chooseFieldSet(name);
            saved("Your subject mapping set has been updated and saved. ");
            columns_.takeSnapshot();
        } else {
            chooseValueSet(name);
            saved("Your value mapping set has been updated and saved. ");
            values_.takeSnapshot();
            values_.remember();
        }
    }
}

}  // namespace tarlo::imports::assessment
