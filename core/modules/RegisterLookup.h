#pragma once
// The pupil register row of a year record's pupil, for the lookup fields of a current-year table
// (SEX, DOB, UPN ...). It reads Pupils.dbf through a cursor of its own, so a lookup never moves
// the register component, and it follows that component's file (the return importers bind it
// to an unpacked return). The cursor closes with the tables it serves.

#include <string>
#include <string_view>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

class TableComponent;

class RegisterLookup {
public:
    explicit RegisterLookup(const TableComponent &pupils) : pupils_(pupils) {}

    // The register's `field` of the pupil; a blank of the field's type when no row has the id.
    dbf::Value value(double pupilId, std::string_view field);
    void close();

private:
    const TableComponent &pupils_;
    dbf::Cursor cursor_;
};

}  // namespace tarlo::core
