/*
 * Drives a mapping import from choosing the file to writing the results. The chosen field and
 * value sets fill the column and value mappings; these supply the scores that go into a staging
 * table, which is matched to pupils and then written to the year's table. The runner controls the
 * import itself: begin, stage and commit call back the steps built here. Steps and stage methods
 * share state such as the chosen year and kind, the matching outcome and the last write's counts.
 * Tables are released for matching and restore points, so the writing steps reopen them first.
 */
#include "import/assessment/MappingImportWizard.h"

#include <algorithm>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/LevelTable.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::assessment {

using ui::Button;
using ui::MessageKind;

namespace {

constexpr const char *kMappingWizardRetryPrompt =
    "Cannot open required tables in exclusive mode. Please ensure no other users are running TARLO\r\rTry to "
    "resolve the problem, and click \"Retry\" to continue, or click \"Abort\" to cancel this import.";
constexpr const char *kMappingWizardTablesLocked =
    "Cannot open required tables in exclusive mode - process aborted. Please ensure no other users are running "
    "TARLO";

// Reads the level names and their full-level flags for the value mapping to offer. The filter is
// cleared first, because one left on the table would hide levels from the list.
std::vector<LevelChoice> mappingWizardLevels(core::TableComponent &levels) {
    std::vector<LevelChoice> out;
    core::OpenedTable t(levels);
    t->clearFilter();
    core::forEachRow(*t, [&] {
        out.push_back({core::trimmedText(*t, fields::PData::PLEVEL.name),
                       core::logicalField(*t, fields::PData::FULL_LEVEL.name)});
    });
    return out;
}

}  // namespace

// The two set header tables and the two row tables behind them. Code that lists or saves sets uses
// the headers to find a set's id and the row tables to read its links.
std::vector<core::TableComponent *> mappingSetTables(core::TdmImport &m) {
    return {&m.taFieldImportTransform, &m.taValueImportTransform, &m.taImportTransformFields,
            &m.taImportTransformValues};
}

// Switches the wizard's own tables and the staging table to exclusive use, then opens them
// together with the assessment tables. A database error during the switch gives false instead of
// an exception, which lets the retry loop ask the user and try again.
bool openMappingWizardTables(const MappingWizardParts &parts, const std::vector<core::TableComponent *> &own) {
    try {
        // A copy, so that adding the staging table does not change the caller's list, which is
        // passed on separately below.
        std::vector<core::TableComponent *> exclusive = own;
        exclusive.push_back(&parts.imports.taInterimCTF);
        for (core::TableComponent *t : exclusive) {
            // A table that is already open shared has to be closed before the mode is set, since
            // the mode takes effect on opening. One already open exclusively stays open, so
            // calling this again does not disturb it.
            if (t->isOpen() && !t->isExclusive()) t->close();
            t->setExclusive(true);
        }
    } catch (const dbf::DbfError &) {
        return false;
    }
    return openImportTables(parts.assessment, parts.imports.taInterimCTF, own);
}

bool openMappingWizardTablesWithRetry(const MappingWizardParts &parts, ui::UserInterface &ui,
                                      const std::vector<core::TableComponent *> &own, int helpContext) {
    return openWithRetry(
        ui, [&parts, &own] { return openMappingWizardTables(parts, own); }, kMappingWizardRetryPrompt, helpContext);
}

// The counterpart of opening: closes the import tables and then the wizard's own, and puts the
// latter back to shared mode so that the next opening does not lock others out.
void releaseMappingWizardTables(const MappingWizardParts &parts, const std::vector<core::TableComponent *> &own) {
    releaseImportTables(parts.assessment, parts.imports.taInterimCTF);
    for (core::TableComponent *t : own) {
        // A failed close is swallowed for each table separately, so one bad table does not keep
        // the rest of the list from being released.
        try {
            t->close();
        } catch (const dbf::DbfError &) {
        }
        t->setExclusive(false);
    }
}

