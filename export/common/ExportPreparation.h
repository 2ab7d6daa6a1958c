#pragma once
// The repairs every export makes to the live pupil tables before it reads them (the LA and
// Vorn exports, the anonymised return, the results files and the Excel export share them):
//
// - Handling data (DATA) is assessed only at National Curriculum levels: a code above 0 and
//   below the first NC-only level is a P level entered by mistake and becomes 0. Each change is
//   posted under AUD_SystemChange, so the audit trail keeps the old value.
// - In the release year, ON_ROLL of each current-year record is made to say whether the pupil is
//   on roll today: no leaving date in Pupils.dbf, or one that lies after today. A leaving date
//   in the future is kept: the pupil is still on roll until then.
//
// The year tables to repair must be open (exclusively, by the caller); a slot whose table is
// closed is left alone. Data-engine errors go on to the caller.

#include "core/dbf/Value.h"

namespace tarlo::core {
class TdmPupilData;
struct AuditGlobals;
struct LookupLists;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::exports {

// What the repairs read and write.
struct PreparationParts {
    core::TdmPupilData &pupilData;
    core::AuditGlobals &audit;         // the method the repairs post under
    const core::LookupLists &lookups;  // the NC-only levels
    const core::YearGlobals &years;    // the release year
};

struct PreparationCounts {
    int dataRepairs = 0;  // DATA results set to 0
    int rollChanges = 0;  // current-year records whose ON_ROLL changed
};

// The first NC-only level code; 0 when the scheme has none.
int firstNcOnlyLevel(const core::LookupLists &lookups);

// DATA in the open year tables of slots 0..lastSlot. Returns how many were set to 0.
int RepairHandlingData(const PreparationParts &parts, int lastSlot);
// ON_ROLL of taMinus0 (which must be open) from the pupils' leaving dates; only in the release
// year. Pupils.dbf is opened when closed. Returns how many records changed.
int RepairOnRoll(const PreparationParts &parts, dbf::Date today);
// Both.
PreparationCounts PrepareExportData(const PreparationParts &parts, int lastSlot, dbf::Date today);

}  // namespace tarlo::exports
