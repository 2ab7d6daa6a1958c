/*
 * Drives the import of an Assessment Manager 7 file through numbered stages: pick the file, choose
 * the results, link aspects to subjects, link values to scores, and finish. The current stage
 * decides what Next and Back do, and entering a stage recomputes whether Next is enabled. Data
 * flows one way: the loaded file is filtered into a list of result indexes, these fill the interim
 * values table and the list of aspects, and the user's links over both become the staged scores.
 * Changing the filter therefore requires passing through stage 2 again so that the later lists are
 * rebuilt. Steps shared with other mapping imports come from the base class, steered by a profile.
 */
#include "import/assessment/Am7ImportWizard.h"

#include <algorithm>

#include "core/catalogue/TableFields.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmImport.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::assessment {

using ui::MessageKind;

namespace {

constexpr const char *kPleaseSelect = "Please Select Result Set";

// One list serves opening, opening with retry and releasing, so a table added here is covered by
// all three. The pointers refer to members of the import module, which has to outlive their use.
std::vector<core::TableComponent *> am7Tables(core::TdmImport &imports) {
    std::vector<core::TableComponent *> out = mappingSetTables(imports);
    out.push_back(&imports.taInterimAM7Values);
    return out;
}

// The stage numbers given here must agree with showStage(), next() and back(), where stage 3 links
// the aspects and stage 4 the values.
const MappingWizardProfile kAm7WizardProfile{
    .helpContext = kAm7ImportHelpContext,
    .source = SetSource::Am7,
    .tables = am7Tables,
    .fieldStage = 3,
    .valueStage = 4,
    .auditMethod = "AUD_ImportSIMSAM7",
    .restorePoint = "BCK_AM7",
    .sourceName = "AM7",
    .progressCaption = "Assessment 7 data import",
    .backupCaption = "Backup prior to Assessment 7 data import import",
    .writeVerb = "Importing",
    .previewReport = "AM7DataReport",
    .writtenAspects = &core::LookupLists::Am7ImportFields,
    .saveFieldCaption = "Save subject mappings",
    .fieldSetProblem = "A problem has occurred while selecting the subject mapping set",
    .fieldSetSaved = "Your new subject mapping set has been saved. ",
    .fieldSetUpdated = "Your subject mapping set has been updated and saved. ",
    .unsavedValueSet = "\rYou have not saved your value mapping set changes.\r",
    // An untouched list counts as saved.
    .builtValuesSaved = true,
    .closeOnTableFault = false,
};

}  // namespace

bool OpenAM7ImportTables(const MappingWizardParts &parts) {
    return openMappingWizardTables(parts, am7Tables(parts.imports));
}

bool OpenAM7ImportTablesWithRetry(const MappingWizardParts &parts, ui::UserInterface &ui) {
    return openMappingWizardTablesWithRetry(parts, ui, am7Tables(parts.imports), kAm7ImportHelpContext);
}

void releaseAm7ImportTables(const MappingWizardParts &parts) {
    releaseMappingWizardTables(parts, am7Tables(parts.imports));
}

// The mapping folder is merely stored here; its files are read when a file is chosen. Showing
// stage 1 last puts the caption and the Next state in place before the window asks for them.
Am7ImportWizard::Am7ImportWizard(MappingWizardParts parts, ui::UserInterface &ui, AssessmentServices services,
                                 std::string mappingFolder)
    : MappingImportWizard(std::move(parts), ui, std::move(services), kAm7WizardProfile,
                          ColumnMapping(scoredTargetFields())),
      mappingFolder_(std::move(mappingFolder)) {
    showStage(1);
}

// There is no stage 5: next() goes from 4 straight to 6 and back() returns from 6 to 4, so the
// default title is the one for the last stage.
std::string Am7ImportWizard::stageTitle() const {
    switch (stage_) {
    case 1: return "Stage 1: Select file for import";
    case 2: return "Stage 2: Select import options";
    case 3: return "Stage 3: Map Assessment Manager 7 aspects to TARLO subjects";
    case 4: return "Stage 4: Map Assessment Manager 7 values to TARLO scores";
    default: return "Stage 6: Complete the import of data";
    }
}

std::vector<std::string> Am7ImportWizard::resultSetChoices() const {
    // The prompt takes entry 0, which shifts the result sets by one: entry 2 is resultSets[1].
    // checkDateFilter() subtracts that one again, so the two must change together.
    std::vector<std::string> out{kPleaseSelect};
    for (const Am7ResultSet &s : file_.resultSets) out.push_back(s.name);
    return out;
}

