#pragma once
// The column-mapping editor of the import wizards: one row per target field (caption, and the
// file heading or AM7 aspect linked to it) beside the list of headings not linked to any row.
// Linking a heading takes it out of the list; a row's earlier heading goes back to the list, so a
// heading is either in the list or on one row. Whether the shown mapping equals the one last
// applied or saved (the snapshot) decides the "* " mark of the status label.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/assessment/ImportTargetFields.h"

namespace tarlo::imports::assessment {

struct MappingRow {
    std::string name;   // the target field's caption (value editors: the import value)
    std::string value;  // the linked heading or level; empty when none
};

// A set's rows as stored: the first text names the target (TARLO_VAL), the second what the file
// gives (IMPORT_VAL).
using SetRows = std::vector<std::pair<std::string, std::string>>;

class ColumnMapping {
public:
    explicit ColumnMapping(std::vector<ImportTargetField> fields = importTargetFields());

    const std::vector<MappingRow> &rows() const { return rows_; }
    const std::vector<ImportTargetField> &fields() const { return fields_; }
    // Headings not linked, sorted without regard to case.
    const std::vector<std::string> &available() const { return available_; }

    // Every row cleared, the list holding `headings` (sorted, without duplicates by case).
    void reset(std::vector<std::string> headings);
    // Links a heading of the list to a row; false (nothing changes) when the heading is not in the
    // list or the row does not exist.
    bool link(int row, const std::string &heading);
    // Returns the row's heading to the list.
    void unlink(int row);

    int rowOfField(std::string_view field) const;
    int rowOfCaption(std::string_view caption) const;
    // The heading linked to a field; empty when none.
    std::string headingOf(std::string_view field) const;
    bool upnMapped() const { return !headingOf("UPN").empty(); }

    // A set's rows (target field, heading) linked where the list holds the heading (compared
    // without regard to case); then the snapshot is taken.
    void applySet(const SetRows &rows);
    void takeSnapshot() { snapshot_ = rows_; }
    bool saved() const;

private:
    int availableIndex(std::string_view heading) const;
    void returnToList(const std::string &heading);

    std::vector<ImportTargetField> fields_;
    std::vector<MappingRow> rows_;
    std::vector<MappingRow> snapshot_;
    std::vector<std::string> available_;
};

// The status label's text: the set's name, with "* " before it while the mapping differs.
inline std::string mappingStatusName(const std::string &setName, bool saved) {
    return saved ? setName : "* " + setName;
}

}  // namespace tarlo::imports::assessment
