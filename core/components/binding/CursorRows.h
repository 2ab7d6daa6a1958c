#pragma once
// The records of a cursor's view (its order, scope, filter and selection) as numbered rows, with
// the values of some fields, read by walking the cursor quietly: no handler runs, no detail
// follows, and the cursor comes back to its record. Grids and lists are built on it.
//
// Windowed, only the record numbers of the view are read at once; the values are read a page of
// rows at a time when first asked for, and only the pages asked for last are kept, so that a grid
// over tens of thousands of records holds a bounded number of rows.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::components {

class CursorRows {
public:
    // A value worked out from the current record (a calculated field).
    using Compute = std::function<dbf::Value(const dbf::Cursor &)>;

    // Fields by name; a name the table lacks reads as a blank value, unless `computed` gives a
    // function for that column.
    CursorRows(std::vector<std::string> fields = {}, std::vector<Compute> computed = {})
        : fields_(std::move(fields)), computed_(std::move(computed)) {
        computed_.resize(fields_.size());
    }

    const std::vector<std::string> &fields() const { return fields_; }

    // Values read `pageRows` rows at a time, at most `pages` pages kept; 0 reads every row at
    // once (the default). Takes effect at the next reload.
    void setWindow(int pageRows, int pages);
    bool windowed() const { return pageRows_ > 0; }

    // Reads the view again. False, with the rows kept, when the cursor cannot be walked now: it
    // is closed (rows emptied), being edited, or stands past its end after a failed seek.
    // Windowed, the cursor given is the one later pages are read from.
    bool reload(dbf::Cursor &cursor);
    void clear();

    int size() const { return static_cast<int>(recnos_.size()); }
    std::uint32_t recno(int row) const { return recnos_.at(static_cast<std::size_t>(row)); }
    // Windowed, reads the row's page when it is not held and the cursor is not being edited
    // (blank until it can be read).
    dbf::Value value(int row, int column) const;
    // -1 when the record is not a row.
    int rowOf(std::uint32_t recno) const;
    // Takes the cursor's current record (or buffer) into its row, when it is one (windowed: when
    // its page is held).
    void updateRow(const dbf::Cursor &cursor);
    // Rows whose values are held.
    int heldRows() const;

private:
    struct Page {
        int first = 0;                   // row
        std::vector<dbf::Value> values;  // row-major
    };
    dbf::Value read(const dbf::Cursor &cursor, std::size_t column, int index) const;
    const Page *page(int row) const;

    std::vector<std::string> fields_;
    std::vector<Compute> computed_;
    std::vector<std::uint32_t> recnos_;
    std::vector<dbf::Value> values_;  // row-major; all rows when not windowed
    std::unordered_map<std::uint32_t, int> rows_;
    int pageRows_ = 0, pages_ = 0;
    dbf::Cursor *cursor_ = nullptr;  // windowed: where pages are read from
    mutable std::list<Page> held_;   // most recently used first
};

// Walks `cursor` with no handler running and puts it back on the record it was on, its bof and
// eof as far as the record allows. Used by every quiet reader of a view.
class QuietWalk {
public:
    explicit QuietWalk(dbf::Cursor &cursor);
    ~QuietWalk();
    QuietWalk(const QuietWalk &) = delete;
    QuietWalk &operator=(const QuietWalk &) = delete;

    std::uint32_t startRecno() const { return recno_; }

private:
    dbf::Cursor &cursor_;
    std::uint32_t recno_;
    bool bof_, eof_;
};

}  // namespace tarlo::components
