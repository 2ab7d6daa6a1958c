#pragma once
// Fills the record a table component is appending or editing, through the typed fields of
// RecordFiller. Posting stays with the caller, so the component's hooks run as they always do.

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
    // By name: a file on disk may keep an older field order than the declaration.
    void store(std::string_view name, int, const dbf::Value &v) override { cursor_.setField(name, v); }

    dbf::Cursor &cursor_;
};

}  // namespace tarlo::core
