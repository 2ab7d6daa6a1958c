#pragma once
// What the validation walks: a table component of a data module, or the records an import's
// reader holds in memory. Fields are read by name (a table's lookup fields included); a field the
// data set lacks reads blank.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/FieldRecord.h"
#include "core/dbf/Value.h"

namespace tarlo::core {
class TableComponent;
struct DerivedFieldDecl;
}
namespace tarlo::dbf::store {
class Schema;
}

namespace tarlo::validation {

class ValidationDataSet {
public:
    virtual ~ValidationDataSet() = default;

    // The component name the field names and wording depend on ("taInterimCSV", "taSimsData").
    virtual std::string name() const = 0;
    virtual bool isTable() const = 0;
    virtual std::size_t recordCount() = 0;
    // Moves to the first record; false when there is none.
    virtual bool first() = 0;
    // Moves to the next record; false past the last.
    virtual bool next() = 0;

    // The field as text: a character field without trailing blanks, numbers with the field's
    // decimals ("17", "1.50"), dates dd/MM/yyyy; empty when blank or missing.
    virtual std::string text(std::string_view field) const = 0;
    virtual dbf::Value value(std::string_view field) const = 0;
    virtual bool hasField(std::string_view field) const = 0;

    // Puts the records in UPN order, remembering the order they were in; false when the data
    // set cannot be walked in UPN order (a table without a UPN tag), leaving the order as it is.
    virtual bool useUpnOrder() = 0;
    // Back to the order before useUpnOrder.
    virtual void restoreOrder() = 0;
};

// A table component as a data set. It must be open. `visibleRecords`, when the caller has just
// counted the records a walk visits (the rows it staged, less those it dropped), spares a count
// that reads the whole table for the progress bar.
class TableDataSet : public ValidationDataSet {
public:
    explicit TableDataSet(core::TableComponent &table, std::optional<std::size_t> visibleRecords = std::nullopt)
        : table_(table), visibleRecords_(visibleRecords) {}

    std::string name() const override;
    bool isTable() const override { return true; }
    std::size_t recordCount() override;
    bool first() override;
    bool next() override;
    std::string text(std::string_view field) const override;
    dbf::Value value(std::string_view field) const override;
    bool hasField(std::string_view field) const override;
    bool useUpnOrder() override;
    void restoreOrder() override;

    core::TableComponent &table() const { return table_; }

private:
    // Where a field name is found: a stored field (with the decimals its text shows), a lookup
    // or calculated field of the component, or nowhere.
    struct Slot {
        int index = -1;
        int decimals = 0;
        const core::DerivedFieldDecl *derived = nullptr;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Found once for each name, not again for every record a walk reads; found anew at the start
    // of each walk and whenever the table has been opened again (it may be another file of
    // another layout since).
    const Slot &slot(std::string_view field) const;
    void forgetSlots() const;

    core::TableComponent &table_;
    std::optional<std::size_t> visibleRecords_;
    std::string savedOrder_;
    bool ordered_ = false;
    struct Named {
        Slot slot;
        std::size_t asked = 0;  // its place in asked_
    };
    mutable std::unordered_map<std::string, Named, NameHash, std::equal_to<>> slots_;
    // The names in the order first asked. The checks ask for the same names in much the same
    // order for every record, so the name after the one last asked is tried before the hash.
    mutable std::vector<const std::pair<const std::string, Named> *> asked_;
    mutable std::size_t nextAsked_ = 0;
    mutable const dbf::store::Schema *slotsOf_ = nullptr;
    mutable int slotsFieldCount_ = 0;
};

// Records held in memory, each field by name. In UPN order the records are visited sorted by
// UPN without regard to case (equal UPNs keep their order), so that repeated UPNs meet however
// far apart they were read.
class RecordListDataSet : public ValidationDataSet {
public:
    RecordListDataSet(std::string name, std::vector<core::FieldRecord> records)
        : name_(std::move(name)), records_(std::move(records)) {
        restoreOrder();
    }

    std::string name() const override { return name_; }
    bool isTable() const override { return false; }
    std::size_t recordCount() override { return records_.size(); }
    bool first() override;
    bool next() override;
    std::string text(std::string_view field) const override;
    dbf::Value value(std::string_view field) const override;
    bool hasField(std::string_view field) const override;
    bool useUpnOrder() override;
    void restoreOrder() override;

    const std::vector<core::FieldRecord> &records() const { return records_; }

private:
    const core::FieldRecord *current() const;

    std::string name_;
    std::vector<core::FieldRecord> records_;
    std::vector<std::size_t> order_;
    std::size_t at_ = 0;
};

}  // namespace tarlo::validation
