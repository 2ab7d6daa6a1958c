#pragma once
// The write of the wizards' staged scores (InterimCTF) into one academic year's table: each matched
// row of that year becomes level codes in the pupil's results, current-year targets (prefix +
// "T1") or year-ahead targets (prefix + "T2"). The personal-development aspects go through the P
// scale, the others through the NC scale; a score that is no point of its scale writes nothing, so
// an import never clears a stored value. The edit capture's imported-aspect flags tell the audit
// trail which aspects came from the import (History rows under the run's audit method).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarlo::core {
class TableComponent;
struct EditCapture;
}  // namespace tarlo::core
namespace tarlo::ui {
class Progress;
}

namespace tarlo::imports::assessment {

struct AssessmentTables;

enum class ImportKind { Results = 0, Target1 = 1, Target2 = 2 };

// "RES", "T1", "T2".
const char *importKindCode(ImportKind kind);

struct ImportedCounts {
    std::uint64_t written = 0;  // year-table rows posted
    std::uint64_t skipped = 0;  // matched rows of the year whose pupil has no row in the year's table
};

struct ImportedAssessmentsWrite {
    core::TableComponent *yearTable = nullptr;
    core::TableComponent *staging = nullptr;
    std::string importYear;            // "2011": rows of other years are left alone
    ImportKind kind = ImportKind::Results;
    std::vector<std::string> aspects;  // the aspects the import may write (XLS_IMP or AM7_IMP)
    core::EditCapture *capture = nullptr;
    std::function<void(int row)> beforeRecord;  // test hook before each row is posted
};

// Opens the year table exclusively, writes, and closes it again (also when it fails). Engine
// errors (dbf::DbfError) go on to the caller, who puts the restore point back.
// The aspects' places and the levels' scales come from `tables`.
ImportedCounts WriteImportedAssessments(const AssessmentTables &tables, const ImportedAssessmentsWrite &w,
                                        ui::Progress &progress);

}  // namespace tarlo::imports::assessment