// The staging format and the import steps hold callbacks that capture this object, so it must stay
// at one address while they can run. Building the steps also copies the bulk services out of
// services_, so that member has to be declared, and thus initialised, before the runner.
MappingImportWizard::MappingImportWizard(MappingWizardParts parts, ui::UserInterface &ui, AssessmentServices services,
                                         const MappingWizardProfile &profile, ColumnMapping columns)
    : parts_(std::move(parts)), ui_(ui), services_(std::move(services)), profile_(profile),
      columns_(std::move(columns)), staging_(ImportFormat{.backupType = profile.restorePoint,
                                                          .auditMethod = profile.auditMethod,
                                                          .helpContext = profile.helpContext},
                                             [this](ImportRunState &run) { writeStaging(run); }),
      runner_(ui, importSteps(), parts_.assessment.tempFolder, services_.importLimitMb) {
    // One label for the effective year and one for each history year, newest first. With an
    // effective year of 2024 and two history years the list is 2023/2024, 2022/2023, 2021/2022,
    // and index 0 is the effective year.
    const core::YearGlobals &years = parts_.assessment.tables.years;
    const int newest = years.EffectiveYear;
    for (int i = 0; i <= years.HistoryYearCount; ++i)
        yearLabels_.push_back(std::to_string(newest - i - 1) + "/" + std::to_string(newest - i));
    // The sets must be loaded before one is chosen, or the default would be taken as the built-in
    // empty one even where a template exists. The snapshot comes last, so the starting state is
    // the one later changes are compared with.
    values_.setLevels(mappingWizardLevels(parts_.levels));
    reloadSets();
    chooseFieldSet(kDefaultSet);
    chooseValueSet(kDefaultSet);
    values_.takeSnapshot();
}

// ---- texts

std::string MappingImportWizard::saveCaption() const {
    return stage_ == profile_.fieldStage ? profile_.saveFieldCaption : "Save value mappings";
}

// The year the import is recorded under is the second half of the label: 2023/2024 gives 2024. A
// label shorter than nine characters, as when no year is available, gives an empty string.
std::string MappingImportWizard::importYear() const {
    const std::string label = importYearLabel();
    return label.size() >= 9 ? label.substr(5, 4) : std::string();
}

// An index past the end of the list gives an empty label, which importYear and yearAheadLabel pass
// on as empty. Negative indexes are kept out by selectYear.
std::string MappingImportWizard::importYearLabel() const {
    return yearIndex_ < static_cast<int>(yearLabels_.size()) ? yearLabels_[static_cast<std::size_t>(yearIndex_)] : "";
}

// The school year after the chosen one, for the year-ahead targets: 2023/2024 has the import year
// 2024 and gives 2024/2025.
std::string MappingImportWizard::yearAheadLabel() const {
    const std::string y = importYear();
    return y.empty() ? std::string() : y + "/" + std::to_string(std::stoi(y) + 1);
}

std::string MappingImportWizard::kindCaption(ImportKind kind) const {
    switch (kind) {
    case ImportKind::Target1: return "Current-year targets for " + importYearLabel();
    case ImportKind::Target2: return "Year-ahead targets for " + yearAheadLabel();
    default: return "Assessment results for " + importYearLabel();
    }
}

std::string MappingImportWizard::importDescription() const {
    return "Importing " + core::lowerAscii(importTypeText());
}

std::vector<std::string> MappingImportWizard::fieldSetNames() const {
    std::vector<std::string> out;
    for (const MappingSet &s : fieldSets_) out.push_back(s.name);
    return out;
}

std::vector<std::string> MappingImportWizard::valueSetNames() const {
    std::vector<std::string> out;
    for (const MappingSet &s : valueSets_) out.push_back(s.name);
    return out;
}

// The status line joins the set's name with whether the mapping still equals its last snapshot, so
// it changes as soon as a link is edited and again after a save.
std::string MappingImportWizard::fieldStatus() const {
    return "Subject mapping: " + mappingStatusName(fieldSet_.name, columns_.saved());
}

std::string MappingImportWizard::valueStatus() const {
    return "Value mapping: " + mappingStatusName(valueSetName_, values_.saved());
}

// ---- messages

bool MappingImportWizard::yes(const std::string &text, MessageKind kind) {
    return ui_.ask(kind, text, Button::Yes | Button::No, Button::None, profile_.helpContext) == Button::Yes;
}

void MappingImportWizard::error(const std::string &text) {
    ui_.inform(MessageKind::Error, text, profile_.helpContext);
}

// ---- options

