/*
 * Checks a data set with the tests its mode switches on, and presents what failed as an error
 * list. ValidatePupilData reads the switches from the matrix row of the mode, builds a list of
 * Check closures that look at the current record, and lets walk move the data set through its
 * records. A check fails once for the whole set, so the list names kinds of problem and not single
 * records. The result and target checks are then repeated for each historic year table that
 * applies. The closures refer to the data set and to local state, so they must run while those
 * still exist.
 */
#include "validation/Validate.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/ImportRun.h"
#include "core/base/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"
#include "validation/ValidationChecks.h"

namespace tarlo::validation {

namespace {

// The year text is appended directly, so each of these prefixes must keep its trailing space. The
// first word also has a function: ValidatePupilData treats a failed line as an error only if it
// starts with "ERROR", while an "INFO" line is merely listed.
constexpr std::string_view kResultLine = "ERROR - Records found with invalid assessment results for ";
constexpr std::string_view kIncompleteResultLine = "INFO - Records found with incomplete assessments for ";
constexpr std::string_view kTarget1Line = "ERROR - Records found with invalid current-year targets for ";
constexpr std::string_view kIncompleteTarget1Line = "INFO - Records found with incomplete current-year targets for ";
constexpr std::string_view kTarget2Line = "ERROR - Records found with invalid year-ahead targets for ";
constexpr std::string_view kIncompleteTarget2Line = "INFO - Records found with incomplete year-ahead targets for ";

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (core::equalsAsciiNoCase(name, n)) return true;
    return false;
}

// One check over the records of a data set: on while its switch is, failed once it has failed.
struct Check {
    std::string line;
    // Takes no record: the closure reads whatever record its data set stands on, so it gives a
    // meaningful answer only during a walk over that same set.
    std::function<bool()> passes;
    bool on = false;
    // Stays true once set, which stops further calls of `passes` and makes the line appear once at
    // most per list of checks.
    bool failed = false;
};

// The six result and target checks of one year table (or of the current year).
std::vector<Check> resultChecks(const ValidationSwitches &sw, const ValidationDataSet &ds, const CheckLists &lists,
                                const core::TargetFlags &targets, bool history, const std::string &year) {
    auto line = [&](std::string_view prefix) { return std::string(prefix) + year; };
    // The matrix has separate switches for the current and the historic years, such as "INV_SCORE"
    // and "INV_HSCORE"; `history` chooses between them.
    auto name = [&](std::string_view current, std::string_view historic) { return history ? historic : current; };
    std::vector<Check> checks;
    // The closures keep references to the data set and the lists, so both must outlive the
    // returned vector. The line text, in contrast, is built now and owned by the check.
    checks.push_back({line(kResultLine), [&ds, &lists] { return AreResultsValid(ds, lists, ResultKind::Results); },
                      sw(name("INV_SCORE", "INV_HSCORE"))});
    checks.push_back({line(kIncompleteResultLine),
                      [&ds, &lists] { return AreResultsComplete(ds, lists, ResultKind::Results); },
                      sw(name("INC_SCORE", "INC_HSCORE"))});
    // Target checks need two conditions: the matrix switch and the installation's flag for that
    // kind of target. With ExportTargets1 off, "INV_T1" has no effect, whichever way the data is
    // going.
    checks.push_back({line(kTarget1Line), [&ds, &lists] { return AreResultsValid(ds, lists, ResultKind::Targets1); },
                      sw(name("INV_T1", "INV_HT1")) && targets.ExportTargets1});
    checks.push_back({line(kIncompleteTarget1Line),
                      [&ds, &lists] { return AreResultsComplete(ds, lists, ResultKind::Targets1); },
                      sw(name("INC_T1", "INC_HT1")) && targets.ExportTargets1});
    checks.push_back({line(kTarget2Line), [&ds, &lists] { return AreResultsValid(ds, lists, ResultKind::Targets2); },
                      sw(name("INV_T2", "INV_HT2")) && targets.ExportTargets2});
    checks.push_back({line(kIncompleteTarget2Line),
                      [&ds, &lists] { return AreResultsComplete(ds, lists, ResultKind::Targets2); },
                      sw(name("INC_T2", "INC_HT2")) && targets.ExportTargets2});
    return checks;
}

// Runs the switched-on checks over every record; a check that has failed is not run again.
void walk(ValidationDataSet &ds, std::vector<Check> &checks, ui::Progress &progress,
          const std::function<void()> &perRecord = {}) {
    // With no check switched on and no callback, the data set is not even moved to its first
    // record.
    bool any = false;
    for (const Check &c : checks) any = any || c.on;
    if (!any && !perRecord) return;
    const std::size_t count = ds.recordCount();
    std::size_t done = 0;
    // An empty data set ends the loop before it begins, so no check can fail on it.
    for (bool more = ds.first(); more; more = ds.next()) {
        for (Check &c : checks)
            if (c.on && !c.failed && !c.passes()) c.failed = true;
        if (perRecord) perRecord();
        ++done;
        // The count may be 0 even when records come, and then no position is shown. Record 50 of
        // 200 gives 25.
        if (count > 0) progress.SetProgressPosition(static_cast<int>(done * 100 / count));
    }
}

// The previous record of a walk in UPN order, for the duplicate check.
struct UpnNeighbour {
    // False only before the first record, which keeps that record from being compared with an
    // empty neighbour.
    bool seen = false;
    std::string upn, surname, forename, gender, dob;
};

// Outside an import there is no file to name and no PIVATS layout.
const core::ImportSourceTexts &importSource(const core::ImportRun *run) {
    // Static because a reference is returned: it has to stay alive after the call.
    static const core::ImportSourceTexts none;
    return run ? run->source : none;
}

bool selectedForImport(const core::ImportRun *run, int slot) {
    // Without an import, or when the import has no choice of years, each slot counts as selected.
    // Slot 0 is the current year and slot n the nth historic year table, so the array must reach
    // the highest slot asked for.
    return !run || !run->AnyYearSelectedForImport || run->YearsSelectedForImport[static_cast<std::size_t>(slot)];
}

}  // namespace

