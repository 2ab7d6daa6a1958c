/*
 * Opens the tables the reports read, sets an index order on those read by key, and closes them
 * again. open works through the shared data modules from the earlier years to the lookup and
 * comparison tables, taking ToPrint exclusively on the way. A false result or an exception leaves
 * the tables reached so far open, so closeAll has to follow open on every path.
 */
#include "reports/dispatch/ContextReportTables.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/dbf/DbfError.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"

namespace tarlo::reports {

namespace {

// A table that is already open is still reordered and rewound, so a report starts at the first
// record whatever used the table before.
void openOrdered(core::TableComponent &table, std::string_view tag) {
    if (!table.isOpen()) table.open();
    table.setOrder(tag);
    table.first();
}

}  // namespace

ReportTableParts reportTableParts(core::AppContext &ctx) { return {core::dataModuleSet(ctx), ctx.targets}; }

bool ContextReportTables::open() {
    const core::DataModuleSet &m = parts_.modules;
    const core::YearGlobals &years = m.years;
    const core::TargetFlags &targets = parts_.targets;
    // A year before the first year of the tree's data has no table: it stays closed.
    for (int slot = 1; slot <= std::min(years.YearsSince2000, 16); ++slot) {
        // With YearsSince2000 at 5 this tries slots 1 to 5; at 20 it stops at 16.
        core::TableComponent &year = m.dmPupilData.taMinus(slot);
        if (year.isOpen()) continue;
        try {
            year.open();
        } catch (const dbf::DbfError &e) {
            // Only a missing table is passed over; any other engine error ends the opening.
            if (e.code() != dbf::ErrorCode::NotFound) throw;
        }
    }
    if (!m.dmPupilData.taGcse.isOpen()) m.dmPupilData.taGcse.open();
    core::SetYearTablesIndexUpTo({m.dmPupilData, years, m.audit}, "PUPIL_ID", years.HistoryYearCount);
    openOrdered(m.dmPupilData.taMinus0, "SCHNAMEPUP");
    openOrdered(m.dmPupilData.taPupils, "PUPIL_ID");
    openOrdered(m.dmPupilData.taPupilsLookupLists, "PUPIL_ID");
    if ((targets.CurrentTargetsOn && !targets.AutoTargets1Stamp.empty()) ||
        (targets.YearAheadTargetsOn && !targets.AutoTargets2Stamp.empty()))
        openOrdered(m.dmAudit.taHistoryMinus(0), "PUPSUBDATM");

    core::TableComponent &toPrint = m.dmTemporary.taToPrint;
    // Asked for before the open, so that another holder shows up there as Locked.
    toPrint.setExclusive(true);
    try {
        if (!toPrint.isOpen()) toPrint.open();
    } catch (const dbf::DbfError &e) {
        if (e.code() != dbf::ErrorCode::Locked) throw;
        ui_.inform(ui::MessageKind::Error, kToPrintInUseMessage);
        return false;
    }
    toPrint.first();

    openOrdered(m.dmLookup.taSchools, "SCHOOL_NUM");
    openOrdered(m.dmComparative.taPercentiles, "NEEDSUBJYR");
    openOrdered(m.dmComparative.taPercentilesFitted, "NEEDSUBJYR");
    openOrdered(m.dmComparative.taAverages, "NEED_YEAR");
    openOrdered(m.dmLookup.taPgQuartiles, "KSSUBJRES");
    return true;
}

void ContextReportTables::closeAll() {
    core::CloseAllDataModules(parts_.modules);
    // open sets this even when it then fails, so it is cleared here for later opens.
    parts_.modules.dmTemporary.taToPrint.setExclusive(false);
}

}  // namespace tarlo::reports
