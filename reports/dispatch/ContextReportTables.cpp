#include "reports/dispatch/ContextReportTables.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/dbf/DbfError.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"

namespace tarlo::reports {

namespace {

void openOrdered(core::TableComponent &table, std::string_view tag) {
    if (!table.isOpen()) table.open();
    table.setOrder(tag);
    table.first();
}

}  // namespace

bool ContextReportTables::open() {
    // A year before the first year of the tree's data has no table: it stays closed.
    for (int slot = 1; slot <= std::min(ctx_.years.YearsSince2000, 16); ++slot) {
        core::TableComponent &year = ctx_.dmPupilData.taMinus(slot);
        if (year.isOpen()) continue;
        try {
            year.open();
        } catch (const dbf::DbfError &e) {
            if (e.code() != dbf::ErrorCode::NotFound) throw;
        }
    }
    if (!ctx_.dmPupilData.taGcse.isOpen()) ctx_.dmPupilData.taGcse.open();
    core::SetYearTablesIndexUpTo(core::yearTableSet(ctx_), "PUPIL_ID", ctx_.years.HistoryYearCount);
    openOrdered(ctx_.dmPupilData.taMinus0, "SCHNAMEPUP");
    openOrdered(ctx_.dmPupilData.taPupils, "PUPIL_ID");
    openOrdered(ctx_.dmPupilData.taPupilsLookupLists, "PUPIL_ID");
    if ((ctx_.targets.CurrentTargetsOn && !ctx_.targets.AutoTargets1Stamp.empty()) ||
        (ctx_.targets.YearAheadTargetsOn && !ctx_.targets.AutoTargets2Stamp.empty()))
        openOrdered(ctx_.dmAudit.taHistoryMinus(0), "PUPSUBDATM");

    core::TableComponent &toPrint = ctx_.dmTemporary.taToPrint;
    toPrint.setExclusive(true);
    try {
        if (!toPrint.isOpen()) toPrint.open();
    } catch (const dbf::DbfError &e) {
        if (e.code() != dbf::ErrorCode::Locked) throw;
        ui_.inform(ui::MessageKind::Error, kToPrintInUseMessage);
        return false;
    }
    toPrint.first();

    openOrdered(ctx_.dmLookup.taSchools, "SCHOOL_NUM");
    openOrdered(ctx_.dmComparative.taPercentiles, "NEEDSUBJYR");
    openOrdered(ctx_.dmComparative.taPercentilesFitted, "NEEDSUBJYR");
    openOrdered(ctx_.dmComparative.taAverages, "NEED_YEAR");
    openOrdered(ctx_.dmLookup.taPgQuartiles, "KSSUBJRES");
    return true;
}

void ContextReportTables::closeAll() {
    core::CloseAllDataModules(core::dataModuleSet(ctx_));
    ctx_.dmTemporary.taToPrint.setExclusive(false);
}

}  // namespace tarlo::reports
