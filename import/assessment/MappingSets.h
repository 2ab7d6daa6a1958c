#pragma once
// The saved mapping sets of the import wizards (Data/IMP): FieldImportTransform.dbf and
// ValueImportTransform.dbf hold one header per set (id, name, description, type), and
// IMPORTTRANSFORMFIELDS.DBF and IMPORTTRANSFORMVALUES.DBF the set's rows. A wizard sees the sets
// of its own type ("XLS" or "AM7") and the template "Default" (blank type), whose field rows name
// every target field and say which are scored. Sets are chosen in code by their type, never by a
// filter expression.

#include <optional>
#include <string>
#include <vector>

#include "import/assessment/ColumnMapping.h"

namespace tarlo::core {
class AppContext;
class TableComponent;
}  // namespace tarlo::core

namespace tarlo::imports::assessment {

enum class SetSource { Excel, Am7 };
// "XLS" or "AM7".
const char *setTypeOf(SetSource source);

struct MappingSet {
    int id = 0;
    std::string name, description, type;
};

inline constexpr const char *kDefaultSet = "Default";

// The sets a wizard sees, in name order.
std::vector<MappingSet> listMappingSets(core::TableComponent &headers, SetSource source);
// The set of that name (trailing blanks ignored) among those a wizard sees.
std::optional<MappingSet> findMappingSet(core::TableComponent &headers, SetSource source, const std::string &name);

// A field set's rows in stored order: (TARLO_VAL, IMPORT_VAL).
SetRows readFieldSetRows(core::TableComponent &rows, int id);
// The TARLO_VAL of the rows flagged IS_SCORED, in stored order.
std::vector<std::string> readScoredFields(core::TableComponent &rows, int id);
// A value set's rows in stored order: (TARLO_VAL, IMPORT_VAL).
SetRows readValueSetRows(core::TableComponent &rows, int id);

}  // namespace tarlo::imports::assessment
