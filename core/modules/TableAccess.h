#pragma once
// Table helpers: a table opened for one step and closed again whatever happens, an edit that is
// cancelled unless it was posted; the field readers of core/base/CursorReading.h come with them.

#include <functional>
#include <string>
#include <string_view>

#include "core/base/CursorReading.h"
#include "core/base/Format.h"
#include "core/dbf/Value.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::core {

class TableComponent;

// Opens a component for the length of a scope and closes it at the end, also after an error.
// A component that was already open is left open. An error closing after the scope succeeded
// reaches the caller; while another error unwinds, it is dropped so that the first one counts.
class OpenedTable {
public:
    explicit OpenedTable(TableComponent &table);
    ~OpenedTable() noexcept(false);
    OpenedTable(const OpenedTable &) = delete;
    OpenedTable &operator=(const OpenedTable &) = delete;

    TableComponent &operator*() const { return table_; }
    TableComponent *operator->() const { return &table_; }
    // Whether this scope opened the table (and will close it).
    bool openedHere() const { return opened_; }

private:
    TableComponent &table_;
    int exceptionsAtStart_;
    bool opened_ = false;
};

// Cancels the cursor's unfinished edit or append at the end of a scope, also after an error; a
// record that was posted is left as it is.
class EditGuard {
public:
    explicit EditGuard(dbf::Cursor &table) : table_(table) {}
    ~EditGuard();
    EditGuard(const EditGuard &) = delete;
    EditGuard &operator=(const EditGuard &) = delete;

private:
    dbf::Cursor &table_;
};

}  // namespace tarlo::core
