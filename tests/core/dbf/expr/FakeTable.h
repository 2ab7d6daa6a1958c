/*
 * Turns a short field list into field descriptions and pairs it with one settable record, so an
 * expression can be resolved and evaluated with no file on disk. FakeTable answers a name with a
 * FieldInfo whose index is the field's position in the list, and FakeRecord stores and returns its
 * values under that same index. A record starts with the blanks its table gives, and its setters
 * return the record so that calls can be chained. The table must outlive its records, which only
 * point to it.
 */
#pragma once
// An in-memory table for expression tests: fields declared as in a DBF header, records held as
// values the way the record store hands them out (text blank-padded to the field width).

#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/expr/Expression.h"

namespace tarlo::dbf {

// GoogleTest finds PrintTo by argument-dependent lookup, so it belongs in the namespace of Value,
// not in the test namespace.
inline void PrintTo(const Value &v, std::ostream *os) {
    switch (v.type()) {
    case ValueType::Text: *os << "text \"" << v.asText() << "\""; break;
    case ValueType::Number: *os << "number " << v.asNumber(); break;
    case ValueType::Date: *os << "date " << v.asDate().toDtos(); break;
    case ValueType::Logical: *os << (v.asLogical() ? ".T." : ".F."); break;
    }
    if (v.isBlank()) *os << " (blank)";
}

}  // namespace tarlo::dbf

namespace tarlo::dbf::test {

using expr::FieldInfo;

inline Value T(std::string s) { return Value::text(std::move(s)); }
inline Value N(double d) { return Value::number(d); }
inline Value L(bool b) { return Value::logical(b); }
inline Value D(int y, int m, int d) { return Value::date(Date::fromYmd(y, m, d)); }
inline Value blankDate() { return Value::date(Date{}); }

class FakeTable : public expr::FieldResolver {
public:
    // `fields` as in the catalogue of a table: "SURNAME C35, PUPIL_ID F, SELECTED L, DOB D";
    // `tags` gives QKeyVal's tags and their key widths.
    explicit FakeTable(std::string_view fields, std::map<std::string, int, std::less<>> tags = {})
        : tags_(std::move(tags)) {
        std::stringstream in{std::string(fields)};
        std::string item;
        while (std::getline(in, item, ',')) {
            // Extraction skips the blank after a comma, so " PUPIL_ID F" gives PUPIL_ID and F; an
            // item with no type throws.
            std::stringstream parts(item);
            std::string name, type;
            parts >> name >> type;
            if (name.empty() || type.empty()) throw std::invalid_argument("bad field " + item);
            FieldInfo f;
            f.index = static_cast<int>(fields_.size());
            // The cast relies on the FieldType enumerators having the type letters as their
            // values.
            f.type = static_cast<FieldType>(type[0]);
            // Digits after the letter give the width: "C35" is 35 wide, while a bare "F" falls
            // through to 19 and gets 8 decimals.
            f.width = type.size() > 1  ? std::stoi(type.substr(1))
                      : type[0] == 'C' ? 20
                      : type[0] == 'D' ? 8
                      : type[0] == 'L' ? 1
                                       : 19;
            f.decimals = type[0] == 'F' ? 8 : 0;
            names_.push_back(name);
            fields_.push_back(f);
        }
    }

    // The comparison is exact, so the caller must have upper-cased the name; an unknown name gives
    // nullopt.
    std::optional<FieldInfo> field(std::string_view upperName) const override {
        for (std::size_t k = 0; k < names_.size(); ++k)
            if (names_[k] == upperName) return fields_[k];
        return std::nullopt;
    }

    std::optional<int> tagKeyWidth(std::string_view upperTagName) const override {
        auto it = tags_.find(upperTagName);
        if (it == tags_.end()) return std::nullopt;
        return it->second;
    }

    // Unlike field(), this throws on an unknown name, so a misspelt field in a test's set() stops
    // it at once.
    const FieldInfo &info(std::string_view name) const {
        for (std::size_t k = 0; k < names_.size(); ++k)
            if (names_[k] == name) return fields_[k];
        throw std::invalid_argument("no field " + std::string(name));
    }
    std::size_t fieldCount() const { return fields_.size(); }

    // The value a blank record holds in a field.
    Value blank(int index) const {
        const FieldInfo &f = fields_[static_cast<std::size_t>(index)];
        switch (f.type) {
        case FieldType::Character: return Value::text(std::string(static_cast<std::size_t>(f.width), ' '));
        case FieldType::Numeric:
        case FieldType::Float: return Value::blankOf(ValueType::Number);
        case FieldType::Date: return Value::date(Date{});
        case FieldType::Logical: return Value::blankOf(ValueType::Logical);
        }
        return {};
    }

private:
    std::vector<std::string> names_;
    std::vector<FieldInfo> fields_;
    std::map<std::string, int, std::less<>> tags_;
};

class FakeRecord : public expr::RecordAccess {
public:
    // One slot is made for each field, in field order, which lets set() index values_ directly.
    explicit FakeRecord(const FakeTable &table) : table_(&table) {
        for (std::size_t k = 0; k < table.fieldCount(); ++k) values_.push_back(table.blank(static_cast<int>(k)));
    }

    // Text is padded to the field's width, as the store gives it.
    FakeRecord &set(std::string_view name, Value v) {
        const FieldInfo &f = table_->info(name);
        // "AB" in a field 5 wide gains three blanks; text already as wide or wider is stored
        // unchanged.
        if (f.type == FieldType::Character && v.type() == ValueType::Text &&
            v.asText().size() < static_cast<std::size_t>(f.width))
            v = Value::text(v.asText() + std::string(static_cast<std::size_t>(f.width) - v.asText().size(), ' '));
        values_[static_cast<std::size_t>(f.index)] = std::move(v);
        return *this;
    }
    // The key is kept as given, with no padding, and a second call for the same tag replaces it.
    FakeRecord &key(std::string tag, std::string key) {
        keys_[std::move(tag)] = std::move(key);
        return *this;
    }
    FakeRecord &deleted(bool d) {
        deleted_ = d;
        return *this;
    }

    // An index outside the fields, negative ones included, throws std::out_of_range.
    Value fieldValue(int index) const override { return values_.at(static_cast<std::size_t>(index)); }
    std::string tagKey(std::string_view upperTagName) const override {
        auto it = keys_.find(upperTagName);
        // With no key set, a tag 10 wide gives ten blanks, and a tag unknown to the table gives an
        // empty string.
        if (it == keys_.end())
            return std::string(static_cast<std::size_t>(table_->tagKeyWidth(upperTagName).value_or(0)), ' ');
        return it->second;
    }
    bool isDeleted() const override { return deleted_; }

private:
    const FakeTable *table_;
    std::vector<Value> values_;
    std::map<std::string, std::string, std::less<>> keys_;
    bool deleted_ = false;
};

}  // namespace tarlo::dbf::test
