#pragma once
// A stored field of one catalogue table, as a value the compiler can check. The constants in the
// generated "core/catalogue/TableFields.h" are of this type: code that writes a row names its
// fields through them, so a misspelt field, a field of another table or a value of the wrong kind
// fails to compile instead of failing when the row is written.

#include <string_view>

#include "core/dbf/Value.h"

namespace tarlo::core {

// Table is the generated tag of the table (tarlo::fields::Users::Table), which carries its file name.
template <class Table, dbf::FieldType Type>
struct Field {
    std::string_view name;
    int index = 0;  // position in the table's declaration, which is the order of a file made from it
    int width = 0;     // bytes
    int decimals = 0;
    int characters = 0;  // the most characters a value may have (names: width / 4)

    static constexpr dbf::FieldType type = Type;
    using table = Table;
};

}  // namespace tarlo::core
