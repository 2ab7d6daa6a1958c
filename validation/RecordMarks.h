#pragma once
// A matching marks the records it took in a logical field (TO_PRINT of Pupils.dbf and of a year
// table), and only those. It plans the marks as record numbers; the import writes them with its
// results, after its restore point, so that an import declined, refused, killed or put back leaves
// the table as it was.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::validation {

struct RecordMarks {
    std::vector<std::uint32_t> marked;  // set when the matching began, in record order
    std::vector<std::uint32_t> taken;   // taken by the matching, in record order
    bool unchanged() const { return marked == taken; }
};

// The records of an open table whose `field` is set: one pass in natural order, reading in blocks
// with no per-record events; the table's order is kept.
std::vector<std::uint32_t> markedRecords(core::TableComponent &table, std::string_view field);

// Writes `field` of an open table where its mark changes: cleared on the records marked and not
// taken, set on those taken and not marked, so that a matching that takes the records the last one
// took writes none. Both lists in record order; the table's filter is cleared, its order kept.
void writeRecordMarks(core::TableComponent &table, std::string_view field, const std::vector<std::uint32_t> &marked,
                      const std::vector<std::uint32_t> &taken);
inline void writeRecordMarks(core::TableComponent &table, std::string_view field, const RecordMarks &marks) {
    writeRecordMarks(table, field, marks.marked, marks.taken);
}

}  // namespace tarlo::validation
