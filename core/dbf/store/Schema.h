#pragma once
// A table's field list and the codecs between stored bytes and values.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/dbf/Value.h"

namespace tarlo::dbf::store {

struct FieldDef {
    std::string name;  // upper case, at most 10 bytes
    FieldType type = FieldType::Character;
    int width = 0;  // bytes; 0 for L and D means their fixed width
    int decimals = 0;
    int offset = 0;  // from the start of the record (the deletion flag is byte 0); set by Schema
};

class Schema {
public:
    // Sets the offsets; the fields must already be sound (Table checks them). A record may be
    // stored longer than its fields (`storedLength`): the bytes after the last field are padding.
    Schema(std::string tableName, std::vector<FieldDef> fields, int storedLength = 0);

    const std::string &tableName() const { return tableName_; }
    const std::vector<FieldDef> &fields() const { return fields_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldDef &field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
    int recordLength() const { return recordLength_; }

    // -1 when the table has no such field; names match in any case.
    int indexOf(std::string_view name) const;
    // Throws DbfError(InvalidArgument) naming the table and the field.
    int requireIndex(std::string_view name) const;

    // C: the stored bytes with their trailing blanks; N/F: a number, or blank when all blanks
    // (or unreadable); L: T/Y and F/N, blank for '?' or ' '; D: a date, blank for 8 blanks.
    Value decode(const std::uint8_t *record, int index) const;
    // Throws DbfError(InvalidValue) naming the field and the table when the value does not
    // fit: text longer than the field in bytes, a number too wide, a value of another type.
    void encode(std::uint8_t *record, int index, const Value &value) const;
    // Every field blank and the record not deleted.
    void blank(std::uint8_t *record) const;

private:
    std::string tableName_;
    std::vector<FieldDef> fields_;
    std::unordered_map<std::string, int> byName_;
    int recordLength_ = 1;
};

// Stores a number the way xBase does: right-aligned, `decimals` places, rounded half away
// from zero. Empty when it does not fit in `width`. Independent of the C locale.
std::string formatNumber(double value, int width, int decimals);

}  // namespace tarlo::dbf::store