std::string MappingImportWizard::chooseImportFile(const char *filter) {
    ui::FileChoice choice;
    choice.title = "Select file to import";
    choice.filter = filter;
    choice.folder = parts_.assessment.importFolder;
    choice.mustExist = true;
    const std::optional<ui::FileAnswer> answer = ui_.chooseFile(choice);
    return answer ? answer->path : std::string();
}

// Ignored after stage 2 and for indexes outside the list, without a message. The import record and
// the staged rows are made for one year, so the year must not change underneath them.
void MappingImportWizard::selectYear(int index) {
    if (stage_ <= 2 && index >= 0 && index < static_cast<int>(yearLabels_.size())) yearIndex_ = index;
}

void MappingImportWizard::selectKind(ImportKind kind) {
    // The import record takes the kind when the options stage is left.
    if (stage_ <= 2) kind_ = kind;
}

// Begins the run for the chosen file, which needs path_ to be set already. False means that the
// run was not begun and the wizard must not go on to staging.
bool MappingImportWizard::startImportRecord() {
    return runner_.begin(path_, staging_.format()) == ImportOutcome::Imported;
}

// Ends the run before the wizard is marked closed; the window sees closed_ after the call and
// shuts.
void MappingImportWizard::quit() {
    runner_.end();
    closed_ = true;
}

// ---- sets

void MappingImportWizard::reloadSets() {
    fieldSets_ = listMappingSets(parts_.imports.taFieldImportTransform, profile_.source);
    valueSets_ = listMappingSets(parts_.imports.taValueImportTransform, profile_.source);
}

// Trailing blanks in the name are ignored when it is compared with the listed sets. A name that is
// neither listed nor the default gives an error and leaves the present choice as it was.
bool MappingImportWizard::chooseFieldSet(const std::string &name) {
    for (const MappingSet &s : fieldSets_)
        if (s.name == core::trimmedRight(name)) {
            fieldSet_ = s;
            // Links remembered from working with the previous set are dropped, or buildValueList
            // would lay them over the values of the newly chosen one.
            values_.forget();
            return true;
        }
    if (name == kDefaultSet) {
        // No template installed: the built-in target list with nothing linked.
        fieldSet_ = MappingSet{0, kDefaultSet, {}, {}};
        return true;
    }
    error(profile_.fieldSetProblem);
    return false;
}

// Only the name and description are kept, so the users of the choice look the set up again by name
// in the current list. As with field sets, the default is accepted even when no such set is
// listed.
bool MappingImportWizard::chooseValueSet(const std::string &name) {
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
    error("A problem has occurred while selecting the value mapping set");
    return false;
}

// Replaces the links of the values already listed with those of the chosen set. The list of values
// itself stays, unlike in buildValueList, which gathers it anew from the file.
bool MappingImportWizard::applyValueSet() {
    const auto set = std::find_if(valueSets_.begin(), valueSets_.end(),
                                  [&](const MappingSet &s) { return s.name == valueSetName_; });
    if (set == valueSets_.end() && valueSetName_ != kDefaultSet) {
        error("A problem has occurred while selecting the Values Mapping Set");
        return false;
    }
    // Old links go first, so a value the set does not mention ends up unlinked instead of keeping
    // its former level. For a default with no stored set, this leaves every value unlinked.
    values_.clearLevels();
    if (set != valueSets_.end()) values_.applySet(readValueSetRows(parts_.imports.taImportTransformValues, set->id));
    // The applied set becomes both the state that counts as saved and the links to put back when
    // the value list is next built.
    values_.takeSnapshot();
    values_.remember();
    return true;
}

// A stored set has an id above 0 and its rows are applied to the columns. The built-in one has
// nothing to read, so the present columns become the saved state.
void MappingImportWizard::applyFieldMappingSet() {
    if (fieldSet_.id > 0)
        columns_.applySet(readFieldSetRows(parts_.imports.taImportTransformFields, fieldSet_.id));
    else
        columns_.takeSnapshot();
}

