#pragma once
// How the reports over CompData.dbf walk its rows: as the cursor stands, in an order that brings
// each group's rows together and, when banded, each comparison band's rows within their group.
// The walk says where a group or a band begins and ends; the report lays out what it says.

#include <functional>
#include <string>

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::analysis {

struct GroupedRowsWalk {
    // The group and the band of the current row; without `band` the rows are not banded.
    std::function<std::string()> group;
    std::function<std::string()> band;
    std::function<void(const std::string &group)> beginGroup;
    std::function<void(const std::string &band)> beginBand;
    std::function<void()> endBand;
    std::function<void()> endGroup;
    std::function<void()> row;
};

// Every row from the first, each inside its group and band: a group's first band begins with the
// group, and its last band ends before it. A closed or empty cursor has no groups. The cursor is
// back on its record afterwards.
void walkGroupedRows(dbf::Cursor &rows, const GroupedRowsWalk &walk);

}  // namespace tarlo::analysis
