#include "import/pupils/PendingRow.h"

#include <algorithm>

#include "core/dbf/DbfError.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"

namespace tarlo::imports::pupils {

bool PendingRow::changes(const core::TableComponent &table) const {
    const dbf::store::Record &current = table.record();
    const dbf::store::Schema &schema = table.schema();
    std::vector<std::uint8_t> written(current.data(), current.data() + current.size());
    for (const auto &[name, value] : values_) {
        const int index = schema.indexOf(name);
        if (index < 0) return true;
        try {
            schema.encode(written.data(), index, value);
        } catch (const dbf::DbfError &) {
            return true;
        }
    }
    return !std::equal(written.begin(), written.end(), current.data());
}

void PendingRow::post(core::TableComponent &table, bool found) const {
    if (found && !changes(table)) return;
    if (found)
        table.edit();
    else
        table.append();
    core::EditGuard unfinished(table);
    {
        core::CursorRecord row(table);
        for (const auto &[name, value] : values_) row.setByName(name, value);
    }
    table.post();
}

}  // namespace tarlo::imports::pupils
