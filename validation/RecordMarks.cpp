/*
 * Lists the records whose logical field is set, and later rewrites that field only where a new
 * list differs. Both functions work in natural order and leave it to a guard to restore the
 * caller's order. The scan yields ascending record numbers, which is what the writing function
 * needs of its two lists.
 */
#include "validation/RecordMarks.h"

#include <string>

#include "core/base/CursorReading.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"

namespace tarlo::validation {

namespace {

// Puts a table's order back on every way out.
struct KeptOrder {
    core::TableComponent &table;
    std::string order;
    explicit KeptOrder(core::TableComponent &t) : table(t), order(t.order()) {}
    ~KeptOrder() {
        try {
            // A table closed in the meantime is left alone. Errors are swallowed because an
            // exception leaving a destructor would end the program.
            if (table.isOpen() && table.order() != order) table.setOrder(order);
        } catch (...) {}
    }
};

}  // namespace

std::vector<std::uint32_t> markedRecords(core::TableComponent &t, std::string_view field) {
    KeptOrder kept(t);
    std::vector<std::uint32_t> marked;
    const std::string name(field);
    t.setOrder("");
    t.setSequential(true);
    try {
        for (bool on = t.first(); on; on = t.next())
            if (core::logicalField(t, name)) marked.push_back(t.recno());
    } catch (...) {
        // Sequential reading is switched off on failure too, so the table does not stay in that
        // mode.
        t.setSequential(false);
        throw;
    }
    t.setSequential(false);
    return marked;
}

void writeRecordMarks(core::TableComponent &t, std::string_view field, const std::vector<std::uint32_t> &marked,
                      const std::vector<std::uint32_t> &taken) {
    KeptOrder kept(t);
    const std::string name(field);
    t.clearFilter();
    t.setOrder("");
    // Both lists walked at once: a record in one only changes.
    std::size_t i = 0, j = 0;
    // With marked {2, 5} and taken {5, 9}, record 2 is cleared, 5 is skipped and 9 is set. An
    // unsorted list would break the pairing.
    while (i < marked.size() || j < taken.size()) {
        const bool clears = j == taken.size() || (i < marked.size() && marked[i] < taken[j]);
        const bool marks = !clears && (i == marked.size() || taken[j] < marked[i]);
        if (!clears && !marks) {
            ++i;
            ++j;
            continue;
        }
        t.goTo(clears ? marked[i++] : taken[j++]);
        t.edit();
        core::EditGuard unfinished(t);
        t.setField(name, dbf::Value::logical(marks));
        t.post();
    }
}

}  // namespace tarlo::validation