// Besides setting the stage, this does the work that entering it needs, whether the user arrives
// by Next or by Back. The caption is reset first, so that "Finish" does not linger after going
// back from the last stage.
void Am7ImportWizard::showStage(int stage) {
    stage_ = stage;
    nextCaption_ = "Next";
    switch (stage) {
    // After Back the header already read still counts, so the user can go on without choosing the
    // file again.
    case 1: nextEnabled_ = headerRead_; break;
    case 2:
        nextEnabled_ = false;
        // Applies the current choices afresh and settles whether Next is enabled. The 0 says that
        // no date edit caused the check, so no date warning appears.
        checkDateFilter(0);
        break;
    case 3: nextEnabled_ = true; break;
    case 4:
        // If the value list cannot be built, the wizard falls back to stage 3. The return is
        // needed so that the rest of this call does not act on a stage that has already been left.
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
    const std::string path = chooseImportFile("AM7 Files|*.xml");
    if (!path.empty()) readHeader(path);
}

// Checks that the file can be parsed before the user may go on; the full read waits until Next.
// Both flags are cleared before parsing, so a failure cannot leave an earlier file's permission to
// proceed in force.
bool Am7ImportWizard::readHeader(const std::string &path) {
    path_ = path;
    headerRead_ = false;
    nextEnabled_ = false;
    std::string header;
    try {
        ui::ProgressScope shown(ui_.progress(), {.caption = "Assessment 7 data import",
                                                 .status = "Reading AM7 file header", .barVisible = false});
        // The progress display is tied to this block, so it is gone before the error message or
        // the result is shown.
        header = readAm7Header(path, mappingFolder_, services_.importLimitMb);
    } catch (const std::exception &e) {
        error("Unable to parse file '" + path + "' - process aborted.\r\r" + e.what() +
              "\r\rPlease verify the integrity of this file before attempting to import data again");
        headerText_.clear();
        return false;
    }
    // A file that parses but has no header gets a red notice and is still accepted; a parse
    // failure is what blocks Next.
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
        // The assignment happens after a complete read, so when reading throws, the previously
        // loaded data stays as it was.
        file_ = readAm7File(path_, mappingFolder_, services_.importLimitMb);
    } catch (const std::exception &e) {
        error("Unable to parse file '" + path_ + "', process aborted.\r\r" + e.what() +
              "\r\rPlease verify the integrity of this file before attempting to import data again");
        return false;
    }
    // The old index and filter refer to the previous file's result sets and must go before stage 2
    // evaluates them. A file without result sets starts on the date range, as there would be
    // nothing to select.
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
    // The upper limit is the size itself, not one less, because entry 0 is the prompt: three
    // result sets allow the indexes 0 to 3.
    if (index < 0 || index > static_cast<int>(file_.resultSets.size())) return;
    resultSetIndex_ = index;
    checkDateFilter(0);
}

void Am7ImportWizard::setAfter(std::optional<dbf::Date> day) {
    // The new day is stored before the check, and the check may clear it again if it falls after
    // the other bound. The 1 names this field as the cause; setBefore() passes 2.
    filter_.after = day;
    checkDateFilter(1);
}

void Am7ImportWizard::setBefore(std::optional<dbf::Date> day) {
    filter_.before = day;
    checkDateFilter(2);
}

