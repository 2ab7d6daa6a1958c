/*
 * Fills P6Data.dbf with the rows of a group progress graph and keeps the tables it reads open
 * until the graph is finished with. PrepareGroupProgressGraph first calls openGraphTables, then
 * has LevelGraphs load the working table from the current year table, and hands back one closure
 * that undoes both steps. The current year table is shared with the caller, so its record is put
 * back after the load.
 */
#include "graphs/page/GroupProgressGraph.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmComparative.h"
#include "core/modules/TdmPupilData.h"
#include "graphs/kinds/GraphOptions.h"
#include "graphs/kinds/PGraphUtils.h"

namespace tarlo::graphs {

// The closure returned closes just the tables opened here, so one that was open beforehand stays
// open for whoever opened it.
std::function<void()> openGraphTables(const PupilChartParts &parts) {
    std::vector<core::TableComponent *> opened;
    auto open = [&opened](core::TableComponent &t, const char *order) {
        if (t.isOpen()) return;
        try {
            // The order is set before the open, and a DbfError from either leaves the table out of
            // `opened` and lets the remaining tables be tried.
            if (order) t.setIndexName(order);
            t.open();
            opened.push_back(&t);
        } catch (const dbf::DbfError &) {
        }
    };
    core::TdmComparative &comparative = parts.comparative;
    // Slots start at 1 because the current year table is not opened here.
    for (int slot = 1; slot <= std::min(parts.years.HistoryYearCount, core::kSlotCount - 1); ++slot)
        open(parts.pupilData.taMinus(slot), "PUPIL_ID");
    open(comparative.taAverages, "NEED_YEAR");
    open(comparative.taPercentilesFitted, "NEEDSUBJYR");
    // `open` returns early for a table that was open already, so its order has to be set here as
    // well.
    if (comparative.taAverages.isOpen()) comparative.taAverages.setIndexName("NEED_YEAR");
    if (comparative.taPercentilesFitted.isOpen()) comparative.taPercentilesFitted.setIndexName("NEEDSUBJYR");
    return [opened] {
        for (core::TableComponent *t : opened)
            if (t->isOpen()) t->close();
    };
}

reports::Prepared PrepareGroupProgressGraph(const GroupProgressGraphParts &parts, ui::UserInterface &ui,
                                            const ProgressGraphOptions &options, const GraphSettings &settings,
                                            const reports::GraphReportRequest &request) {
    std::function<void()> closeTables = openGraphTables(parts.charts);
    core::TableComponent &p6 = parts.p6Data;
    core::TableComponent &current = parts.charts.pupilData.taMinus0;
    const std::uint32_t kept = current.recno();
    const LevelGraphs graphs(
        levelGraphSources(parts.charts, [basis = request.group.basisNeed] { return basis; }), options, settings);
    P6Grouping grouping;
    grouping.splitBySex = request.group.groupBySex;
    grouping.reportGroupField = request.group.groupField;
    grouping.premiumGroupExpression = parts.charts.lookups.PupilPremiumFilterText;
    grouping.pupilPremiumAnyFilter = parts.charts.lookups.PupilPremiumFilter;
    grouping.sexOf = [&current](const dbf::Cursor &) { return current.lookupField("SEX").asText(); };
    // LoadP6Data opens and closes P6Data.dbf through these two functions. Closing also drops the
    // exclusive flag, so the next plain open() is shared.
    WorkingTable working{p6,
                         [&p6](bool exclusive) {
                             p6.setExclusive(exclusive);
                             p6.open();
                         },
                         [&p6] {
                             if (p6.isOpen()) p6.close();
                             p6.setExclusive(false);
                         }};
    const bool loaded = graphs.LoadP6Data(request.subject, current, working, grouping, ui);
    // Record number 0 means there was no record to go back to.
    if (kept != 0 && !current.isEmpty()) current.goTo(kept);
    auto afterwards = [&p6, closeTables] {
        if (p6.isOpen()) p6.close();
        closeTables();
    };
    if (!loaded) {
        afterwards();
        return reports::Prepared::stop();
    }
    // The load may leave the table closed, and the graph needs it open before its group order is
    // chosen.
    if (!p6.isOpen()) p6.open();
    p6.setIndexName("GROUP_KEY");
    return reports::Prepared{true, afterwards};
}

}  // namespace tarlo::graphs
