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
#include "import/assessment/ValueMapping.h"

namespace tarlo::core {
class TableComponent;
class TdmImport;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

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
// Whether a header of any type already has that name.
bool mappingSetNameTaken(core::TableComponent &headers, const std::string &name);

inline constexpr const char *kCounterLocked =
    "Cannot lock table for generation of new index value - please try again in a few seconds.";

// The four writers of the save button. Each says what went wrong itself and returns, as the
// wizard expects, the saved set's name, or "Default" (a new set not saved) or "Fail" (changes not
// saved). A new set is written whole or not at all: its id is taken and its header and rows
// appended only after the template was read, and a table error removes what was appended.
class MappingSetWriter {
public:
    // `counter` is Counter.dbf, whose NEXT_IMP numbers new sets.
    MappingSetWriter(core::TdmImport &imports, core::TableComponent &counter, ui::UserInterface &ui, SetSource source,
                     int helpContext)
        : imports_(imports), counter_(counter), ui_(ui), source_(source), help_(helpContext) {}

    std::string SaveNewFieldTransform(const ColumnMapping &editor, const std::string &name,
                                      const std::string &description);
    std::string SaveFieldTransformChanges(const ColumnMapping &editor, const std::string &name,
                                          const std::string &description);
    std::string SaveNewValueTransform(const ValueMapping &editor, const std::string &name,
                                      const std::string &description);
    std::string SaveValueTransformChanges(const ValueMapping &editor, const std::string &name,
                                          const std::string &description);

    // How long a save waits for the counter's record lock.
    int counterLockWaitMs = 2000;

private:
    // NEXT_IMP + 1 under the counter's record lock; nothing (after the message) when the lock was
    // not had.
    std::optional<int> NextCounterValue();
    struct TemplateEntry {
        std::string field;
        bool scored = false;
    };
    // The template "Default" field set's rows (at most 150); nothing after `notFound` was shown.
    std::optional<std::vector<TemplateEntry>> templateEntries(const char *notFound);
    void error(const std::string &text);

    core::TdmImport &imports_;
    core::TableComponent &counter_;
    ui::UserInterface &ui_;
    SetSource source_;
    int help_;
};

}  // namespace tarlo::imports::assessment
