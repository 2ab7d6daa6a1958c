/*
 * Drives a spreadsheet or CSV import through numbered stages. Reading a file fills grids_; clicks
 * on rows of the active grid set headingRow_ and then firstDataRow_; the headings seed columns_,
 * and the cells below them feed values_. showStage enters a stage and works out nextEnabled_
 * afresh, while next and back choose the stage that follows and do the work due on leaving. The
 * base class asks for the grid-dependent parts through addValues, stagedScores and matchingNames.
 * The order counts: staging rows rest on the active sheet, both row numbers and the column
 * mapping.
 */
#include "import/assessment/ExcelImportWizard.h"

#include <algorithm>

#include "core/base/Text.h"
#include "core/modules/TdmImport.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::assessment {

using ui::MessageKind;

namespace {

// fieldStage and valueStage repeat the stage numbers that showStage, next and back switch on, so
// renumbering a stage means changing both places.
const MappingWizardProfile kExcelWizardProfile{
    .helpContext = kExcelImportHelpContext,
    .source = SetSource::Excel,
    .tables = mappingSetTables,
    .fieldStage = 4,
    .valueStage = 5,
    .auditMethod = "AUD_ImportExcel",
    .restorePoint = "BCK_XLS",
    .sourceName = "Excel/CSV",
    .progressCaption = "Excel/CSV data import",
    .backupCaption = "Backup prior to Excel/CSV data import",
    .writeVerb = "Refreshing",
    .previewReport = "ExcelDataReport",
    .writtenAspects = &core::LookupLists::XlsImportFields,
    .saveFieldCaption = "Save Field Mappings",
    .fieldSetProblem = "A problem has occurred while selecting the Field Mapping Set",
    .fieldSetSaved = "Your New Field Mapping Set has been saved. ",
    .fieldSetUpdated = "Your Field Mapping Set has been updated and saved. ",
    .unsavedValueSet = "\rYou have not saved your value mapping Set changes.\r",
    .builtValuesSaved = false,
    .closeOnTableFault = true,
};

}  // namespace

bool OpenExcelImportTables(const MappingWizardParts &parts) {
    return openMappingWizardTables(parts, mappingSetTables(parts.imports));
}

bool OpenExcelImportTablesWithRetry(const MappingWizardParts &parts, ui::UserInterface &ui) {
    return openMappingWizardTablesWithRetry(parts, ui, mappingSetTables(parts.imports), kExcelImportHelpContext);
}

// Takes its list from the same mappingSetTables call as the two open functions, so the tables
// released match the tables opened.
void releaseExcelImportTables(const MappingWizardParts &parts) {
    releaseMappingWizardTables(parts, mappingSetTables(parts.imports));
}

