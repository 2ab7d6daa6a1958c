#pragma once
// The values an update gives one row, gathered before the row is touched: a found row they would
// leave byte for byte as it is need not be edited at all. A refresh from the same file then takes
// no record lock, makes the audit read no old values and posts nothing for an unchanged pupil.
//
//     PendingRow row(year);
//     row.set(fields::Year::SURNAME, surname);
//     row.post(year, found);

#include <string>
#include <vector>

#include "core/dbf/Value.h"
#include "core/modules/RecordFiller.h"
#include "core/modules/TableComponent.h"

namespace tarlo::imports::pupils {

class PendingRow final : public core::RecordFiller {
public:
    explicit PendingRow(const core::TableComponent &table);
    ~PendingRow();
    PendingRow(const PendingRow &) = delete;
    PendingRow &operator=(const PendingRow &) = delete;

    // Whether writing the values into the table's current record would change any of its bytes.
    // A value the field cannot hold counts as a change, so that the edit refuses it as before.
    bool changes(const core::TableComponent &table) const;
    // Writes the values, in the order they were set, into the table's current record when `found`
    // (only if they change it: else the record is not touched) or into a new record; an edit that
    // fails is cancelled.
    void post(core::TableComponent &table, bool found) const;

private:
    void store(std::string_view name, int index, const dbf::Value &v) override;

    struct Entry {
        int place;         // the field's position in the table; -1: the table has no such field
        std::string name;  // for the message when it has none (only then)
        dbf::Value value;
    };
    // Lists of values the thread's rows have finished with, kept for the next rows: an update
    // makes one row after another, and a fresh list for each was a large share of its time.
    static std::vector<std::vector<Entry>> &spareLists();

    const dbf::store::Schema &schema_;
    std::vector<Entry> values_;
};

}  // namespace tarlo::imports::pupils