// Rebuilds the filtered results, their text and the Next state from the current choices. Next
// starts disabled and is enabled at the very end, so every early return leaves it disabled.
void Am7ImportWizard::checkDateFilter(int causedBy) {
    nextEnabled_ = false;
    bool active = false;
    if (filter_.byResultSet) {
        filter_.resultSetId =
            resultSetIndex_ > 0 ? file_.resultSets[static_cast<std::size_t>(resultSetIndex_ - 1)].id : std::string();
        active = resultSetIndex_ > 0;
    } else if (filter_.after && filter_.before) {
        // Equal days are accepted as a range of one day. If the range is reversed, just the bound
        // that was edited last is cleared, so the user keeps the other one.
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
    // Cleared ahead of the return, so results of an earlier choice cannot be taken into the import
    // after the filter becomes inactive.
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
    // Stage 4 is let through even when Next is disabled, provided the caption is "Next", so that
    // leaveValueStage() makes the decision there. The caption serves as state here and further
    // down, so its wording cannot be changed in one place alone.
    if (!nextEnabled_ && !(stage_ == 4 && nextCaption_ == "Next")) return;
    switch (stage_) {
    case 1:
        if (loadFile()) showStage(2);
        break;
    case 2: leaveStage2(); break;
    case 3: {
        // Going on without saving is allowed after a confirmation; the links stay in use for this
        // import.
        if (!columns_.saved() &&
            !yes("\rYou have not saved your subject mapping set changes.\r\rAre you sure you wish to proceed?",
                 MessageKind::Warning))
            return;
        showStage(4);
        break;
    }
    case 4:
        if (nextCaption_ == "Quit") {
            quit();
            return;
        }
        // A false result keeps the wizard on stage 4.
        if (leaveValueStage()) showStage(6);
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
        // Has to come before the stage change, because entering stage 4 again builds the value
        // list anew.
        values_.remember();
        showStage(3);
        break;
    case 6: showStage(4); break;
    default: break;
    }
}

// The order matters: the aspects must be collected before a mapping set is applied, since
// collecting resets the column list the links are made on. A failure in either of the first two
// steps leaves the wizard on stage 2.
void Am7ImportWizard::leaveStage2() {
    if (!startImportRecord()) return;
    if (!collectAspects()) return;
    applyFieldMappingSet();
    showStage(3);
}

// Walks the filtered results once to produce three things: the distinct aspect names for stage 3,
// the aspect and key pairs that addValues() offers in stage 4, and the rows of the interim values
// table. Results whose aspect is not in the file are passed over, just as they are at staging.
bool Am7ImportWizard::collectAspects() {
    ui::ProgressScope shown(ui_.progress(), {.caption = "Assessment 7 data import",
                                             .status = "Getting subject mappings from AM7 file", .barVisible = false});
    core::TableComponent &values = parts_.imports.taInterimAM7Values;
    std::vector<std::string> names;
    aspectKeys_.clear();
    try {
        core::OpenedTable open(values);
        try {
            // Empties the table first so that rows of an earlier pass, perhaps under another
            // filter, do not mix with the new ones.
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
            // Both dates take the result's own day, from the first result that produced the pair.
            // The grade set's period is found in the key instead. An unreadable date leaves both
            // fields unset.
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
    // Reached only after every row has been stored, so a failure leaves the earlier column list in
    // place. The names keep the order in which the results first mention them.
    columns_.reset(names);
    nextEnabled_ = true;
    return true;
}

bool Am7ImportWizard::linkAspect(int row, const std::string &aspect) { return columns_.link(row, aspect); }
void Am7ImportWizard::unlinkRow(int row) { columns_.unlink(row); }

// Offers the keys aspect by aspect in the order of the sources, and within an aspect in the order
// of its results. An aspect with three distinct keys contributes three calls.
void Am7ImportWizard::addValues(const std::vector<std::string> &sources) {
    for (const std::string &aspect : sources)
        for (const auto &[name, key] : aspectKeys_)
            if (name == aspect) values_.addValue(key);
}

// Hands over pointers to the wizard's own file and index list without copying them. This works
// because the rows are built before the function returns, and because both still belong to the
// same load.
std::vector<StagedScores> Am7ImportWizard::stagedScores() {
    Am7StagingInput in;
    in.file = &file_;
    in.results = &filtered_;
    in.targetOf = [this](const std::string &aspect) {
        std::string field;
        // Rows and fields run in parallel, so the row's index finds the target field. The loop
        // does not stop at a match: if an aspect were linked to two fields, the later one would be
        // used. An unlinked aspect gives an empty name, and its results are skipped.
        for (std::size_t i = 0; i < columns_.rows().size(); ++i)
            if (columns_.rows()[i].value == aspect) field = columns_.fields()[i].name;
        return field;
    };
    in.scoreOf = [this](const std::string &key) { return scoreOfMappedValue(key); };
    in.nearestNc = [this](double s) { return nearestNcScore(s); };
    return buildAm7StagedScores(in);
}

// The returned function keeps a reference to the pupils table and a pointer to the year table, so
// both must outlive it. The pupils table has to be ordered by UPN already, as this code sets an
// order on the year table alone.
PupilByUpn Am7ImportWizard::stagedPupilLookup(core::TableComponent &pupils) {
    const core::ImportRun *run = importRun();
    core::TableComponent *year =
        run ? core::YearTableFor(parts_.assessment.tables.yearTables, *run, std::stoi(importYear())) : nullptr;
    // Any filter would hide pupils from the search, and the lookup below seeks by pupil key, which
    // needs this order.
    if (year && year->isOpen()) {
        year->clearFilter();
        year->setOrder("PUPIL_ID");
    }
    return [&pupils, year](const std::string &upn) -> std::optional<StagedPupil> {
        // Finding the pupil also positions the table on the record, and the lines below read the
        // id and identity from that position. Calls therefore move the cursors of both tables.
        if (!pupils.seek(upn)) return std::nullopt;
        // Staged as the pupil only with a record in the chosen year.
        if (!year || !year->isOpen() ||
            !year->seek(core::pupilKey(pupils.field(fields::Pupils::PUPIL_ID.name).asNumber())))
            return std::nullopt;
        StagedPupil p = stagedIdentity(pupils);
        p.className = core::trimmedText(*year, fields::Year::CLASS.name);
        return p;
    };
}

std::pair<std::string, std::string> Am7ImportWizard::matchingNames() const {
    return {"Assessment Manager 7", "AM7 export file"};
}

std::string Am7ImportWizard::previewNotice() const {
    return "A report will now be displayed showing the assessment results that are about to be imported into "
           "TARLO from the AM7 export file, for " + importYearLabel() +
           ". \rPlease check this report carefully to ensure that the data to be imported is correct and "
           "complete.\rFor further information on the correlation of AM7 results to TARLO results, "
           "please refer to the TARLO Help system.";
}

}  // namespace tarlo::imports::assessment
