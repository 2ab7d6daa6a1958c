#pragma once
// The table of the category change report: the pupils of the current-year table (as the caller
// filtered and ordered it) whose categories of need used for analysis differ from those their
// census needs give, with their census and analysis needs, NC year and class. No Qt.
//
// Groups as the basic group report has them: by sex and, in page-break mode, by the grouping
// field, each on pages of its own numbered from 1, titled for its pupils ("for girls selected
// for TARLO assessment"); otherwise the grouping field's groups as header rows; then selected and
// unselected pupils apart when the report includes both. A group with nobody listed is left out.

#include <functional>
#include <string>
#include <vector>

#include "core/conversions/NcYears.h"
#include "core/table/ReportTable.h"

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::reports {

struct CategoryChangeRequest {
    // The title's stem, to which the pupils' phrase and the filter text are added.
    std::string title;
    std::string filterText;  // "for all pupils"
    bool includesUnselected = false;
    bool groupBySex = false;
    bool pageBreakPerGroup = false;
    std::string groupField;  // an expression over the year table; empty: no grouping
    // The heading of the current record's group of groupField.
    std::function<std::string()> groupHeading;
    const std::vector<std::string> *senStatusAbbreviations = nullptr;  // "K=SA" ...
    const std::vector<std::string> *learningDifficultyCodes = nullptr;
    const std::vector<std::string> *otherNeedCodes = nullptr;
    const core::NcYearTable *ncYears = nullptr;  // null: the NC year column is blank
};

// The report's title for a group's pupils of `sex` ("M", "F", other), as its pages print it.
std::string categoryChangeTitle(const CategoryChangeRequest &request, const std::string &sex);

table::ReportTable categoryChangeTable(const CategoryChangeRequest &request, core::TableComponent &year);

}  // namespace tarlo::reports
