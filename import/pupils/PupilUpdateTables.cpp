#include "import/pupils/PupilUpdateTables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/AppContext.h"
#include "core/modules/TableComponent.h"
#include "core/pupildata/YearTables.h"

namespace tarlo::imports::pupils {

PupilUpdateTables::PupilUpdateTables(core::AppContext &ctx, const PupilUpdateTableSet &set) : ctx_(ctx) {
    core::TdmPupilData &pd = ctx.dmPupilData;
    std::vector<core::TableComponent *> live = {&pd.taMinus0Edit, &pd.taPupils};
    if (set.pupilCounter) live.push_back(&pd.taPupilCounter);
    for (core::TableComponent *t : live) {
        if (t->isOpen()) t->close();
        t->setExclusive(true);
        t->open();
        exclusive_.push_back(t);
    }
    core::CloseYearTables(ctx);
    core::SetYearTablesExclusive(ctx, true);
    const int yearSlots = std::min(core::yearTableCount(ctx), 16);
    for (int n = 1; n <= yearSlots; ++n) {
        core::TableComponent &t = pd.taMinus(n);
        std::error_code ec;
        if (!std::filesystem::exists(t.filePath(), ec)) break;
        t.open();
        earlier = n;
    }
    if (set.gcse) pd.taGcse.open();
    if (set.rollForwardHistory) {
        core::TableComponent &h = ctx.dmAudit.taHistoryMinus(1);
        if (!h.isOpen()) h.open();
        h.setOrder("PUPSUBDATM");
        history = &h;
    }
}

PupilUpdateTables::~PupilUpdateTables() {
    try {
        core::CloseYearTables(ctx_);
        core::SetYearTablesExclusive(ctx_, false);
        for (core::TableComponent *t : exclusive_) {
            t->close();
            t->setExclusive(false);
        }
        if (history) history->close();
    } catch (...) {}
}

}  // namespace tarlo::imports::pupils