// Prepares the save question with the current set's name and description. Every stage but the
// value stage is treated as saving the field mapping.
SaveTransform MappingImportWizard::saveSetup() const {
    const bool field = stage_ != profile_.valueStage;
    core::TableComponent &headers =
        field ? parts_.imports.taFieldImportTransform : parts_.imports.taValueImportTransform;
    SaveTransform s;
    // The name check is a callback, so it looks in the table when a name is tried, not now. It
    // searches the headers of one kind only, so a field set and a value set are checked
    // separately.
    s.SetUpSaveTransform(field ? fieldSet_.name : valueSetName_, field ? fieldSet_.description : valueSetDescription_,
                         profile_.source, field ? MappingKind::Field : MappingKind::Value,
                         [&headers](const std::string &name) { return mappingSetNameTaken(headers, name); });
    return s;
}

// Carries out the answer of the save dialog. An answer that is neither a new set nor changes to
// one writes nothing, and a failed write returns early, so the mapping still counts as unsaved.
void MappingImportWizard::saveMappingSet(const SaveTransform &answer) {
    MappingSetWriter writer(parts_.imports, parts_.counter, ui_, profile_.source, profile_.helpContext);
    const bool field = answer.kind() == MappingKind::Field;
    const std::string &name = answer.name();
    const bool fresh = answer.result() == SaveTransform::Result::SaveNew;
    if (fresh) {
        const std::string r = field ? writer.SaveNewFieldTransform(columns_, name, answer.description())
                                    : writer.SaveNewValueTransform(values_, name, answer.description());
        // Success is reported differently by the two kinds of save: a new set returns its own
        // name, while saved changes return "Fail" when they did not go through.
        if (r != name) return;
    } else if (answer.result() == SaveTransform::Result::SaveModifications) {
        const std::string r = field ? writer.SaveFieldTransformChanges(columns_, name, answer.description())
                                    : writer.SaveValueTransformChanges(values_, name, answer.description());
        if (r == "Fail") return;
    } else {
        return;
    }
    // The list is reloaded before the set is chosen by name, since a new set is not in the old
    // list. This also picks up a changed description.
    reloadSets();
    if (field) {
        chooseFieldSet(name);
        ui_.inform(MessageKind::Information, fresh ? profile_.fieldSetSaved : profile_.fieldSetUpdated,
                   profile_.helpContext);
        columns_.takeSnapshot();
    } else {
        chooseValueSet(name);
        ui_.inform(MessageKind::Information,
                   fresh ? "Your new value mapping set has been saved. "
                         : "Your value mapping set has been updated and saved. ",
                   profile_.helpContext);
        values_.takeSnapshot();
        // Choosing the set above made the values forget their links, so they are remembered again
        // here; otherwise the next building of the list would lose them.
        values_.remember();
    }
}

// Looks only at the mapping the present stage edits. On the other stages it answers false, so
// closing there asks nothing.
bool MappingImportWizard::stageMappingUnsaved() const {
    if (stage_ == profile_.fieldStage) return !columns_.saved();
    if (stage_ == profile_.valueStage) return !values_.saved();
    return false;
}

// True lets the window close. Answering No discards the changes, and Cancel keeps the window open.
bool MappingImportWizard::mayClose(const std::function<void()> &save) {
    if (!stageMappingUnsaved()) return true;
    switch (ui_.ask(MessageKind::Confirmation, "Save changes before closing?", Button::Yes | Button::No | Button::Cancel,
                    Button::None, profile_.helpContext)) {
    case Button::Yes:
        if (save) save();
        // Asks the mapping again instead of trusting that the save happened: if the user cancels
        // the save dialog or the write fails, the mapping is still unsaved and the window stays
        // open.
        return !stageMappingUnsaved();
    case Button::No: return true;
    default: return false;
    }
}

// ---- values

std::vector<std::string> MappingImportWizard::scoredFields() {
    for (const MappingSet &s : fieldSets_)
        if (s.name == kDefaultSet && s.type.empty()) {
            std::vector<std::string> scored = readScoredFields(parts_.imports.taImportTransformFields, s.id);
            if (!scored.empty()) return scored;
        }
    // Without the template every target field but the pupil's identity is scored.
    std::vector<std::string> out;
    for (const ImportTargetField &f : scoredTargetFields()) out.push_back(f.name);
    return out;
}

