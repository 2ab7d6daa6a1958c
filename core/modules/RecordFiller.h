#pragma once
// The one way code fills a record: the next row of a TableWriter or the edit buffer of a cursor
// (CursorRecord). Fields are named by the generated constants of "core/catalogue/TableFields.h":
//
//     history.append();
//     CursorRecord row(history);
//     row.set(fields::History::SUBJECT, "READING");
//
// A misspelt field does not compile, nor does text for a number or a date, nor a string for a
// logical. A field of another table compiles but throws before anything is written.

#include <concepts>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/catalogue/Field.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/Value.h"

namespace tarlo::core {

// The declaration a generated table tag (fields::Users::Table) was made from.
const TableDecl &declaredTable(std::string_view fileName);
template <class T>
const TableDecl &declarationOf() {
    static const TableDecl &table = declaredTable(T::fileName);
    return table;
}

class RecordFiller {
public:
    const TableDecl &table() const { return table_; }

    template <class T>
    void set(Field<T, FieldType::Character> f, std::string_view v) {
        requireTable(f);
        storeText(f.name, f.index, v);
    }
    template <class T>
    void set(Field<T, FieldType::Numeric> f, double v) {
        put(f, dbf::Value::number(v));
    }
    template <class T>
    void set(Field<T, FieldType::Float> f, double v) {
        put(f, dbf::Value::number(v));
    }
    template <class T>
    void set(Field<T, FieldType::Logical> f, std::same_as<bool> auto v) {
        put(f, dbf::Value::logical(v));
    }
    template <class T>
    void set(Field<T, FieldType::Date> f, dbf::Date v) {
        put(f, dbf::Value::date(v));
    }
    // A value as the engine holds it, such as one read from another record.
    template <class T, FieldType K>
    void setValue(Field<T, K> f, const dbf::Value &v) {
        put(f, v);
    }
    // For names that come from data (the aspect fields listed in a reference table), never from
    // code; an unknown name throws.
    void setByName(std::string_view name, const dbf::Value &v) { store(name, -1, v); }

protected:
    explicit RecordFiller(const TableDecl &table) : table_(table) {}
    ~RecordFiller() = default;
    // index is the field's position in the declaration, or -1 when only the name is known.
    virtual void store(std::string_view name, int index, const dbf::Value &v) = 0;
    // Text for a character field: a filler that can put it in place without making a value of it
    // first (a writer of many rows) does so; it refuses what does not fit as store() does.
    virtual void storeText(std::string_view name, int index, std::string_view text) {
        store(name, index, dbf::Value::text(std::string(text)));
    }

private:
    template <class T, FieldType K>
    void requireTable(Field<T, K> f) const {
        // The record's declaration is the catalogue's own in nearly every case: one comparison.
        if (&table_ == &declarationOf<T>()) return;
        if (T::fileName != table_.fileName)
            throw std::logic_error("Field " + std::string(f.name) + " of " + std::string(T::fileName) +
                                   " written to a record of " + std::string(table_.fileName));
    }
    template <class T, FieldType K>
    void put(Field<T, K> f, const dbf::Value &v) {
        requireTable(f);
        store(f.name, f.index, v);
    }

    const TableDecl &table_;
};

}  // namespace tarlo::core
