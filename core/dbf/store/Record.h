#pragma once
// One record's bytes, as read from or written to a table, with access to its fields.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/dbf/store/Schema.h"

namespace tarlo::dbf::store {

class Record {
public:
    // A blank record of the table's layout, not yet in the table (record number 0).
    explicit Record(std::shared_ptr<const Schema> schema);

    const Schema &schema() const { return *schema_; }
    std::uint32_t recno() const { return recno_; }
    void setRecno(std::uint32_t recno) { recno_ = recno; }

    bool isDeleted() const { return bytes_[0] == '*'; }
    void setDeleted(bool deleted) { bytes_[0] = deleted ? '*' : ' '; }

    Value value(int index) const { return schema_->decode(bytes_.data(), index); }
    Value value(std::string_view name) const { return value(schema_->requireIndex(name)); }
    void setValue(int index, const Value &v) { schema_->encode(bytes_.data(), index, v); }
    void setValue(std::string_view name, const Value &v) { setValue(schema_->requireIndex(name), v); }
    // The field's bytes as stored.
    std::string_view stored(int index) const;

    void clear();  // every field blank, not deleted
    std::uint8_t *data() { return bytes_.data(); }
    const std::uint8_t *data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::shared_ptr<const Schema> schema_;
    std::vector<std::uint8_t> bytes_;
    std::uint32_t recno_ = 0;
};

}  // namespace tarlo::dbf::store
