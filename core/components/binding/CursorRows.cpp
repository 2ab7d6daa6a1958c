/*
 * Turns a cursor's view into numbered rows. A reload walks the view once under a QuietWalk and
 * fills two matching structures: record numbers by row, and rows by record number. Without a
 * window the same walk reads the values into one row-major array; with one, value() goes through
 * page(), which reads a block of rows on demand and keeps the latest few. Both ways compute a cell
 * through read(), and updateRow() patches one row without a new walk.
 */
#include "core/components/binding/CursorRows.h"

#include <algorithm>

namespace tarlo::components {

namespace {

const dbf::Value &blankValue() {
    static const dbf::Value blank;
    return blank;
}

}  // namespace

QuietWalk::QuietWalk(dbf::Cursor &cursor)
    : cursor_(cursor), recno_(cursor.recno()), bof_(cursor.bof()), eof_(cursor.eof()) {
    cursor_.setSequential(true);
}

QuietWalk::~QuietWalk() {
    try {
        // A start on record 0 leaves nothing to go back to, so the cursor then stays where the
        // walk ended.
        if (recno_ != 0) {
            // first() and last() give back bof and eof when the record is still at that end.
            if (bof_ && cursor_.first() && cursor_.recno() == recno_) {
            } else if (eof_ && cursor_.last() && cursor_.recno() == recno_) {
            } else {
                cursor_.goTo(recno_);
            }
        }
    } catch (...) {
        // the record went away under us: stay where the walk ended
    }
    cursor_.setSequential(false);
}

bool CursorRows::reload(dbf::Cursor &cursor) {
    if (!cursor.isOpen()) {
        clear();
        return false;
    }
    if (cursor.state() != dbf::CursorState::Browse) return false;
    if (cursor.recno() == 0 && !cursor.isEmpty())
        return false;  // past the end after a failed seek: a walk could not come back here

    if (windowed()) {
        // Record numbers only, in the view's order; the values come a page at a time.
        std::vector<std::uint32_t> recnos;
        {
            QuietWalk walk(cursor);
            for (bool on = cursor.first(); on; on = cursor.next()) recnos.push_back(cursor.recno());
        }
        // Cleared only after the walk, so that an exception during it leaves the old rows in
        // place. This also resets cursor_, which is why that is set afterwards.
        clear();
        recnos_ = std::move(recnos);
        for (std::size_t i = 0; i < recnos_.size(); ++i) rows_.emplace(recnos_[i], static_cast<int>(i));
        cursor_ = &cursor;
        return true;
    }

    std::vector<int> columns;
    for (const std::string &f : fields_) columns.push_back(cursor.schema().indexOf(f));

    std::vector<std::uint32_t> recnos;
    std::vector<dbf::Value> values;
    {
        QuietWalk walk(cursor);
        if (cursor.first()) {
            do {
                recnos.push_back(cursor.recno());
                for (std::size_t c = 0; c < columns.size(); ++c) values.push_back(read(cursor, c, columns[c]));
            } while (cursor.next());
        }
    }
    recnos_ = std::move(recnos);
    values_ = std::move(values);
    rows_.clear();
    for (std::size_t i = 0; i < recnos_.size(); ++i) rows_.emplace(recnos_[i], static_cast<int>(i));
    return true;
}

dbf::Value CursorRows::read(const dbf::Cursor &cursor, std::size_t column, int index) const {
    if (computed_[column]) return computed_[column](cursor);
    return index < 0 ? dbf::Value() : cursor.field(index);
}

void CursorRows::setWindow(int pageRows, int pages) {
    pageRows_ = pageRows > 0 ? pageRows : 0;
    // At least one page while windowed: page() returns the front of the list after trimming it to
    // this number, so zero would leave nothing to return.
    pages_ = pageRows_ > 0 ? std::max(pages, 1) : 0;
    clear();
}

void CursorRows::clear() {
    recnos_.clear();
    values_.clear();
    rows_.clear();
    held_.clear();
    cursor_ = nullptr;
}

int CursorRows::heldRows() const {
    if (!windowed()) return size();
    int n = 0;
    for (const Page &p : held_) n += static_cast<int>(p.values.size() / std::max<std::size_t>(fields_.size(), 1));
    return n;
}

const CursorRows::Page *CursorRows::page(int row) const {
    // With 50 rows to a page, row 130 belongs to the page that starts at 100.
    const int first = row - row % pageRows_;
    for (auto it = held_.begin(); it != held_.end(); ++it)
        if (it->first == first) {
            // Moving the node to the front marks the page as last used, so trimming from the back
            // drops the one unused for longest.
            held_.splice(held_.begin(), held_, it);
            return &held_.front();
        }
    if (!cursor_ || !cursor_->isOpen() || cursor_->state() != dbf::CursorState::Browse) return nullptr;
    std::vector<int> columns;
    for (const std::string &f : fields_) columns.push_back(cursor_->schema().indexOf(f));
    Page p;
    p.first = first;
    // The last page may be short: with 120 rows in all it covers 100 to 119.
    const int end = std::min(first + pageRows_, size());
    p.values.reserve(static_cast<std::size_t>(end - first) * fields_.size());
    {
        QuietWalk walk(*cursor_);
        for (int r = first; r < end; ++r) {
            cursor_->goTo(recnos_[static_cast<std::size_t>(r)]);
            for (std::size_t c = 0; c < columns.size(); ++c) p.values.push_back(read(*cursor_, c, columns[c]));
        }
    }
    // Added only once filled, so a failed read leaves no partial page behind. The pointer returned
    // holds until a later call drops that page.
    held_.push_front(std::move(p));
    while (static_cast<int>(held_.size()) > pages_) held_.pop_back();
    return &held_.front();
}

dbf::Value CursorRows::value(int row, int column) const {
    if (row < 0 || row >= size() || column < 0 || column >= static_cast<int>(fields_.size())) return blankValue();
    if (windowed()) {
        const Page *p = page(row);
        if (!p) return blankValue();
        return p->values[static_cast<std::size_t>(row - p->first) * fields_.size() + static_cast<std::size_t>(column)];
    }
    return values_[static_cast<std::size_t>(row) * fields_.size() + static_cast<std::size_t>(column)];
}

int CursorRows::rowOf(std::uint32_t recno) const {
    const auto it = rows_.find(recno);
    return it == rows_.end() ? -1 : it->second;
}

// Record numbers and row order stay as they are, so a change that moves the record within the view
// needs a reload. In a window, a page that is not held is skipped, as its values are read from the
// cursor when next asked for.
void CursorRows::updateRow(const dbf::Cursor &cursor) {
    const int row = rowOf(cursor.recno());
    if (row < 0) return;
    if (windowed()) {
        for (Page &p : held_)
            if (row >= p.first && row < p.first + pageRows_)
                for (std::size_t c = 0; c < fields_.size(); ++c)
                    p.values[static_cast<std::size_t>(row - p.first) * fields_.size() + c] =
                        read(cursor, c, cursor.schema().indexOf(fields_[c]));
        return;
    }
    for (std::size_t c = 0; c < fields_.size(); ++c) {
        values_[static_cast<std::size_t>(row) * fields_.size() + c] =
            read(cursor, c, cursor.schema().indexOf(fields_[c]));
    }
}

}  // namespace tarlo::components
