#pragma once
// Fills the record a table component is appending or editing, through the typed fields of
// RecordFiller. Posting stays with the caller, so the component's hooks run as they always do.

#include <vector>

#include "core/modules/RecordFiller.h"
#include "core/modules/TableComponent.h"

namespace tarlo::core {

class CursorRecord final : public RecordFiller {
public:
    explicit CursorRecord(TableComponent &component) : RecordFiller(component.table()), cursor_(component) {}
    // A plain cursor on a file of the table T names: CursorRecord row(users, fields::Users::Table{}).
    template <class T>
    CursorRecord(dbf::Cursor &cursor, T) : RecordFiller(declarationOf<T>()), cursor_(cursor) {}

private:
    // By name, found once per field and record filler: a file on disk may keep an older field
    // order than the declaration.
    void store(std::string_view name, int index, const dbf::Value &v) override {
        if (index < 0) return cursor_.setField(name, v);
        const auto i = static_cast<std::size_t>(index);
        if (i >= fileIndexes_.size()) fileIndexes_.resize(i + 1, -1);
        if (fileIndexes_[i] < 0) fileIndexes_[i] = cursor_.fieldIndex(name);
        cursor_.setField(fileIndexes_[i], v);
    }

    dbf::Cursor &cursor_;
    std::vector<int> fileIndexes_;
};

}  // namespace tarlo::core
