#pragma once
// The index check at start: a quick look, from each index's own header, for a table and its
// index out of step (an interrupted write that left a tag with fewer or more entries than the
// table has records), so that the start can rebuild that index before anyone reads through it.

#include <string>
#include <vector>

#include "core/tables/TableUtilities.h"

namespace tarlo::core {

struct IndexOutOfStep {
    std::string table;  // the table's path
    std::string index;  // its structural index's path
    std::string what;   // in the user's words: "the tag UPN holds 0 entries for 2,612 records"
};

// The tables of these areas (never the school data returns, the staging or the working tables)
// whose structural index does not match them. Reads the table's header and the index's
// directory only; a table that cannot be opened is left to the program's own messages.
std::vector<IndexOutOfStep> findIndexesOutOfStep(const DataFolders &folders, const std::string &tablePassword,
                                                 TDataAreas areas = daPupilData | daAudit | daComparative |
                                                                    daLookup | daSettings);

}  // namespace tarlo::core