ExcelImportWizard::ExcelImportWizard(MappingWizardParts parts, ui::UserInterface &ui, AssessmentServices services)
    : MappingImportWizard(std::move(parts), ui, std::move(services), kExcelWizardProfile) {
    // Runs once the base class is built and active_ and the row numbers hold -1. Inside a
    // constructor this virtual call lands on this class's own showStage.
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

std::string ExcelImportWizard::rowLabel(int row) const {
    // The row number alone is not enough, because one headingRow_ serves all sheets: with row 3
    // chosen on sheet 0, row 3 of sheet 1 still reads "3". Testing active_ first keeps -1 from
    // being used as an index.
    return row == headingRow_ && active_ >= 0 && validHeading_[static_cast<std::size_t>(active_)] ? "HEADINGS"
                                                                                               : std::to_string(row);
}

std::string ExcelImportWizard::fieldSetGroupCaption() const {
    return fieldSetChooserEnabled() ? "Select a user defined field mapping Set"
                                    : "No user defined field mapping sets available";
}

std::string ExcelImportWizard::valueSetGroupCaption() const {
    return valueSetChooserEnabled() ? "Select a user defined value mapping set"
                                    : "No user defined score mapping sets available";
}

// ---- stages

void ExcelImportWizard::showStage(int stage) {
    stage_ = stage;
    // Caption and Next are reset before the switch, so "Finish" or "Quit" does not carry over and
    // a stage without a case of its own leaves Next off.
    nextCaption_ = "Next";
    nextEnabled_ = false;
    switch (stage) {
    case 2:
        // Entering Stage 2, also by going back, drops the heading row, so one must be clicked
        // again before Next works. firstDataRow_ is kept and tested again on Stage 3.
        headingRow_ = -1;
        std::fill(validHeading_.begin(), validHeading_.end(), false);
        break;
    case 3:
        // Next is on at once if an earlier first data row still fits: with heading row 1 and data
        // row 2, 2 > 1 holds. Straight after a CSV file is read firstDataRow_ is 1, which is not
        // below heading row 1, so a click is needed.
        nextEnabled_ = active_ >= 0 && firstDataRow_ > headingRow_ &&
                       firstDataRow_ <= grids_[static_cast<std::size_t>(active_)].rowCount();
        break;
    case 4: refreshNext(); break;
    case 5:
        // Without a value list the wizard falls back to Stage 4. The return is needed because the
        // nested call has already set nextEnabled_ from the UPN mapping, and the line below would
        // overwrite it.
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
    // UPN is the one mapping Next insists on, since buildExcelStagedScores returns no rows without
    // it. The stage test keeps a mapping change from altering Next elsewhere.
    if (stage_ == 4) nextEnabled_ = columns_.upnMapped();
}

void ExcelImportWizard::selectFile() {
    const std::string path = chooseImportFile("Excel Files|*.xls;*.xlsx|CSV Files|*.csv");
    if (!path.empty()) readFile(path);
}

bool ExcelImportWizard::readFile(const std::string &path) {
    std::string extension;
    // A dot starts an extension only if no slash follows it, so "/data.v2/marks" has none.
    // Whatever is not .csv, in either letter case, goes to the Excel reader.
    if (const auto dot = path.find_last_of('.'); dot != std::string::npos && path.find('/', dot) == std::string::npos)
        extension = core::upperAscii(path.substr(dot));
    const bool csv = extension == ".CSV";
    std::vector<ImportGrid> grids;
    try {
        // Declared inside the try block so that the scope ends before a handler runs and shows its
        // message.
        ui::ProgressScope shown(ui_.progress(), {.caption = "Excel/CSV data import",
                                                 .status = csv ? "Reading data from CSV file" : "Reading data from Excel file",
                                                 .barVisible = true});
        const std::uint64_t limit = services_.importLimitMb;
        grids = csv ? readCsvGrids(path, limit, parts_.assessment.tempFolder) : readExcelGrids(path, limit);
    } catch (const ImportCancelled &) {
        // A cancelled read gives no message. Grids are read into a local first, so a file loaded
        // earlier stays in place here and after a parse error.
        return false;
    } catch (const std::exception &e) {
        error("Unable to parse file '" + path + "', process aborted.\rPlease verify the integrity of this file before "
              "attempting to import the data again.\r\rError: " + e.what());
        return false;
    }
    grids_ = std::move(grids);
    // One flag per grid: validHeading_ is indexed by active_ and must keep the size of grids_.
    validHeading_.assign(grids_.size(), false);
    active_ = 0;
    path_ = path;
    sourceDescription_ = csv ? "CSV file" : "Excel file";
    headingRow_ = -1;
    firstDataRow_ = csv ? 1 : -1;
    showStage(2);
    return true;
}

void ExcelImportWizard::selectSheet(int sheet) {
    if (sheet < 0 || sheet >= static_cast<int>(grids_.size())) return;
    active_ = sheet;
    // Next follows the sheet now shown: leaving the sheet with the chosen heading turns it off,
    // and returning turns it on again.
    if (stage_ == 2) nextEnabled_ = validHeading_[static_cast<std::size_t>(sheet)];
}

void ExcelImportWizard::clickRow(int row) {
    if (active_ < 0) return;
    const ImportGrid &grid = grids_[static_cast<std::size_t>(active_)];
    if (row < 1 || row > grid.rowCount()) return;
    if (stage_ == 2) {
        // The old choice is cleared before the new row is checked, so a rejected row leaves no
        // heading and Next off. Clearing all flags also means that at most one sheet has a valid
        // heading.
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
        // Data must start below the headings: with headings in row 2, row 3 is the first one
        // accepted.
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
    // Stage 5 gets through even with Next disabled, because its button may be captioned "Quit" and
    // must still work.
    if (!nextEnabled_ && stage_ != 5) return;
    switch (stage_) {
    case 2: leaveStage2(); break;
    case 3:
        // Comes before showStage(4), which sets Next from the UPN link in columns_ and so has to
        // see the mapping after the set is applied.
        applyFieldMappingSet();
        showStage(4);
        break;
    case 4: {
        std::string warning;
        // Both warnings are gathered into one question. Declining it leaves the user on Stage 4
        // with the mapping unchanged.
        if (!columns_.available().empty()) warning += "You still have some import fields un-mapped.\r";
        if (!columns_.saved()) warning += "\rYou have not saved your Field Mapping Set changes.\r";
        if (!warning.empty() && !yes(warning + "\rAre you sure you wish to proceed?", MessageKind::Warning)) return;
        showStage(5);
        break;
    }
    case 5:
        if (nextCaption_ == "Quit") {
            quit();
            return;
        }
        if (leaveValueStage()) showStage(7);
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
        // Must come before the stage change, because going forward again builds the value list
        // anew.
        values_.remember();
        showStage(4);
        break;
    case 7: showStage(5); break;
    default: break;
    }
}

void ExcelImportWizard::leaveStage2() {
    // If the import record cannot be started the wizard stays on Stage 2, with the heading row
    // still chosen.
    if (!startImportRecord()) return;
    const ImportGrid &grid = grids_[static_cast<std::size_t>(active_)];
    // Starts the column mapping afresh from the chosen heading row, so links made on an earlier
    // pass through Stage 4 do not survive this step.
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
    // Grid rows count from 1, so a headingRow_ of -1 means that none is chosen and there is
    // nothing to search.
    if (active_ < 0 || headingRow_ < 1) return -1;
    return columnOfHeading(grids_[static_cast<std::size_t>(active_)], headingRow_, columns_.headingOf(field));
}

// ---- values and staging rows

void ExcelImportWizard::addValues(const std::vector<std::string> &sources) {
    const ImportGrid &grid = grids_[static_cast<std::size_t>(active_)];
    for (const std::string &heading : sources) {
        // The column the staging rows read for this heading.
        const int column = columnOfHeading(grid, headingRow_, heading);
        if (column < 1) continue;
        for (int r = firstDataRow_; r <= grid.rowCount(); ++r) {
            const std::string text = trimmedText(grid.cell(r, column));
            // Blank cells and an exact "0" are not offered for mapping. The text is trimmed just
            // as RowScores::scoreOf trims it, so a value mapped here is found again when the rows
            // are staged.
            if (!text.empty() && text != "0") values_.addValue(text);
        }
    }
}

std::vector<StagedScores> ExcelImportWizard::stagedScores() {
    ExcelStagingInput in;
    in.grid = &grids_[static_cast<std::size_t>(active_)];
    in.firstDataRow = firstDataRow_;
    // Fields without a column are left out of the map rather than stored as -1, because the
    // staging code takes presence in the map to mean that the field is mapped.
    for (const ImportTargetField &f : columns_.fields())
        if (const int c = columnOfField(f.name); c > 0) in.columns[f.name] = c;
    in.scoreOf = [this](const std::string &value) { return scoreOfMappedValue(value); };
    in.nearestNc = [this](double s) { return nearestNcScore(s); };
    return buildExcelStagedScores(in);
}

std::pair<std::string, std::string> ExcelImportWizard::matchingNames() const {
    return {sourceDescription_, sourceDescription_};
}

std::string ExcelImportWizard::previewNotice() const {
    return "A report will now be displayed showing the assessment results that are about to be imported into "
           "TARLO from the Excel/CSV export file.  Please check this report carefully to ensure that the "
           "data to be imported is correct and complete.  For further information on the correlation of "
           "Excel/CSV results to TARLO results, please refer to the TARLO Help system.";
}

}  // namespace tarlo::imports::assessment
