#pragma once
// Where a report's rows come from (a row source; not to be confused with the data source that
// binds a form's controls to a cursor): an engine cursor in its current filter, selection and
// order; records given by the caller; a NeedData callback; or one pass over the current record.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/FieldRecord.h"
#include "core/dbf/Value.h"
#include "core/dbf/expr/Expression.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

class RowSource {
public:
    virtual ~RowSource() = default;
    // To the first row; false when there is none.
    virtual bool first() = 0;
    // To the next row; false at the end (the source then stays on the last row).
    virtual bool next() = 0;
    // Back one row, after next() moved; used to print group footers with the group's last row.
    virtual bool prev() = 0;
    virtual dbf::Value value(std::string_view field) const = 0;
    // Group expressions: a field name or an xBase expression over the current row.
    virtual dbf::Value evaluate(const std::string &expression) = 0;
    // Fraction of the rows done, or a negative number when unknown.
    virtual double progress() const { return -1; }
    // Whether groups can be formed (the source can step back).
    virtual bool supportsGroups() const { return true; }
};

// A field's text as reports print it: text without trailing blanks, numbers with their
// decimals, dates dd/MM/yyyy, logicals "True"/"False", blanks empty.
std::string displayText(const dbf::Value &v, int decimals = -1);

// An engine cursor as it stands: its filter, selection, scope and order decide the rows. The
// cursor is not owned; its position is left on the last row.
class CursorRows : public RowSource {
public:
    explicit CursorRows(dbf::Cursor &cursor) : cursor_(cursor) {}
    bool first() override;
    bool next() override;
    bool prev() override;
    dbf::Value value(std::string_view field) const override;
    dbf::Value evaluate(const std::string &expression) override;
    double progress() const override;
    dbf::Cursor &cursor() { return cursor_; }

private:
    dbf::Cursor &cursor_;
    std::map<std::string, dbf::expr::Expression> compiled_;
    long row_ = 0;
    long total_ = 0;
};

// Chosen records of a cursor, in the order the chooser gives: the chooser runs at each first()
// over the cursor as it stands (its filter, scope and order), so a report rendered again reads
// the table afresh. The cursor is not owned; it is left on the last row visited.
class CursorRecordRows : public RowSource {
public:
    using Chooser = std::function<std::vector<std::uint32_t>(dbf::Cursor &)>;
    CursorRecordRows(dbf::Cursor &cursor, Chooser choose) : cursor_(cursor), choose_(std::move(choose)) {}
    bool first() override;
    bool next() override;
    bool prev() override;
    dbf::Value value(std::string_view field) const override;
    dbf::Value evaluate(const std::string &expression) override;
    double progress() const override;

private:
    bool visit();
    dbf::Cursor &cursor_;
    Chooser choose_;
    std::vector<std::uint32_t> records_;
    std::size_t index_ = 0;
    std::map<std::string, dbf::expr::Expression> compiled_;
};

// One pass over the cursor's current record (a report for the pupil on screen).
class CurrentRecordRows : public RowSource {
public:
    explicit CurrentRecordRows(dbf::Cursor &cursor) : cursor_(cursor) {}
    bool first() override { return !cursor_isEmpty(); }
    bool next() override { return false; }
    bool prev() override { return false; }
    dbf::Value value(std::string_view field) const override;
    dbf::Value evaluate(const std::string &expression) override;
    bool supportsGroups() const override { return false; }

private:
    bool cursor_isEmpty() const;
    dbf::Cursor &cursor_;
    std::map<std::string, dbf::expr::Expression> compiled_;
};

// Records given by the caller, fields by name. Group expressions are field names.
class RecordRows : public RowSource {
public:
    explicit RecordRows(std::vector<core::FieldRecord> rows) : rows_(std::move(rows)) {}
    // Rows of text columns.
    static std::unique_ptr<RecordRows> fromText(const std::vector<std::string> &columns,
                                                const std::vector<std::vector<std::string>> &rows);
    bool first() override;
    bool next() override;
    bool prev() override;
    dbf::Value value(std::string_view field) const override;
    dbf::Value evaluate(const std::string &expression) override { return value(expression); }
    double progress() const override;
    std::size_t index() const { return index_; }

private:
    std::vector<core::FieldRecord> rows_;
    std::size_t index_ = 0;
};

// No data set: before each row the callback is asked whether there is one more (and fills the
// row's controls itself).
class NeedDataRows : public RowSource {
public:
    explicit NeedDataRows(std::function<bool()> needData) : needData_(std::move(needData)) {}
    bool first() override { return needData_(); }
    bool next() override { return needData_(); }
    bool prev() override { return false; }
    dbf::Value value(std::string_view) const override { return {}; }
    dbf::Value evaluate(const std::string &) override { return {}; }
    bool supportsGroups() const override { return false; }

private:
    std::function<bool()> needData_;
};

}  // namespace tarlo::reports
