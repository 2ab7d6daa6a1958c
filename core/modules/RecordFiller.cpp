/*
 * Finds a table's declaration by exact file name; declarationOf() keeps the result, so each table
 * tag searches once.
 */
#include "core/modules/RecordFiller.h"

namespace tarlo::core {

const TableDecl &declaredTable(std::string_view fileName) {
    for (const TableDecl &t : allTables())
        if (t.fileName == fileName) return t;
    throw std::logic_error("No table " + std::string(fileName) + " in the catalogue");
}

}  // namespace tarlo::core
