#include "import/pupils/PendingRow.h"

#include <algorithm>
#include <cstdint>

#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableAccess.h"

namespace tarlo::imports::pupils {

namespace {

// Fields a row of the pupil tables is given at most; more only grow the list.
constexpr std::size_t kUsualFields = 32;

}  // namespace

std::vector<std::vector<PendingRow::Entry>> &PendingRow::spareLists() {
    thread_local std::vector<std::vector<Entry>> spare;
    return spare;
}

PendingRow::PendingRow(const core::TableComponent &table) : RecordFiller(table.table()), schema_(table.schema()) {
    std::vector<std::vector<Entry>> &spare = spareLists();
    if (spare.empty()) {
        values_.reserve(kUsualFields);
    } else {
        values_ = std::move(spare.back());
        spare.pop_back();
    }
}

PendingRow::~PendingRow() {
    values_.clear();
    try {
        spareLists().push_back(std::move(values_));
    } catch (...) {}
}

// Where the declaration puts the field when the file keeps it there (every file the program
// made), else found by name (a file of an older layout); looked up once per value, never again
// when the row is compared or posted.
void PendingRow::store(std::string_view name, int index, const dbf::Value &v) {
    int place = -1;
    if (index >= 0 && index < schema_.fieldCount() && core::equalsAsciiNoCase(schema_.field(index).name, name))
        place = index;
    else
        place = schema_.indexOf(name);
    // The name is kept only for the message that a table without the field gives.
    values_.push_back({place, place < 0 ? std::string(name) : std::string(), v});
}

bool PendingRow::changes(const core::TableComponent &table) const {
    const dbf::store::Record &current = table.record();
    // One buffer for every row the thread compares: the rows of an update are alike in size.
    thread_local std::vector<std::uint8_t> written;
    written.assign(current.data(), current.data() + current.size());
    for (const Entry &e : values_) {
        if (e.place < 0) return true;
        try {
            schema_.encode(written.data(), e.place, e.value);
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
    for (const Entry &e : values_) {
        if (e.place >= 0)
            table.setField(e.place, e.value);
        else
            table.setField(e.name, e.value);  // refused, naming the field
    }
    table.post();
}

}  // namespace tarlo::imports::pupils
