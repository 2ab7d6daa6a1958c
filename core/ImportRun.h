#pragma once
// The state of one import run: which academic years it writes, what the import log says of each
// and what it tells of its file. The import owns it for as long as it runs, so no selection or
// text outlives the import that made it; the checks, the error list and the year-table routines
// that depend on them are given the run.

#include <string>
#include <vector>

#include "core/GlobalVariables.h"

namespace tarlo::core {

// What the running import tells the validation, the error list and their reports about its file.
struct ImportSourceTexts {
    // Set by the pupil import before it validates its staging table: "SIMS .net", "your school MIS"
    // or "your CSV file".
    std::string PupilImportSourceText;
    // Set by the PIVATS import from the layout of its file: "PIVATS 4" or "PIVATS 5", the line its
    // score check adds ("ERROR - Records with invalid PIVATS 4 scores found" or "ERROR - Records
    // with invalid PIVATS 5 outcomes found"), and the score fields of that layout.
    std::string PivatsVariantName;
    std::string PivatsErrorLine;
    std::vector<std::string> PivatsScoreFields;
};

struct ImportRun {
    // Index 0 is the effective year, n the year n years earlier.
    PerSlot<bool> YearsSelectedForImport{};
    bool AnyYearSelectedForImport = false;
    PerSlot<bool> YearsImportedSameFile{};
    PerSlot<bool> YearsImportedOlderFile{};
    PerSlot<bool> YearsImportedSameStamp{};
    ImportSourceTexts source;
};

}  // namespace tarlo::core
