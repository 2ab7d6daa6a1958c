/*
 * Turns the staged scores of one academic year into level codes in that year's table. The work
 * goes in three steps: collect the record numbers of the staged rows that apply, settle once which
 * field and scale each aspect goes to, then walk the rows, find each pupil and post one edit. The
 * year table is held exclusively throughout, while the staging table is opened if need be and left
 * open.
 */
#include "import/assessment/ImportedAssessments.h"

#include <algorithm>

#include "core/LookupLists.h"
#include "core/audit/EditCapture.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/LevelTable.h"
#include "core/base/CursorReading.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TableAccess.h"
#include "core/ui/Progress.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/ImportGrid.h"
#include "import/assessment/ImportTargetFields.h"

namespace tarlo::imports::assessment {

// "T1" and "T2" are also the endings of the target field names written below, so changing them
// changes which fields an import fills.
const char *importKindCode(ImportKind kind) {
    switch (kind) {
    case ImportKind::Target1: return "T1";
    case ImportKind::Target2: return "T2";
    default: return "RES";
    }
}

namespace {

// The mapping wizards stage their rows in the CTF results import's staging table.
namespace Staged = fields::InterimCTF;

// Closes the year table and returns it to shared use on every way out.
class ExclusiveYearTable {
public:
    explicit ExclusiveYearTable(core::TableComponent &t) : t_(t) {
        if (t_.isOpen()) t_.close();
        t_.setExclusive(true);
        t_.open();
    }
    ~ExclusiveYearTable() {
        // A destructor may run while another exception is on its way, so a failing close must not
        // throw out of it; shared use is set in either case.
        try {
            t_.close();
        } catch (...) {
        }
        t_.setExclusive(false);
    }
    ExclusiveYearTable(const ExclusiveYearTable &) = delete;
    ExclusiveYearTable &operator=(const ExclusiveYearTable &) = delete;

private:
    core::TableComponent &t_;
};

}  // namespace

ImportedCounts WriteImportedAssessments(const AssessmentTables &tables, const ImportedAssessmentsWrite &w,
                                        ui::Progress &progress) {
    ImportedCounts counts;
    core::EditCapture *capture = w.capture;
    if (capture) {
        capture->ImportedResultAspects = {};
        capture->ImportedTarget1Aspects = {};
        capture->ImportedTarget2Aspects = {};
    }
    core::TableComponent &year = *w.yearTable;
    core::TableComponent &staging = *w.staging;
    ExclusiveYearTable open(year);
    year.clearFilter();
    year.setOrder("PUPIL_ID");
    if (!staging.isOpen()) staging.open();
    staging.clearFilter();
    staging.setOrder("");

    // The rows of the chosen year whose pupil was matched, chosen in code rather than by a filter
    // expression built from the year's text.
    std::vector<std::uint32_t> rows;
    // Only the staged text is trimmed, so importYear has to come without blanks around it.
    for (bool on = staging.first(); on; on = staging.next())
        if (trimmedText(staging.field(Staged::YEAR.name).asText()) == w.importYear &&
            core::integerField(staging, Staged::STATUS.name) != 99)
            rows.push_back(staging.recno());

    // Results go to the field named like the aspect, so they take no ending. READING as Target1
    // becomes READ_ + T1, "READ_T1".
    const std::string suffix = w.kind == ImportKind::Results ? "" : importKindCode(w.kind);
    struct Target {
        std::size_t index;  // in AspectResultFields
        std::string field;  // written field
        const char *scale;
    };
    std::vector<std::pair<std::string, Target>> targets;  // staged aspect -> target
    const auto &results = tables.aspectFields;
    for (const std::string &aspect : w.aspects) {
        const auto at = std::find(results.begin(), results.end(), aspect);
        // Aspects without a place in aspectFields, a staging field or a year-table field are
        // dropped here, once, so the row loop needs no such tests.
        if (at == results.end() || staging.fieldIndex(aspect) < 0) continue;
        const bool ps = aspect == "INTERACT" || aspect == "INDEPEND" || aspect == "ATTENTION";
        std::string field = aspect;
        if (w.kind != ImportKind::Results) {
            const std::string prefix = targetPrefixOf(aspect);
            if (prefix.empty()) continue;
            field = prefix + suffix;
        }
        if (year.fieldIndex(field) < 0) continue;
        targets.push_back({aspect, {static_cast<std::size_t>(at - results.begin()), field, ps ? "PS" : "NC"}});
    }

    for (std::size_t k = 0; k < rows.size(); ++k) {
        progress.SetProgressPosition(static_cast<int>((k + 1) * 100 / rows.size()));
        staging.goTo(rows[k]);
        const double pupilId = staging.field(Staged::PUPIL_ID.name).asNumber();
        // The seek relies on the PUPIL_ID order set above. A row without a positive pupil number
        // is counted as skipped too.
        if (pupilId <= 0 || !year.seek(core::pupilKey(pupilId))) {
            ++counts.skipped;
            continue;
        }
        if (w.beforeRecord) w.beforeRecord(static_cast<int>(k + 1));
        if (capture) {
            auto &flags = w.kind == ImportKind::Results   ? capture->ImportedResultAspects
                          : w.kind == ImportKind::Target1 ? capture->ImportedTarget1Aspects
                                                          : capture->ImportedTarget2Aspects;
            // Cleared for each pupil; otherwise the aspects of the pupil before would still be
            // marked during this edit.
            flags = {};
        }
        year.edit();
        core::EditGuard unfinished(year);
        for (const auto &[aspect, t] : targets) {
            const dbf::Value staged = staging.field(aspect);
            if (staged.isBlank()) continue;
            const int code = core::CodeForScore(tables.lookups.Levels, t.scale, staged.asNumber());
            // A blank score or one without a code leaves the stored value and the flag as they
            // are.
            if (code <= 0) continue;
            if (capture) {
                auto &flags = w.kind == ImportKind::Results   ? capture->ImportedResultAspects
                              : w.kind == ImportKind::Target1 ? capture->ImportedTarget1Aspects
                                                              : capture->ImportedTarget2Aspects;
                flags[t.index] = true;
            }
            year.setField(t.field, dbf::Value::number(code));
        }
        // The row is posted and counted as written even when none of its scores gave a code.
        year.post();
        ++counts.written;
    }
    // The last pupil's flags would otherwise still stand when the capture is next used.
    if (capture) {
        capture->ImportedResultAspects = {};
        capture->ImportedTarget1Aspects = {};
        capture->ImportedTarget2Aspects = {};
    }
    progress.SetProgressPosition(100);
    return counts;
}

}  // namespace tarlo::imports::assessment
