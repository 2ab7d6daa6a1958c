/*
 * Holds the tables of a pupil record update for as long as the object lives. The constructor
 * closes and reopens the live and earlier year tables exclusively, and the destructor closes them
 * and makes them shared again. A table is closed before its exclusive flag changes, and tables
 * added here must keep to that order.
 */
#include "import/pupils/PupilUpdateTables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/modules/TdmAudit.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmPupilData.h"
#include "core/pupildata/YearTables.h"

namespace tarlo::imports::pupils {

PupilUpdateTables::PupilUpdateTables(core::YearTableSet yearTables, core::TdmAudit &dmAudit,
                                     const PupilUpdateTableSet &set)
    : yearTables_(yearTables) {
    core::TdmPupilData &pd = yearTables.pupilData;
    std::vector<core::TableComponent *> live = {&pd.taMinus0Edit, &pd.taPupils};
    if (set.pupilCounter) live.push_back(&pd.taPupilCounter);
    for (core::TableComponent *t : live) {
        if (t->isOpen()) t->close();
        t->setExclusive(true);
        t->open();
        exclusive_.push_back(t);
    }
    core::CloseYearTables(yearTables);
    core::SetYearTablesExclusive(yearTables, true);
    const int yearSlots = std::min(core::yearTableCount(yearTables), 16);
    for (int n = 1; n <= yearSlots; ++n) {
        core::TableComponent &t = pd.taMinus(n);
        std::error_code ec;
        // With slots 1 and 2 on disk and 3 missing, earlier ends at 2 even if slot 4 exists. A
        // failed disk check counts as missing too.
        if (!std::filesystem::exists(t.filePath(), ec)) break;
        t.open();
        earlier = n;
    }
    if (set.gcse) pd.taGcse.open();
    if (set.rollForwardHistory) {
        core::TableComponent &h = dmAudit.taHistoryMinus(1);
        if (!h.isOpen()) h.open();
        h.setOrder("PUPSUBDATM");
        history = &h;
    }
}

PupilUpdateTables::~PupilUpdateTables() {
    // An exception may not leave a destructor, so one thrown while closing ends here.
    try {
        core::CloseYearTables(yearTables_);
        core::SetYearTablesExclusive(yearTables_, false);
        for (core::TableComponent *t : exclusive_) {
            t->close();
            t->setExclusive(false);
        }
        if (history) history->close();
    } catch (...) {}
}

}  // namespace tarlo::imports::pupils