// Finds the row whose ROUTINE equals `mode`. A missing row gives nullopt, which is different from
// a row with all switches off: the caller then refuses to validate.
std::optional<ValidationSwitches> readValidationSwitches(core::TableComponent &matrix, std::string_view mode) {
    matrix.setOrder("ROUTINE");
    if (!matrix.seek(dbf::Value::text(std::string(mode)))) return std::nullopt;
    ValidationSwitches sw;
    // A switch without a column in the matrix is left out of the map, and a blank column counts as
    // off. The blank test comes first, so asLogical is asked only about a filled field.
    for (std::string_view s : kValidationSwitches)
        if (matrix.schema().indexOf(s) >= 0)
            sw.on.emplace(std::string(s), !matrix.field(s).isBlank() && matrix.field(s).asLogical());
    return sw;
}

// The wording depends on exact, case-sensitive mode names; only data set names are compared
// without regard to case. A mode that no branch knows keeps the caption "Validating" and has no
// status, direction or source kind.
ValidationModeTexts validationModeTexts(std::string_view mode, std::string_view dataSetName,
                                        std::string_view pupilImportSourceText, std::string_view pivatsVariant) {
    ValidationModeTexts t;
    t.progressCaption = mode == "Report" ? "Validating TARLO data" : "Validating";
    auto exporting = [&](std::string status) {
        t.progressStatus = std::move(status);
        t.direction = "export";
    };
    // The source kind stays empty unless a branch names one.
    auto importing = [&](std::string status, std::string kind = {}) {
        t.progressStatus = std::move(status);
        t.direction = "import";
        t.sourceKind = std::move(kind);
    };
    // A report is neither an import nor an export, so it leaves with only its caption set.
    if (mode == "Report") return t;
    // At this stage the data set itself tells the source, as each kind of file has its own. An
    // unknown set is still an import, but without status text or source kind.
    if (mode == "PreInterimData") {
        if (core::equalsAsciiNoCase(dataSetName, "taSimsData"))
            importing("Validating SIMS.net report file", "SimsData");
        else if (core::equalsAsciiNoCase(dataSetName, "taInterimCSV"))
            importing("Validating CSV File", "CSVData");
        else if (core::equalsAsciiNoCase(dataSetName, "taInterimCSVLaModule"))
            importing("Validating CSV File", "CSVDataLaModule");
        else if (core::equalsAsciiNoCase(dataSetName, "taXmlPupilData"))
            importing("Validating Common Transfer File", "XmlData");
        else
            importing({});
    } else if (mode == "InterimData") {
        // Here the data set does not decide; the source is recognised by the text the import run
        // carries, which must match letter for letter.
        if (pupilImportSourceText == "SIMS .net")
            importing("Validating pupil data from SIMS.net report file", "SimsData");
        else if (pupilImportSourceText == "your CSV file")
            importing("Validating pupil data from CSV file", "CSVData");
        else if (pupilImportSourceText == "your school MIS")
            importing("Validating pupil data from Common Transfer File", "XmlData");
        else
            importing({});
    } else if (mode == "ExportLea")
        exporting("Validating TARLO data for analysis");
    else if (mode == "ExportAM7")
        exporting("Validating TARLO data to AM7 XML results file");
    else if (mode == "ExportEoksAM7")
        exporting("Validating EoKS TARLO data to AM7 XML results file");
    else if (mode == "ExportEoksCtf")
        exporting("Validating EoKS TARLO data to Common Transfer File");
    else if (mode == "ExportFull" || mode == "ExportFullVorn")
        exporting("Validating full historic TARLO data to file");
    else if (mode == "ExportAnon")
        exporting("Validating anonymised TARLO data to file");
    else if (mode == "ExportHq")
        exporting("Exporting TARLO data returned by schools for further analysis");
    else if (mode == "TransferPupilExport")
        exporting("Validating TARLO data for transfer");
    else if (mode == "ImportPivats")
        importing("Validating " + std::string(pivatsVariant) + " data");
    else if (mode == "ImportBSquared")
        importing("Validating B Squared data");
    else if (mode == "ImportBareOnline")
        importing("Validating BAREonline data");
    else if (mode == "ImportCTF")
        importing("Validating CTF assessment data");
    else if (mode == "LeaImport")
        importing("Validating school data");
    else if (mode == "ImportCSVLaModule")
        importing("Validating CSV file");
    else if (mode == "ImportVorn")
        importing("Validating LA data return");
    return t;
}

