#pragma once
// What the comparison of progress window and the key stage transition window share about their
// cohort's drawing: the lines of the selected pupils, the filter of one bar's group, the summary
// marks' hints, the counts and the fields of a mark's pupil list. The groupings and basis needs on
// offer before a run are the analysis's (analysis/CohortChoices.h).

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/CohortAnalysis.h"
#include "analysis/CohortChoices.h"
#include "analysis/CompResults.h"
#include "graphs/kinds/ChartMarksPopup.h"

namespace tarlo::core {
struct InstallationFlags;
struct SubjectTable;
class TableComponent;
}  // namespace tarlo::core

namespace tarlo::graphs {

using analysis::BasisNeedChoices;
using analysis::basisNeedChoices;
using analysis::cohortGroupChoices;
using analysis::GroupChoice;
using analysis::GroupChoiceRules;

using analysis::choiceIndex;
using analysis::groupChoiceIndex;
using analysis::subjectChoiceIndex;

// What a double-click on a mark opens: the pupil list window over these lines.
struct MarkDrillDown {
    std::string caption;
    std::string bandCaption;
    std::vector<std::string> lines;
    std::string groupReportFilter;
    bool summaryMark = false;
    // What the pupil list is given: its fields and the texts of the per-pupil window's caption;
    // `groupReports` when the group's two reports belong on its menu.
    ChartMarksFields fields;
    DrillDownCallerTexts texts;
    bool groupReports = false;
    // The captions of the list's two report menus (the guidance window's lists).
    std::string reportAllMenu, reportGroupMenu;
    // The band reports the window offers on the list's menu (the window's view fills them).
    std::vector<PopupReportItem> reports;
};

// The selected pupils of the current-year table as filtered, one line each:
// "recno=[school, ]surname[, forename] (needs)" (schools with an authority's or several
// authorities' data, forenames left out over several authorities).
analysis::PupilList selectedPupilLines(core::TableComponent &year, const core::InstallationFlags &inst);

// The condition on CompData.dbf for the pupils of the bar of `groupValue`.
std::string groupBarFilter(const std::string &groupValue);

// The hint of a summary mark over these lines ("There is no pupil data to display" without any).
std::string summaryMarkHint(const std::vector<std::string> &lines);

// The counts beside a chart, read from the drawn analysis's count table as the printed pages read
// them.
class CohortCounts {
public:
    explicit CohortCounts(const analysis::CohortResult &result) : table_(result.countTable()) {}
    int number(analysis::CohortCount which) const { return analysis::CohortResult::count(table_, which); }
    std::string text(analysis::CohortCount which) const { return std::to_string(number(which)); }
    // The results the selected pupils could have: 18 subjects or 26 aspects each (`graphType`
    // "Subject" or "Aspect").
    int possibleResults(const std::string &graphType) const {
        return number(analysis::CohortCount::Selected) * (graphType == "Aspect" ? 26 : 18);
    }

private:
    table::ReportTable table_;
};

// The fields both windows give a mark's pupil list; `mark` is the summary mark (0 all selected
// pupils) or -1 for a chart mark.
void fillCohortPopupFields(MarkDrillDown &d, int mark, const std::string &callerName, const std::string &pupilFilter,
                           bool bySections);

}  // namespace tarlo::graphs
