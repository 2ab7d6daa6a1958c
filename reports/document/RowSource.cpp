/*
 * Turns the rows behind a report into values and printable text. Each source keeps one current
 * row: first() sets it, next() and prev() move it, and value() and evaluate() read from it, so a
 * successful first() has to come before any reading. The cursor-backed sources move or read a
 * cursor they share with their owner and keep compiled expressions by their text, while the
 * in-memory source only moves an index over its own records. displayText() stands apart and
 * formats a single value.
 */
#include "reports/document/RowSource.h"

#include <cmath>
#include <cstdio>

#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::reports {

std::string displayText(const dbf::Value &v, int decimals) {
    if (v.isBlank()) return {};
    switch (v.type()) {
    case dbf::ValueType::Text: return core::trimmedRight(v.asText());
    case dbf::ValueType::Number: {
        double d = v.asNumber();
        if (decimals >= 0) {
            // A caller's decimals win over the guessing below: with 2, the number 3 prints as
            // "3.00".
            return core::fixedText(d, decimals);
        } else if (std::floor(d) == d && std::fabs(d) < 1e15) {
            return core::fixedText(d, 0);
        } else {
            // Six decimals are the most shown, and trailing zeros go: 2.5 becomes "2.500000", then
            // "2.5".
            std::string s = core::fixedText(d, 6);
            while (!s.empty() && s.back() == '0') s.pop_back();
            // The zeros stop at the point, so a whole number of 1e15 or more loses its bare point
            // here but keeps its own zeros.
            if (!s.empty() && s.back() == '.') s.pop_back();
            return s;
        }
    }
    case dbf::ValueType::Date: {
        int y, m, d;
        v.asDate().toYmd(y, m, d);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
        return buf;
    }
    case dbf::ValueType::Logical: return v.asLogical() ? "True" : "False";
    }
    return {};
}

// ---- cursor

bool CursorRows::first() {
    // Counted once per pass; progress() measures against this figure even if the table changes
    // meanwhile.
    total_ = long(cursor_.count());
    row_ = 0;
    cursor_.first();
    return !cursor_.isEmpty() && !cursor_.eof();
}

bool CursorRows::next() {
    cursor_.next();
    if (cursor_.eof()) return false;
    ++row_;
    return true;
}

bool CursorRows::prev() {
    cursor_.prev();
    if (cursor_.bof()) return false;
    --row_;
    return true;
}

dbf::Value CursorRows::value(std::string_view field) const { return cursor_.field(field); }

dbf::Value CursorRows::evaluate(const std::string &expression) {
    auto it = compiled_.find(expression);
    // Each distinct expression is compiled on first use only; later rows evaluate the stored form
    // against the cursor's current record.
    if (it == compiled_.end()) it = compiled_.emplace(expression, cursor_.compile(expression)).first;
    return cursor_.evaluate(it->second);
}

// row_ counts from 0, hence the added one: on the third of ten rows this gives 0.3. With no rows
// counted the answer is -1, meaning unknown.
double CursorRows::progress() const { return total_ > 0 ? double(row_ + 1) / double(total_) : -1; }

// ---- chosen records

bool CursorRecordRows::visit() {
    if (index_ >= records_.size()) return false;
    cursor_.goTo(records_[index_]);
    // Succeeds only if the cursor really landed on the wanted record number.
    return cursor_.recno() == records_[index_];
}

bool CursorRecordRows::first() {
    // Without a chooser the list is empty, and first() reports no rows.
    records_ = choose_ ? choose_(cursor_) : std::vector<std::uint32_t>{};
    index_ = 0;
    return visit();
}

bool CursorRecordRows::next() {
    // Adding to the index, not subtracting from the size, keeps an empty list from wrapping
    // around. The index stays on the last record at the end.
    if (index_ + 1 >= records_.size()) return false;
    ++index_;
    return visit();
}

bool CursorRecordRows::prev() {
    if (index_ == 0) return false;
    --index_;
    return visit();
}

dbf::Value CursorRecordRows::value(std::string_view field) const { return cursor_.field(field); }

dbf::Value CursorRecordRows::evaluate(const std::string &expression) {
    auto it = compiled_.find(expression);
    if (it == compiled_.end()) it = compiled_.emplace(expression, cursor_.compile(expression)).first;
    return cursor_.evaluate(it->second);
}

double CursorRecordRows::progress() const {
    return records_.empty() ? 1.0 : double(index_ + 1) / double(records_.size());
}

// ---- current record

bool CurrentRecordRows::cursor_isEmpty() const { return cursor_.isEmpty() || cursor_.recno() == 0; }

dbf::Value CurrentRecordRows::value(std::string_view field) const { return cursor_.field(field); }

dbf::Value CurrentRecordRows::evaluate(const std::string &expression) {
    auto it = compiled_.find(expression);
    if (it == compiled_.end()) it = compiled_.emplace(expression, cursor_.compile(expression)).first;
    return cursor_.evaluate(it->second);
}

// ---- rows

std::unique_ptr<RecordRows> RecordRows::fromText(const std::vector<std::string> &columns,
                                                 const std::vector<std::vector<std::string>> &rows) {
    std::vector<core::FieldRecord> out;
    out.reserve(rows.size());
    for (const auto &r : rows) {
        core::FieldRecord row;
        // Stops at the shorter of the two: surplus cells are dropped, and a column without a cell
        // gets no field in that row.
        for (std::size_t i = 0; i < columns.size() && i < r.size(); ++i)
            row.emplace(columns[i], dbf::Value::text(r[i]));
        out.push_back(std::move(row));
    }
    return std::make_unique<RecordRows>(std::move(out));
}

bool RecordRows::first() {
    index_ = 0;
    return !rows_.empty();
}

bool RecordRows::next() {
    if (index_ + 1 >= rows_.size()) return false;
    ++index_;
    return true;
}

bool RecordRows::prev() {
    if (index_ == 0) return false;
    --index_;
    return true;
}

dbf::Value RecordRows::value(std::string_view field) const {
    // The range check covers an empty list, where index_ is 0 but there is no row; an unknown
    // field likewise yields a default value.
    const dbf::Value *v = index_ < rows_.size() ? core::findField(rows_[index_], field) : nullptr;
    return v ? *v : dbf::Value{};
}

double RecordRows::progress() const { return rows_.empty() ? 1.0 : double(index_ + 1) / double(rows_.size()); }

}  // namespace tarlo::reports
