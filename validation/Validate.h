#pragma once
// Validation of pupil data by mode: the checks that the mode's row of ImportValidationMatrix.dbf
// switches on, run over a data set (a staging table, an import's records in memory, or the
// current-year table) and, for the historic years, the year tables. What fails goes to the error
// list as one line per category; an ERROR line blocks the requested action, INFO lines only warn.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "validation/ErrorList.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::core {
class TableComponent;
class TdmLookup;
class TdmPupilData;
class TdmSchoolDataReturns;
struct AspectVocabulary;
struct ImportRun;
struct InstallationFlags;
struct LookupLists;
struct TargetFlags;
struct YearGlobals;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::validation {

// Every validation mode: one row each in the matrix ("ExportFullVorn" is "ExportFull" on a Vorn
// module).
inline constexpr std::array<std::string_view, 19> kValidationModes = {
    "Report",        "PreInterimData",      "InterimData",       "ExportLea",      "ExportAM7",
    "ExportEoksAM7", "ExportEoksCtf",       "ExportFull",        "ExportFullVorn", "ExportAnon",
    "ExportHq",      "TransferPupilExport", "ImportPivats",      "ImportBSquared", "ImportBareOnline",
    "ImportCTF",     "LeaImport",           "ImportCSVLaModule", "ImportVorn"};

// The matrix's switches, in the order its fields come.
inline constexpr std::array<std::string_view, 37> kValidationSwitches = {
    "INV_PUPLID", "INV_SCHNUM", "INV_ASSSCH", "INV_SNM",    "INV_FNM",   "INV_UPN",  "DUP_UPN", "INV_FUPN",
    "INV_MISNC",  "INV_YRGRP",  "INV_SEX",    "INV_DOB",    "INV_PLASC", "INV_LANG", "INV_SEN", "INV_ETHNIC",
    "INV_ASSDAT", "INV_LNDIFF", "INV_OTHND",  "INV_SCORE",  "INC_SCORE", "INV_T1",   "INC_T1",  "INV_T2",
    "INC_T2",     "INV_HSCORE", "INC_HSCORE", "INV_HT1",    "INC_HT1",   "INV_HT2",  "INC_HT2", "INV_PIVDAT",
    "INV_PIVSCR", "INV_BSQDAT", "INV_BSQSCR", "INV_BOLDAT", "INV_BOLSCR"};

// One mode's row of the matrix.
struct ValidationSwitches {
    std::map<std::string, bool, std::less<>> on;
    bool operator()(std::string_view name) const {
        const auto it = on.find(name);
        return it != on.end() && it->second;
    }
};
// The row of `mode` found by a typed seek on ROUTINE in the open matrix table; nothing when the
// mode has no row.
std::optional<ValidationSwitches> readValidationSwitches(core::TableComponent &matrix, std::string_view mode);

// What a mode shows while it runs and tells the error list.
struct ValidationModeTexts {
    std::string progressCaption;
    std::string progressStatus;
    std::string direction;   // "import", "export" or empty
    std::string sourceKind;  // "SimsData", "CSVData", ... or empty
};
ValidationModeTexts validationModeTexts(std::string_view mode, std::string_view dataSetName,
                                        std::string_view pupilImportSourceText, std::string_view pivatsVariant);

inline constexpr std::string_view kNoMatrixRowMessage =
    "Validation of your data was not possible; please run the menu option 'File | Reindex TARLO database files' "
    "and then try again.";

// What the validation reads besides the data set: the mode's matrix row and the schools, the
// year tables of the historic checks, the installation, the years and the lists the checks use.
struct ValidationParts {
    core::TdmLookup &lookupTables;
    core::TdmPupilData &pupilData;
    core::TdmSchoolDataReturns &returns;
    const core::InstallationFlags &installation;
    const core::YearGlobals &years;
    const core::LookupLists &lookups;
    const core::AspectVocabulary &aspects;
    const core::TargetFlags &targets;
    // Makes the pupil year tables follow the current-year table again (true) or read whole
    // (false): the historic checks read them whole.
    std::function<void(bool follow)> linkYearTables;
};

// What the validation uses besides the data set.
struct ValidationServices {
    ValidationParts parts;
    ui::UserInterface &ui;
    ErrorList &errorList;
    // The running import's choice of years; null outside an import (every year is validated).
    const core::ImportRun *importRun = nullptr;
};

// True to go on with the requested action, false to abandon it (the user has been told why).
// `reportName` is the report a "Report" caller prepares; "BasicRep" skips the current year's
// result and target checks. `reportGroup` holds that report's pupils and grouping, which the
// error reports follow; in the other modes they are headed "for validation of all pupils".
bool ValidatePupilData(ValidationServices &services, ValidationDataSet &dataSet, std::string_view mode,
                       std::string_view reportName = {}, const reports::GroupReportRequest &reportGroup = {});

}  // namespace tarlo::validation
