#pragma once
// The tables a pupil import's record update writes, held for the update's length.

#include <vector>

#include "core/pupildata/YearTables.h"

namespace tarlo::core {
class TableComponent;
class TdmAudit;
}  // namespace tarlo::core

namespace tarlo::imports::pupils {

// What an update writes besides the current year's table, Pupils.dbf and the earlier years.
struct PupilUpdateTableSet {
    bool pupilCounter = false;        // new pupils are numbered from PupilCounter.dbf
    bool gcse = false;                // a new pupil on roll gets a Gcse.dbf row
    bool rollForwardHistory = false;  // last year's history, read for the roll forward's carry-over
};

// Opens the current year's table, Pupils.dbf (and the counter) exclusively, then the earlier years
// the installation holds (up to 16, stopping at the first missing file) exclusively, then Gcse.dbf
// and last year's history where the set asks for them; closes them all, shared again, on leaving.
class PupilUpdateTables {
public:
    // `dmAudit` holds last year's history.
    PupilUpdateTables(core::YearTableSet yearTables, core::TdmAudit &dmAudit, const PupilUpdateTableSet &set);
    ~PupilUpdateTables();
    PupilUpdateTables(const PupilUpdateTables &) = delete;
    PupilUpdateTables &operator=(const PupilUpdateTables &) = delete;

    int earlier = 0;                          // earlier year tables open: slots 1..earlier
    core::TableComponent *history = nullptr;  // last year's history (roll forward only)

private:
    core::YearTableSet yearTables_;
    std::vector<core::TableComponent *> exclusive_;
};

}  // namespace tarlo::imports::pupils