// Returns false when the matrix has no row for the mode and true when no check failed. Otherwise
// the answer of the modal error list is passed on. INFO lines alone are enough to bring up that
// list, though they do not make it blocking.
bool ValidatePupilData(ValidationServices &services, ValidationDataSet &ds, std::string_view mode,
                       std::string_view reportName, const reports::GroupReportRequest &reportGroup) {
    const ValidationParts &parts = services.parts;
    ui::UserInterface &ui = services.ui;
    ErrorList &errorList = services.errorList;

    // On a Vorn module the full export has a row of its own; the list still speaks of "ExportFull".
    const std::string matrixMode =
        mode == "ExportFull" && parts.installation.VornModule ? "ExportFullVorn" : std::string(mode);
    const core::ImportSourceTexts &source = importSource(services.importRun);
    const ValidationModeTexts texts =
        validationModeTexts(mode, ds.name(), source.PupilImportSourceText, source.PivatsVariantName);
    const ValidationFieldNames names = validationFieldNamesFor(ds.name());

    core::OpenedTable matrix(parts.lookupTables.taImportValidationMatrix);
    core::OpenedTable schools(parts.lookupTables.taSchools);
    // The school number check seeks in this table, so the order must stay in place until the walk
    // is over.
    schools->setOrder("SCHOOL_NUM");
    const std::optional<ValidationSwitches> found = readValidationSwitches(*matrix, matrixMode);
    if (!found) {
        ui.inform(ui::MessageKind::Error, std::string(kNoMatrixRowMessage));
        return false;
    }
    const ValidationSwitches &sw = *found;

    // Declared outside the following block because they are still needed after it. The block ends
    // the progress display before the error list is shown modally.
    bool hasLines = false;
    bool hasErrors = false;
    {
        ui::ProgressScope progressShown(
            ui.progress(),
            {.caption = texts.progressCaption, .status = texts.progressStatus, .stepDivisor = 1, .barVisible = true});
        // Cleared only after the matrix row was found, so a refused validation leaves the earlier
        // list untouched.
        errorList.clear();

        // Duplicates are found between neighbours in UPN order. A table without a UPN tag cannot
        // be put in that order; records held in memory are always sorted.
        bool duplicatesChecked = sw("DUP_UPN");
        bool reordered = false;
        if (duplicatesChecked) {
            reordered = ds.useUpnOrder();
            if (!reordered) {
                duplicatesChecked = false;
                ui.inform(ui::MessageKind::Warning,
                          "Validation of Duplicate UPNs cannot be carried out because no index on UPN is available "
                          "for the dataset " +
                              ds.name() + ".\r\rAll other validation will proceed as normal.");
            }
        }

        const CheckLists lists{parts.lookups, parts.aspects};
        const bool vorn = parts.installation.VornModule;
        // The data set decides what a repeated UPN means. For these sets it fails only if the
        // pupil details differ, so several records of one pupil are accepted; for the sets of the
        // next line the repetition alone fails. A set in neither list passes this check even with
        // repeated UPNs.
        const bool pupilSetsMismatch = isOneOf(
            ds.name(), {"taSimsData", "taInterimBSquared", "taInterimPivats", "taInterimBareOnline", "taInterimCTF"});
        const bool pupilSetsDuplicate = isOneOf(ds.name(), {"taXmlPupilData", "taInterimCSV", "taInterimCSVLaModule"});
        // FORMER_UPN is used only when it is the sole spelling present; with both fields or
        // neither the choice is FORMERUPN.
        const std::string formerUpnField =
            ds.hasField("FORMERUPN") || !ds.hasField("FORMER_UPN") ? "FORMERUPN" : "FORMER_UPN";

        // Kept outside the closure, as it has to survive from one record to the next; the closure
        // only refers to it.
        UpnNeighbour previous;
        std::string duplicateKind;
        auto folded = [](const std::string &s) { return core::caseFoldedText(s); };
        auto duplicatePasses = [&] {
            // The values are assigned by position, so their order must follow the members of
            // UpnNeighbour. All of them are strings, and the compiler would not notice a swap.
            UpnNeighbour here{true,
                              ds.text("UPN"),
                              ds.text(names.surname),
                              ds.text(names.forename),
                              ds.text(names.gender),
                              ds.text(names.dob)};
            bool passes = true;
            // Blank UPNs never count as repeated, and letter case is ignored. Comparing with the
            // previous record alone suffices because equal UPNs stand together: for Smith, Smith,
            // Smyth under one UPN the third record shows the difference.
            const bool repeated = previous.seen && !here.upn.empty() && folded(here.upn) == folded(previous.upn);
            if (repeated && pupilSetsMismatch) {
                // Names and gender ignore letter case, while the birth date is compared as exact
                // text.
                const bool differ = folded(here.surname) != folded(previous.surname) ||
                                    folded(here.forename) != folded(previous.forename) ||
                                    folded(here.gender) != folded(previous.gender) || here.dob != previous.dob;
                if (differ) {
                    passes = false;
                    duplicateKind = std::string(kMismatchedUpn);
                }
            } else if (repeated && pupilSetsDuplicate) {
                passes = false;
                // walk does not call a failed check again, so the kind recorded comes from the
                // first failure.
                if (duplicateKind.empty()) duplicateKind = std::string(kDuplicateUpn);
            }
            // Has to come after the comparisons, as it replaces the neighbour they use and empties
            // `here`.
            previous = std::move(here);
            return passes;
        };

        const std::string surnameLine =
            vorn ? "ERROR - Records with invalid Vorn Module Pupil ID found" : "ERROR - Records with no surname found";
        // The order of the add calls below is also the order of the lines in the error list.
        std::vector<Check> checks;
        auto add = [&](std::string line, std::function<bool()> passes, bool on) {
            checks.push_back({std::move(line), std::move(passes), on});
        };
        // Each school number is looked up once: the schools are not written while this runs.
        std::unordered_map<std::string, bool> schoolFound;
        add(
            "ERROR - Records with invalid DfE number found",
            [&] {
                const std::string school = ds.text("SCHOOL_NUM");
                // A single school accepts only its own number; the table of schools matters only
                // to an LA module.
                if (!parts.installation.LaModule) return school == parts.installation.SchoolNumber;
                // A number of the wrong length, including a blank one, is turned down before any
                // lookup.
                if (school.size() != 7) return false;
                auto known = schoolFound.find(school);
                // Numbers that were not found are remembered as well, so an unknown school
                // repeated over 300 records costs one seek.
                if (known == schoolFound.end())
                    known = schoolFound.emplace(school, schools->seek(dbf::Value::text(school))).first;
                return known->second;
            },
            sw("INV_SCHNUM"));
        add(
            surnameLine,
            [&] {
                const std::string surname = ds.text(names.surname);
                // In a Vorn module the surname field has to hold an identifier of exactly 12
                // characters; elsewhere anything but an empty name passes.
                return vorn ? surname.size() == 12 : !surname.empty();
            },
            sw("INV_SNM"));
        add(
            "ERROR - Records with no forename found", [&] { return !ds.text(names.forename).empty(); }, sw("INV_FNM"));
        // Tests the length alone: a blank UPN fails, and 13 characters of any kind pass.
        add(
            "ERROR - Records with invalid unique pupil number found", [&] { return ds.text("UPN").size() == 13; },
            sw("INV_UPN"));
        // Uses duplicatesChecked and not the switch itself, since the comparison of neighbours
        // makes no sense when the set could not be put in UPN order.
        add(std::string(kDuplicateUpnLine), duplicatePasses, duplicatesChecked);
        add(
            "ERROR - Records with invalid former unique pupil number found",
            [&] {
                const std::string former = ds.text(formerUpnField);
                // A former UPN is optional, unlike the UPN itself, so a blank one passes.
                return former.empty() || former.size() == 13;
            },
            sw("INV_FUPN"));
        add(
            "ERROR - Records with invalid NC Year found", [&] { return IsValidMisNcYear(ds, parts.lookups); },
            sw("INV_MISNC"));
        add(
            "ERROR - Records with invalid NC Year data found", [&] { return IsValidYearGroup(ds); }, sw("INV_YRGRP"));
        add(
            "ERROR - Records with invalid gender data found",
            [&] {
                // Folding to upper case lets "m" and "f" pass; a blank or a longer word such as
                // "Male" fails.
                const std::string g = core::upperAscii(ds.text(names.gender));
                return g == "M" || g == "F";
            },
            sw("INV_SEX"));
        // Only a missing date fails here; its range is not examined.
        add(
            "ERROR - Records with invalid date of birth found", [&] { return !ds.text(names.dob).empty(); },
            sw("INV_DOB"));
        add(
            "ERROR - Records with invalid School Census areas of need found",
            [&] { return AreValidCensusNeeds(ds, parts.lookups); }, sw("INV_PLASC"));
        add(
            "ERROR - Records with invalid first language found",
            [&] { return IsValidFirstLanguage(ds, parts.lookups, mode); }, sw("INV_LANG"));
        add(
            "ERROR - Records with invalid SEN status found", [&] { return IsValidSenStatus(ds, parts.lookups); },
            sw("INV_SEN"));
        add(
            "ERROR - Records with invalid ethnicity found", [&] { return IsValidEthnicity(ds, parts.lookups, mode); },
            sw("INV_ETHNIC"));
        add(
            "ERROR - Records with invalid degree of learning difficulty found",
            [&] { return IsValidLearningDifficulty(ds, parts.lookups); }, sw("INV_LNDIFF"));
        add(
            "ERROR - Records with invalid other categories of need found",
            [&] { return AreValidOtherNeeds(ds, parts.aspects, mode); }, sw("INV_OTHND"));

        // The current year's results and targets: not for the Basic Data report, and only when
        // the running import writes the current year.
        const bool currentYear = reportName != "BasicRep" && selectedForImport(services.importRun, 0);
        // For a year that is not wanted the six checks are still added, but switched off, so
        // neither walk nor the report lambda acts on them.
        for (Check &c : resultChecks(sw, ds, lists, parts.targets, false, parts.years.yearText())) {
            c.on = c.on && currentYear;
            checks.push_back(std::move(c));
        }

        // One test serves three source systems, each with its own switch, and they share the same
        // line text.
        auto assessed = [&] { return !ds.text("ASSESSED").empty(); };
        add("ERROR - Records with invalid assessment date found", assessed, sw("INV_PIVDAT"));
        // This line text comes from the import's source texts and is not a constant, so it too
        // must begin with "ERROR" if a failure is to count as an error.
        add(
            source.PivatsErrorLine, [&] { return AreValidPivatsScores(ds, parts.lookups, source); }, sw("INV_PIVSCR"));
        add("ERROR - Records with invalid assessment date found", assessed, sw("INV_BSQDAT"));
        add(
            "ERROR - Records with invalid B Squared scores found",
            [&] { return AreValidBSquaredScores(ds, parts.lookups); }, sw("INV_BSQSCR"));
        add("ERROR - Records with invalid assessment date found", assessed, sw("INV_BOLDAT"));
        add(
            "ERROR - Records with invalid BAREonline scores found",
            [&] { return AreValidBareOnlineScores(ds, parts.lookups); }, sw("INV_BOLSCR"));

        // All checks share one pass over the records, and that pass must follow the UPN order set
        // above for the duplicate check to work.
        walk(ds, checks, ui.progress());

        auto report = [&](const std::vector<Check> &done) {
            for (const Check &c : done) {
                if (!c.on || !c.failed) continue;
                errorList.lines.push_back(c.line);
                // Tests the beginning of the line only: rfind with position 0 matches nowhere
                // else. An INFO line is added to the list but leaves hasErrors as it was.
                hasErrors = hasErrors || c.line.rfind("ERROR", 0) == 0;
            }
        };
        // Called before the historic years, so the lines of the current data set come first in the
        // list.
        report(checks);

        // The historic years, each in its own year table of the module validated.
        const bool anyHistory =
            sw("INV_HSCORE") || sw("INC_HSCORE") || sw("INV_HT1") || sw("INC_HT1") || sw("INV_HT2") || sw("INC_HT2");
        // With all six historic switches off, no year table is opened or unlinked.
        if (anyHistory) {
            // Year tables that follow the current pupil are read whole, then follow it again.
            const bool linked = mode != "LeaImport" && parts.pupilData.taMinus(1).master() != nullptr;
            if (linked) parts.linkYearTables(false);
            // Restores the link from its destructor, so the tables follow the current pupil again
            // even if a check throws. It does nothing if they were not linked before.
            struct Relink {
                const ValidationParts &parts;
                bool linked;
                ~Relink() {
                    if (linked) parts.linkYearTables(true);
                }
            } relink{parts, linked};
            // At most 16 year tables are visited: 20 years since 2000 give 16, 9 give 9, and 0
            // gives no round of the loop.
            const int years = std::min(16, parts.years.YearsSince2000);
            for (int n = 1; n <= years; ++n) {
                // An import limited to certain years checks only the tables of those years.
                if (!selectedForImport(services.importRun, n)) continue;
                const std::string year = parts.years.slotYearText(n);
                core::TableComponent &table =
                    mode == "LeaImport" ? parts.returns.taMinus(n) : parts.pupilData.taMinus(n);
                // A year is passed over when it has no text, its table has no file name, or its
                // file does not exist. A table that is already open is not looked up on disk.
                if (year.empty() || table.fileName().empty() ||
                    (!table.isOpen() && !std::filesystem::exists(table.filePath())))
                    continue;
                core::OpenedTable opened(table);
                TableDataSet history(table);
                // Built anew for each year, because the closures refer to this round's `history`
                // and the failed flags must start clear. Each year can therefore contribute lines
                // of its own.
                std::vector<Check> historic = resultChecks(sw, history, lists, parts.targets, true, year);
                // Each year table is a walk of its own, so the progress position starts again from
                // the beginning.
                walk(history, historic, ui.progress());
                report(historic);
            }
        }

        // The order a pupil reader chose for its raw records is not restored; it reads them again.
        if (reordered && mode != "PreInterimData") ds.restoreOrder();
        // Empty when no repeated UPN failed the check.
        errorList.duplicateUpnKind = duplicateKind;
        hasLines = !errorList.lines.empty();
    }

    if (!hasLines) return true;
    // Only a report keeps the caller's choice of pupils; the other modes describe the list as
    // covering all pupils.
    if (mode == "Report")
        errorList.reportGroup = reportGroup;
    else
        errorList.reportGroup = {.filterText = "for validation of all pupils"};
    // Takes the mode as the caller gave it, not matrixMode, so a Vorn full export appears here as
    // "ExportFull" and the exemption below applies to it.
    errorList.ErrorListMode = std::string(mode);
    errorList.ErrorListSourceKind = texts.sourceKind;
    errorList.ErrorListDirection = texts.direction;
    // Errors block except in a report or a full export, and INFO lines never block. A failed
    // "INV_UPN" check blocks "ExportAM7", while the same failure in "ExportFull" is only shown.
    errorList.ErrorListBlocking = hasErrors && mode != "Report" && mode != "ExportFull";
    // The list keeps the address and not a copy, so the data set must outlive any use the list
    // makes of it.
    errorList.validatedDataSet = &ds;
    errorList.importRun = services.importRun;
    return errorList.showModal();
}

}  // namespace tarlo::validation