// Rebuilds the values to map from the file columns linked to scored fields. False, with an error
// shown, means no such column is linked; the old list is then still intact, because it is cleared
// only after this check.
bool MappingImportWizard::buildValueList() {
    values_.setFullLevelsOnly(values_.fullLevelsOnly());
    std::vector<std::string> sources;
    for (const std::string &field : scoredFields()) {
        // Several scored fields may be linked to one heading, and its values must be listed once.
        // If three fields use the headings A, B and A, the sources are A and B.
        const std::string source = columns_.headingOf(field);
        if (!source.empty() && std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }
    if (sources.empty()) {
        error("At least one field that can be scored must be mapped. \rPlease try to map TARLO scoring fields with "
              "fields found in the import file.");
        return false;
    }
    values_.clear();
    addValues(sources);
    // The order matters: the set's links come first, then the snapshot where the profile wants the
    // built list to count as saved, then the user's remembered links. Those last links therefore
    // override the set and are not part of the snapshot.
    const auto set = std::find_if(valueSets_.begin(), valueSets_.end(),
                                  [&](const MappingSet &s) { return s.name == valueSetName_; });
    if (set != valueSets_.end()) values_.applySet(readValueSetRows(parts_.imports.taImportTransformValues, set->id));
    if (profile_.builtValuesSaved) values_.takeSnapshot();
    values_.reapplyRemembered();
    return true;
}

// Checks the value mapping, then stages the file and matches its pupils. False keeps the user on
// this stage.
bool MappingImportWizard::leaveValueStage() {
    // Remembered before any check, so the links survive if the user is turned back and the list is
    // built again.
    values_.remember();
    if (values_.mappedCount() == 0) {
        error("At least one score must be mapped to a TARLO value. \rPlease try to map a TARLO score values found in "
              "the import file.");
        return false;
    }
    // Both warnings are gathered into one question. With 12 values listed and 9 linked in an
    // unsaved set, the user sees both texts and answers once; with nothing to warn of, no question
    // appears.
    std::string warning;
    if (values_.mappedCount() < static_cast<int>(values_.rows().size()))
        warning += "Not all the possible scores have been mapped to TARLO values.\r";
    if (!values_.saved()) warning += profile_.unsavedValueSet;
    if (!warning.empty() && !yes(warning + "\rAre you sure you wish to proceed?", MessageKind::Warning)) return false;

    // After a failed write the import starts again from the earlier-import check.
    if (!runner_.current() && !startImportRecord()) return false;
    // The match step sets this flag while the runner is staging, so it has to be cleared before
    // the run or an earlier refusal would still count.
    matchDeclined_ = false;
    try {
        matched_ = runner_.stage(staging_) == ImportOutcome::Imported;
    } catch (const dbf::DbfError &) {
        matched_ = false;
        error(kMappingWizardTablesLocked);
        if (profile_.closeOnTableFault) closed_ = true;
        return false;
    }
    // A declined matching leads on to the last stage, with nothing to finish.
    return matched_ || matchDeclined_;
}

// The returned function keeps a reference to the table and seeks in its current order, so the
// table must outlive it, be open and be ordered by UPN, as writeStaging arranges. An unknown UPN
// gives no pupil.
PupilByUpn MappingImportWizard::stagedPupilLookup(core::TableComponent &pupils) {
    return [&pupils](const std::string &upn) -> std::optional<StagedPupil> {
        if (!pupils.seek(upn)) return std::nullopt;
        return stagedIdentity(pupils);
    };
}

// Copies the identity from the table's current row; the caller must have positioned it on the
// pupil first.
StagedPupil MappingImportWizard::stagedIdentity(core::TableComponent &pupils) {
    StagedPupil p;
    p.pupilId = pupils.field(fields::Pupils::PUPIL_ID.name).asNumber();
    p.upn = core::trimmedText(pupils, fields::Pupils::UPN.name);
    p.surname = core::trimmedText(pupils, fields::Pupils::SURNAME.name);
    p.forename = core::trimmedText(pupils, fields::Pupils::FORENAME.name);
    p.sex = core::trimmedText(pupils, fields::Pupils::SEX.name);
    p.dob = pupils.field(fields::Pupils::DOB.name);
    return p;
}

// Turns a file value into a score by way of the level it is linked to. An unlinked value gives
// nothing, and so does a level whose score is zero or below, so a caller never receives a score of
// 0.
std::optional<double> MappingImportWizard::scoreOfMappedValue(const std::string &value) const {
    const std::string level = values_.levelOf(value);
    if (level.empty()) return std::nullopt;
    const double s = core::LevelNameToScore(parts_.assessment.tables.lookups.Levels, level);
    if (s <= 0) return std::nullopt;
    return s;
}

double MappingImportWizard::nearestNcScore(double score) const {
    return core::NearestTableScore(parts_.assessment.tables.lookups.Levels, "NC", score);
}

// ---- the import's stages

ImportSteps MappingImportWizard::importSteps() {
    ImportSteps steps;
    steps.checkEarlierImports = [this](ImportRunState &run) {
        // The kind, year and method must be in the record before the earlier imports are looked
        // up, because that check compares by them. The same record is written to the import log by
        // the log step.
        run.log.DataType = importKindCode(kind_);
        run.log.Year = importYear();
        run.log.MethodId = core::auditMethodId(parts_.assessment.audit, profile_.auditMethod);
        core::SelectImportYear(parts_.assessment.tables.years, run.years, run.log.Year);
        core::TLogImportRecord latest;
        return core::ConfirmYearsAlreadyImported(parts_.assessment.importLog, run.years, run.log, latest,
                                                 services_.confirmOverwrite);
    };
    steps.validate = [this](ImportRunState &run) {
        // The count comes from writeStaging. With 0 rows staged the run stops here and the Next
        // button's caption becomes Quit, since only going back or leaving makes sense.
        if (run.counts.staged > 0) return true;
        nextCaption_ = "Quit";
        ui_.inform(MessageKind::Information,
                   "The selected " + std::string(profile_.sourceName) + " data export file does not contain any " +
                       "results for " + importYearLabel() +
                       " - import aborted.\rClick \"Back\" to change import settings or \"Quit\" to finish.",
                   profile_.helpContext);
        return false;
    };
    steps.match = [this](ImportRunState &) {
        core::TableComponent &staging = parts_.imports.taInterimCTF;
        // The matching opens the pupil tables itself.
        parts_.assessment.tables.pupilData.taPupils.close();
        parts_.assessment.tables.pupilData.taMinus0.close();
        staging.clearFilter();
        staging.setOrder("NAME");
        const auto [system, file] = matchingNames();
        // Without a matching service the step counts as matched. A refusal is noted in
        // matchDeclined_, which lets leaveValueStage tell it from a failure.
        const bool matched = !services_.match || services_.match(staging, system, file, marks_);
        matchDeclined_ = !matched;
        return matched;
    };
    steps.preview = [this](ImportRunState &) {
        core::TableComponent &staging = parts_.imports.taInterimCTF;
        staging.setOrder("NAME");
        staging.first();
        ui_.inform(MessageKind::Information, previewNotice(), profile_.helpContext);
        if (services_.preview) services_.preview(profile_.previewReport, core::lowerAscii(importTypeText()));
    };
    steps.confirm = [this](ImportRunState &) {
        const std::string source = profile_.sourceName;
        return yes("Import of data for " + importYearLabel() + " from " + source +
                       " will update results for all fields \rlinked to " + source +
                       " entries.\rAny manual changes you have made to such results in TARLO \rvia the temporary "
                       "enabling of manual editing will be overwritten.\r\rAre you sure you wish to proceed?",
                   MessageKind::Warning);
    };
    steps.bulk = services_.bulk;
    // The restore point copies the live tables: the wizard holds none of them meanwhile. The
    // wizard never writes without one.
    steps.bulk.createRestorePoint = [this, make = services_.bulk.createRestorePoint](std::string_view kind,
                                                                                     std::string &archive) {
        releaseMappingWizardTables(parts_, profile_.tables(parts_.imports));
        ui::ProgressScope shown(ui_.progress(), {.caption = profile_.backupCaption,
                                                 .status = "Backup starting - please wait",
                                                 .barVisible = true});
        return make && make(kind, archive);
    };
    // Half-written tables go back with nothing of the import holding them open.
    steps.bulk.putBackRestorePoint = [this, put = services_.bulk.putBackRestorePoint](const std::string &archive) {
        core::ReleaseAllDataModules(parts_.assessment.modules);
        return put && put(archive);
    };
    steps.write = [this](ImportRunState &run) { writeResults(run); };
    steps.log = [this](ImportRunState &run) { core::LogImport(parts_.assessment.importLog, run.log); };
    return steps;
}

// Fills the staging table with the file's scores, each row looked up against the pupils by UPN.
// Giving up on the locked tables cancels the import by an exception, since a step like this has no
// result to return.
void MappingImportWizard::writeStaging(ImportRunState &run) {
    // The wizard's tables, released for an earlier restore point or closed by an earlier
    // matching, are opened again (Abort cancels this import).
    if (!openMappingWizardTablesWithRetry(parts_, ui_, profile_.tables(parts_.imports), profile_.helpContext))
        throw ImportCancelled();
    core::TableComponent &staging = parts_.imports.taInterimCTF;
    ui::ProgressScope shown(ui_.progress(), {.caption = profile_.progressCaption,
                                             .status = "Extracting data from " + std::string(profile_.sourceName) +
                                                       " file",
                                             .barVisible = true});
    const std::vector<StagedScores> rows = stagedScores();
    core::TableComponent &pupils = parts_.assessment.tables.pupilData.taPupils;
    pupils.clearFilter();
    pupils.setOrder("UPN");
    writeStagingRows(staging, rows, importYear(), stagedPupilLookup(pupils));
    // Every extracted row is staged, so both counts are the same; a file with no results for the
    // year gives 0, which the validate step acts on.
    run.counts.read = run.counts.staged = rows.size();
}

// Moves the staged rows into the results table of the import year. The tables are opened again
// first, because making the restore point released them.
void MappingImportWizard::writeResults(ImportRunState &run) {
    if (!openMappingWizardTablesWithRetry(parts_, ui_, profile_.tables(parts_.imports), profile_.helpContext))
        throw ImportCancelled();
    core::TableComponent *year =
        core::YearTableFor(parts_.assessment.tables.yearTables, run.years, std::stoi(importYear()));
    if (!year) {
        error(kMappingWizardTablesLocked);
        throw ImportCancelled();
    }
    ImportedAssessmentsWrite w;
    w.yearTable = year;
    w.staging = &parts_.imports.taInterimCTF;
    w.importYear = importYear();
    w.kind = kind_;
    // The profile holds a pointer to a member of the lookups, so each kind of wizard writes its
    // own list of aspects through this same code.
    w.aspects = parts_.assessment.tables.lookups.*profile_.writtenAspects;
    w.capture = services_.editCapture ? services_.editCapture() : nullptr;
    w.beforeRecord = services_.bulk.beforeRecord;
    validation::writePupilMarks(parts_.assessment.tables.pupilData.taPupils, marks_);
    ui::ProgressScope shown(ui_.progress(), {.caption = profile_.progressCaption,
                                             .status = std::string(profile_.writeVerb) + " data for " +
                                                       importYearLabel() + " from " + profile_.sourceName + " file",
                                             .barVisible = true});
    // Kept beyond the run because finish reports the written and skipped counts to the user.
    lastWrite_ = WriteImportedAssessments(parts_.assessment.tables, w, ui_.progress());
    run.counts.written = lastWrite_.written;
    run.counts.skipped = lastWrite_.skipped;
}

// ---- finish

void MappingImportWizard::finish() {
    if (!matched_) return;
    const ImportOutcome outcome = runner_.commit(staging_.format());
    // Declined, or given up before anything was written: Finish may be tried again. After a
    // failed write the import starts again from the value stage.
    matched_ = runner_.staged();
    if (outcome != ImportOutcome::Imported) {
        // Next stays usable only while staged data is still there to commit.
        nextEnabled_ = matched_;
        return;
    }
    const std::string question = "Import of " + core::lowerAscii(importTypeText()) + " from " + profile_.sourceName +
                                 " data export file completed.\rRows written: " + std::to_string(lastWrite_.written) +
                                 "\rRows skipped (no record in the year): " + std::to_string(lastWrite_.skipped) +
                                 "\rIf you would like to import more data from the import file click \"Yes\",\r"
                                 "otherwise click \"No\" to exit";
    if (ui_.ask(MessageKind::Information, question, Button::Yes | Button::No, Button::None, profile_.helpContext) ==
        Button::Yes)
        showStage(2);
    else
        closed_ = true;
}

}  // namespace tarlo::imports::assessment
