#pragma once
// What the group report window and the report dispatcher tell the report forms: which
// pupils they print, how they are grouped and which year or comparison they show. One object
// of the application context, not globals; a report reads it, never keeps a copy.

#include <string>

namespace tarlo::core {

struct ReportParameters {
    // Describes the pupils in headings; begins with "for " or "where ".
    std::string ReportFilterText;
    bool ReportIncludesUnselected = false;
    bool ReportGroupBySex = false;
    // A field or an xBase expression; empty: no grouping.
    std::string ReportGroupField;
    bool ReportPageBreakPerGroup = false;
    int ReportGroupIndex = 0;
    std::string ReportGroupCaption;
    std::string ReportDataYear;  // four digits
    // "LastYearResultToThisYearTarget", "ThisYearTargetToNextYearTarget",
    // "CurrentResultToThisYearTarget" or "CurrentResultToNextYearTarget".
    std::string TargetProgressKind;

    // What the dispatcher's reset clears; the group index and caption, the data year and the
    // progress kind keep their values.
    void resetForDispatch() {
        ReportFilterText.clear();
        ReportIncludesUnselected = false;
        ReportGroupBySex = false;
        ReportGroupField.clear();
        ReportPageBreakPerGroup = false;
    }
};

}  // namespace tarlo::core
