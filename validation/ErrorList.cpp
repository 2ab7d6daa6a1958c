/*
 * Turns the text lines left by a validation or import into a modal list and, on request, into
 * detailed reports. FormShow derives caption, description and layout from the mode and blocking
 * flag the caller set; showModal runs it and tells whether the user chose to continue.
 * ShowErrorCategoryReport recognises a line by its wording alone, fills the matching request and
 * passes it to the reports object. The lines are therefore keys as well as display text, and one
 * that matches no test opens no report. Report titles use the description set by FormShow, so that
 * has to run first.
 */
#include "validation/ErrorList.h"

#include "core/GlobalVariables.h"
#include "core/modules/TdmImport.h"
#include "core/ImportRun.h"
#include "core/conversions/Calculate.h"
#include "core/ui/UserInterface.h"

namespace tarlo::validation {

namespace {

// Describes a line whose fixed text is followed by a year. `detail` ends in a space because the
// year is appended straight to it.
struct YearLinePrefix {
    std::string_view prefix;
    std::string_view reportName;
    std::string_view severity;
    std::string_view detail;
};
// No prefix is the start of another, so the order of the rows does not affect the match. The INFO
// rows carry the severity "warning", which goes into the report title in place of "error".
constexpr YearLinePrefix kYearLines[] = {
    {"ERROR - Records found with invalid assessment results for ", "InvalidScores", "error", "invalid results "},
    {"INFO - Records found with incomplete assessments for ", "IncompleteScores", "warning", "incomplete results "},
    {"ERROR - Records found with invalid current-year targets for ", "InvalidTargets", "error",
     "invalid current-year targets "},
    {"INFO - Records found with incomplete current-year targets for ", "IncompleteTargets", "warning",
     "incomplete current-year targets "},
    {"ERROR - Records found with invalid year-ahead targets for ", "InvalidTargetsYearPlus2", "error",
     "invalid year-head targets "},
    {"INFO - Records found with incomplete year-ahead targets for ", "IncompleteTargetsYearPlus2", "warning",
     "incomplete year-head targets "},
};

// Unlike a year line, `line` is compared whole, so nothing may follow the text.
struct CategoryLine {
    std::string_view line;
    std::string_view key;
    std::string_view detail;
};
// The wording must agree character for character with what was put into the list: "invalid NC Year
// found" and "invalid NC Year data found" are separate rows with the keys simsncyear and nc_year.
constexpr CategoryLine kCategoryLines[] = {
    {"ERROR - Records with invalid DfE number found", "school_num", "invalid DfE numbers"},
    {"ERROR - Records with invalid NC Year found", "simsncyear", "invalid SIMS NC Year data"},
    {"ERROR - Records with invalid NC Year data found", "nc_year", "invalid NC Year data"},
    {"ERROR - Records with no surname found", "surname", "missing surnames"},
    {"ERROR - Records with invalid Vorn Module Pupil ID found", "surname", "invalid Vorn Module Pupil IDs"},
    {"ERROR - Records with no forename found", "forename", "missing forenames"},
    {"ERROR - Records with invalid unique pupil number found", "upn", "invalid UPNs"},
    {"ERROR - Records with invalid former unique pupil number found", "fupn", "invalid former UPNs"},
    {"ERROR - Records with invalid gender data found", "sex", "invalid sex data"},
    {"ERROR - Records with invalid date of birth found", "dob", "invalid DoBs"},
    {"ERROR - Records with invalid assessment date found", "assessed", "missing assessment dates"},
    {"ERROR - Records with invalid degree of learning difficulty found", "learndiff",
     "invalid TARLO degree of learning difficulty"},
    {"ERROR - Records with invalid other categories of need found", "otherneeds", "invalid TARLO needs"},
    {"ERROR - Records with invalid School Census areas of need found", "plascneeds", "invalid School Census needs"},
    {"ERROR - Records with invalid first language found", "firstlang", "invalid first language data"},
    {"ERROR - Records with invalid SEN status found", "senstatus", "invalid SEN status"},
    {"ERROR - Records with invalid ethnicity found", "ethnicity", "invalid ethnicity data"},
};

// `preInterim` changes only the CSV description. An unrecognised kind gets the general TARLO
// texts, with one caption for both the blocking and the warning case.
ErrorListTexts pupilSourceTexts(std::string_view kind, bool preInterim) {
    if (kind == "SimsData")
        return {"SIMS pupil data", "Import/refresh of pupil data from SIMS aborted",
                "Import/refresh of pupil data from SIMS warning"};
    if (kind == "XmlData")
        return {"Common Transfer File pupil data", "Import/refresh of pupil data from Common Transfer File aborted",
                "Import/refresh of pupil data from Common Transfer File warning"};
    if (kind == "CSVData" || kind == "CSVDataLaModule")
        return {preInterim ? "CSV pupil data" : "CSV file pupil data",
                "Import/refresh of pupil data from CSV file aborted",
                "Import/refresh of pupil data from CSV file warning"};
    return {"TARLO data", "Invalid TARLO data found", "Invalid TARLO data found"};
}

}  // namespace

// Compares exact mode names and falls back to the general texts for any other. `sourceKind` counts
// only for PreInterimData and `pivatsVariant` only for ImportPivats, where "PIVATS 4" gives the
// caption "Import of PIVATS 4 data aborted".
ErrorListTexts errorListTexts(std::string_view mode, std::string_view sourceKind, std::string_view pivatsVariant) {
    const std::string variant(pivatsVariant);
    // For modes with a single caption: it fills both caption fields, so FormShow shows the same
    // wording whether or not the list blocks.
    auto same = [](std::string description, std::string caption) {
        return ErrorListTexts{std::move(description), caption, caption};
    };
    // Here the mode name is itself the source kind; PreInterimData needs the separate argument.
    if (mode == "SimsData" || mode == "XmlData" || mode == "CSVData" || mode == "CSVDataLaModule")
        return pupilSourceTexts(mode, false);
    if (mode == "PreInterimData") return pupilSourceTexts(sourceKind, true);
    if (mode == "LeaImport")
        return {"School data return", "School data return import aborted", "School data return import warning"};
    if (mode == "ExportLea") return {"TARLO LA export", "TARLO data export aborted", "TARLO data export warning"};
    if (mode == "ExportAM7")
        return {"TARLOAM7 XML export", "Export of data to AM7 XML file aborted",
                "Export of data to AM7 XML file warning"};
    if (mode == "ExportEoksAM7")
        return {"TARLO EoKS AM7 XML export", "Export of EoKS data to AM7 XML file aborted",
                "Export of EoKS data to AM7 XML file warning"};
    if (mode == "ExportEoksCtf")
        return {"TARLO EoKS CTF export", "Export of EoKS data to CTF aborted", "Export of EoKS data to CTF warning"};
    if (mode == "ExportHq") return {"TARLO data export", "TARLO data export aborted", "TARLO data export warning"};
    if (mode == "ExportFull") return same("Full historic export", "TARLO data export warning");
    if (mode == "ExportAnon")
        return {"Anonymised data export", "TARLO data export aborted", "TARLO data export warning"};
    if (mode == "TransferPupilExport")
        return {"TARLO pupil transfer export", "TARLO pupil transfer export aborted",
                "TARLO pupil transfer export warning"};
    if (mode == "ImportPivats") return same(variant + " data ", "Import of " + variant + " data aborted");
    if (mode == "ImportBSquared") return same("B Squared", "Import of B Squared data aborted");
    if (mode == "ImportBareOnline") return same("BareOnline", "Import of BAREonline data aborted");
    if (mode == "ImportCTF") return same("CTF assessment data", "Import of assessment data from CTF aborted");
    return same("TARLO data", "Invalid TARLO data found");
}

// Both layouts keep 200 from the list's top to the buttons and 76 from there to the bottom. The
// non-blocking one sits 32 lower (80 to 112, 280 to 312, 356 to 388) to make room for the third
// paragraph, so these numbers have to change together.
ErrorListLayout errorListLayout(bool blocking) {
    ErrorListLayout l;
    if (blocking) {
        l.introText1 = "The requested action cannot be completed because one or more errors were found during "
                       "validation.";
        l.introText2 = "Please print or view each error report and read the information presented carefully, then "
                       "take the appropriate action to resolve the cause of the error before attempting the "
                       "requested action again.";
        l.introText3Visible = false;
        l.listTop = 80;
        l.buttonsTop = 280;
        l.clientHeight = 356;
        // The OK and Cancel flags keep their false defaults, leaving Close as the one button;
        // bbCloseClick answers Cancel, which showModal reports as false.
        l.closeVisible = true;
        l.closeLeft = 100;
        return l;
    }
    l.introText1 = "Information messages were generated during validation, but these will not prevent the requested "
                   "action from being completed.";
    l.introText2 = "We suggest you print or view each information report and read the information presented "
                   "carefully to determine whether you wish to continue with the requested action.";
    l.introText3 = "To continue with the requested action, click the 'Continue' button; to cancel the requested "
                   "action, click the 'Cancel' button.";
    l.introText3Visible = true;
    l.listTop = 112;
    l.buttonsTop = 312;
    l.clientHeight = 388;
    l.okVisible = true;
    l.cancelVisible = true;
    return l;
}

// The pointers are not owned and belong to one validation or import, so they are dropped before
// the long-lived list is used again. With `importRun` null, the PIVATS variant is empty and the
// PIVATS line is no longer recognised.
void ErrorList::clear() {
    lines.clear();
    duplicateUpnKind.clear();
    validatedDataSet = nullptr;
    importRun = nullptr;
    selected_ = -1;
}

// Reads the mode, source kind, blocking flag, lines and import run, so the caller sets them
// beforehand; later changes to them do not reach the caption or layout until it runs again.
void ErrorList::FormShow() {
    const ErrorListTexts texts =
        errorListTexts(ErrorListMode, ErrorListSourceKind, importRun ? importRun->source.PivatsVariantName : "");
    description_ = texts.description;
    caption_ = ErrorListBlocking ? texts.blockingCaption : texts.warningCaption;
    layout_ = errorListLayout(ErrorListBlocking);
    // -1 stands for no selection, which btViewSelectedClick answers with a message.
    selected_ = lines.empty() ? -1 : 0;
}

bool ErrorList::showModal() {
    FormShow();
    // With no view nobody can agree to continue, so the result is the same as a cancel.
    if (!view_) return false;
    return view_->showErrorList(*this) == ui::Button::Ok;
}

void ErrorList::btViewSelectedClick() {
    // setSelectedIndex stores any number unchecked, so both ends of the range are tested here.
    if (selected_ < 0 || selected_ >= static_cast<int>(lines.size())) {
        ui_.inform(ui::MessageKind::Warning, "No report selected - click in list box to select");
        return;
    }
    ShowErrorCategoryReport("Preview", selected_);
}

void ErrorList::btPrintAllClick() {
    // Prints in list order; a line that matches no report is passed over without stopping the
    // rest.
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) ShowErrorCategoryReport("Print", i);
}

