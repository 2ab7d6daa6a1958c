/*
 * Walks the cursor once, comparing each row's group and band with the previous row's and calling
 * the begin and end callbacks where they change.
 */
#include "analysis/GroupedRows.h"

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::analysis {

void walkGroupedRows(dbf::Cursor &rows, const GroupedRowsWalk &walk) {
    if (!rows.isOpen() || rows.isEmpty()) return;
    const bool banded = static_cast<bool>(walk.band);
    const std::uint32_t at = rows.recno();
    bool first = true;
    std::string group, band;
    for (rows.first(); !rows.eof(); rows.next()) {
        const std::string g = walk.group();
        const std::string b = banded ? walk.band() : std::string();
        // Without `first`, an opening group named "" would match the initial value and never
        // begin.
        if (first || g != group) {
            // The band closes even when the next group opens with the same one.
            if (!first) {
                if (banded) walk.endBand();
                walk.endGroup();
            }
            walk.beginGroup(g);
            group = g;
            if (banded) walk.beginBand(b);
        } else if (banded && b != band) {
            walk.endBand();
            walk.beginBand(b);
        }
        band = b;
        first = false;
        walk.row();
    }
    if (banded) walk.endBand();
    walk.endGroup();
    if (at != 0) rows.goTo(at);
}

}  // namespace tarlo::analysis
