/*
 * Settles how often a component's writes reach the disk. The component overload tests for a
 * staging table first and only then translates the catalogue's commit level into the engine's.
 */
#include "core/modules/CatalogueSchema.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tarlo::core {

dbf::CommitLevel engineCommit(CommitLevel commit) {
    switch (commit) {
    case CommitLevel::Full: return dbf::CommitLevel::Full;
    case CommitLevel::None: return dbf::CommitLevel::None;
    // EngineDefault, like a value outside the enum, leaves the switch and gets the engine's
    // Default.
    case CommitLevel::EngineDefault: break;
    }
    return dbf::CommitLevel::Default;
}

bool isStagingTable(const TableDecl &table) {
    static constexpr std::string_view kStaging[] = {
        "taInterim",       "taInterimCSV",      "taInterimCSVLaModule", "taInterimCTF",
        "taInterimPivats", "taInterimBSquared", "taInterimBareOnline",  "taInterimAM7Values"};
    // The module must match too: a table with one of these component names elsewhere keeps its
    // declared level.
    return table.module == DataModuleId::Import &&
           std::find(std::begin(kStaging), std::end(kStaging), table.component) != std::end(kStaging);
}

dbf::CommitLevel engineCommit(const ComponentDecl &component) {
    if (isStagingTable(*component.table)) return dbf::CommitLevel::AtClose;
    return engineCommit(component.commit);
}

}  // namespace tarlo::core