// Tries the year prefixes, then the duplicate UPN line, the import score lines and the category
// table, and stops at the first match. A missing reports object or an index out of range does
// nothing.
void ErrorList::ShowErrorCategoryReport(std::string_view action, int index) {
    if (!reports_ || index < 0 || index >= static_cast<int>(lines.size())) return;
    const std::string &line = lines[static_cast<std::size_t>(index)];

    for (const YearLinePrefix &p : kYearLines) {
        // The size test demands at least one character after the prefix, so a line without a year
        // is not taken for a year line.
        if (line.size() <= p.prefix.size() || line.compare(0, p.prefix.size(), p.prefix) != 0) continue;
        YearLineReport r;
        r.reportName = p.reportName;
        // Takes the four characters after the prefix: "ERROR - Records found with invalid
        // assessment results for 2024" gives "2024" and, with the description "SIMS pupil data",
        // the title "SIMS pupil data error - invalid results 2024".
        r.year = line.substr(p.prefix.size(), 4);
        r.mode = ErrorListMode;
        r.returnTables = ErrorListMode == "LeaImport";
        r.yearTable = core::YearTableComponentNameText(years_.EffectiveYear, r.year);
        r.title = description_ + " " + std::string(p.severity) + " - " + std::string(p.detail) + r.year;
        r.group = reportGroup;
        reports_->yearLineReport(r, action, line);
        return;
    }

    if (line == kDuplicateUpnLine) {
        // The values are given by position, so their order must follow the fields of
        // DuplicateUpnRequest; several neighbours are strings, and a swap would still compile. An
        // empty `duplicateUpnKind` counts as kDuplicateUpn.
        DuplicateUpnRequest r{ErrorListMode,
                              ErrorListSourceKind,
                              ErrorListDirection,
                              description_ + " error",
                              duplicateUpnKind.empty() ? std::string(kDuplicateUpn) : duplicateUpnKind,
                              validatedDataSet,
                              importRun ? importRun->source.PivatsVariantName : ""};
        reports_->duplicateUpnReport(r, action, line);
        return;
    }

    const ImportScoreReport *score = nullptr;
    static const ImportScoreReport kBSquared{"TfmBSquaredReport", "taInterimBSquared"};
    static const ImportScoreReport kPivats{"TfmPivatsReport", "taInterimPivats"};
    static const ImportScoreReport kBareOnline{"TfmBareOnlineReport", "taInterimBareOnline"};
    // The PIVATS line has no fixed wording and comes from the running import. Its empty check
    // keeps an import without such a line from matching an empty list entry.
    if (line == "ERROR - Records with invalid B Squared scores found")
        score = &kBSquared;
    else if (importRun && !importRun->source.PivatsErrorLine.empty() && line == importRun->source.PivatsErrorLine)
        score = &kPivats;
    else if (line == "ERROR - Records with invalid BAREonline scores found")
        score = &kBareOnline;
    if (score) {
        // The report covers the whole staging table, whatever query the import left on it.
        core::TableComponent &staging = imports_.component(score->stagingTable);
        // The filter is not put back afterwards, so later users of this staging table see all its
        // rows.
        if (staging.isOpen() && !staging.filter().empty()) staging.clearFilter();
        // Works on a copy because the three descriptions are shared constants and the variant
        // belongs to the current import.
        ImportScoreReport report = *score;
        if (importRun) report.variant = importRun->source.PivatsVariantName;
        reports_->importScoreReport(report, action, line);
        return;
    }

    for (const CategoryLine &c : kCategoryLines) {
        if (line != c.line) continue;
        CategoryErrorReport r;
        r.categoryKey = c.key;
        r.detail = c.detail;
        r.mode = ErrorListMode;
        r.sourceKind = ErrorListSourceKind;
        r.direction = ErrorListDirection;
        r.title = description_ + " error";
        // For the description "TARLO data", the missing forename line gives the title "TARLO data
        // error" and the report title "TARLO data error - missing forenames".
        r.reportTitle = r.title + " - " + r.detail;
        r.dataSet = validatedDataSet;
        // Only the filter text of the group request is passed on here, while a year line receives
        // the whole request.
        r.filterText = reportGroup.filterText;
        reports_->categoryErrorReport(r, action, line);
        return;
    }
}

}  // namespace tarlo::validation
