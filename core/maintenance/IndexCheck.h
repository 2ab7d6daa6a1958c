#pragma once
// The index check at start: a look at each table and its index for anything out of step (an
// interrupted write that left a tag with fewer or more entries than the table has records, or
// entries out of order or keyed wrong), so that the start can mend that index before anyone
// reads through it.

#include <optional>
#include <string>
#include <vector>

#include "core/tables/TableUtilities.h"

namespace tarlo::core {

struct IndexOutOfStep {
    std::string table;  // the table's path
    std::string index;  // its structural index's path
    std::string what;   // in the user's words: "the tag UPN holds 0 entries for 2,612 records"
};

// One table: what is out of step between it and its structural index, if anything.
std::optional<IndexOutOfStep> checkTableIndex(const std::string &table, const std::string &tablePassword);

// The tables of these areas (never the school data returns, the staging or the working tables)
// whose structural index does not match them. Read-only, beside other users: the entry counts
// from the index's directory first, then one scan of the records and one walk of each tag's
// pages, with no sort and nothing written; a table that cannot be opened is left to the
// program's own messages.
std::vector<IndexOutOfStep> findIndexesOutOfStep(const DataFolders &folders, const std::string &tablePassword,
                                                 TDataAreas areas = daPupilData | daAudit | daComparative | daLookup |
                                                                    daSettings);

}  // namespace tarlo::core
