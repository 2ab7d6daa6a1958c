#pragma once
// The state of one import run: which academic years it writes and what the import log says of
// each. The import owns it for as long as it runs, so no selection outlives the import that made
// it; the checks and year-table routines that depend on the selection are given the run.

#include "core/GlobalVariables.h"

namespace tarlo::core {

// Index 0 is the effective year, n the year n years earlier.
struct ImportRun {
    PerSlot<bool> YearsSelectedForImport{};
    bool AnyYearSelectedForImport = false;
    PerSlot<bool> YearsImportedSameFile{};
    PerSlot<bool> YearsImportedOlderFile{};
    PerSlot<bool> YearsImportedSameStamp{};
};

}  // namespace tarlo::core
