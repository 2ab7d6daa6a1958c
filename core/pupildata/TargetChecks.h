#pragma once
// Checks for automatic targets that nobody has verified yet, run before exports and by the
// health check. A target counts as automatic when the latest History row of its field for the
// pupil was written by automatic target generation ("AUD_AutoTargets").

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {

inline constexpr int kCurrentYearTargets = 1;  // the _T1 fields and TGT1_VERFD
inline constexpr int kYearAheadTargets = 2;    // the _T2 fields and TGT2_VERFD

// The target switches and generation stamps of the start-up settings. A kind is active when
// its targets are on and automatic targets of that kind were ever generated.
struct TargetSettings {
    bool currentTargetsOn = false;
    bool yearAheadTargetsOn = false;
    std::string autoTargets1Stamp;  // ATGT1_STMP; empty when never generated
    std::string autoTargets2Stamp;  // ATGT2_STMP

    bool active(int kind) const;
};

// What the checks need beside the tables.
struct TargetCheckContext {
    TargetSettings settings;
    std::vector<std::string> aspectTargetPrefixes;  // AspectTargetPrefixes: "READ", "WRITE" ...
    int autoTargetsMethodId = -1;                   // METHOD_ID of "AUD_AutoTargets"
};

// A table component and how its data module opens it when it is closed.
struct TableComponentRef {
    dbf::Cursor &cursor;
    std::function<void(dbf::Cursor &)> open;
};

// Marks the current year-table record's targets of `kind` verified (TGT1_VERFD or TGT2_VERFD
// true) and posts it. That write belongs to the audit trail; until it is connected the check
// writes nothing and those pupils still count as unverified.
using MarkTargetsVerified = std::function<void(dbf::Cursor &yearTable, int kind)>;
// Shows an error box (OK button) with a help context.
using ShowError = std::function<void(const std::string &message, int helpContext)>;

inline constexpr std::string_view kTargetCheckFailedMessage =
    "A problem occurred checking verified targets  - process aborted.";
inline constexpr int kTargetCheckFailedHelpContext = 4415;

// Whether the pupil on the year table's current record has an automatic target of `kind`
// holding a code above 0. History must be in PUPSUBDATM order.
bool hasAutomaticTarget(const TargetCheckContext &context, const dbf::Cursor &yearTable, dbf::Cursor &history,
                        int kind);

// Before an export: pupils whose targets of `kind` are unverified and have no automatic target
// are marked verified (through `markVerified`); the result is the number of records still
// unverified (in mode "ExportLea" only those on roll and selected), 0 when the kind is not
// active, -1 after a data-engine error, which `showError` reports. Opens the two tables when
// they are closed and closes them again; the year table's filter is cleared in every case.
int CheckUnverifiedTargets(const TargetCheckContext &context, TableComponentRef yearTable, TableComponentRef history,
                           int kind, std::string_view mode, const MarkTargetsVerified &markVerified,
                           const ShowError &showError);

// The health check and the LA export: pupils of the current-year table (walked from its first
// record, as filtered) with an automatic target of an active kind, each counted once. History
// is already in PUPSUBDATM order.
int CountUnverifiedAutoTargets(const TargetCheckContext &context, dbf::Cursor &yearTable, dbf::Cursor &history);

}  // namespace tarlo::core
