#pragma once
// What the key stage transition progress analysis report is given before it is created: the
// guidance window fills it, the report (TfmProgressionGuidanceReport.h) lays its table out under
// these headings.

#include <functional>
#include <string>
#include <vector>

#include "reports/defs/CompDataReportInputs.h"
#include "reports/defs/GuidanceTable.h"

namespace tarlo::reports {

// Everything the report is given before it is created: its own texts and choices beside what
// every CompData.dbf report takes.
struct GuidanceReportInputs : CompDataReportInputs {
    std::string titlePrefix;   // "Key Stage 1 to Key Stage 2 for '"
    std::string groupSubject;  // the subject when plotted by group
    std::string titleSuffix;   // "' for current NC Year Y06"
    std::string years;         // the analysis period
    std::string filterDescription;
    std::string groupCaption;  // the grouping, "Subject" or "Aspect"; empty when ungrouped
    std::string startText;     // "result for Key Stage 1 (Summer 2007)"
    std::string endText;       // "result for Key Stage 2 (current result for 2010/2011)"
    bool byGroup = true, bySubject = false, byAspect = false;
    GuidanceBand band = GuidanceBand::None;
    bool showTarlo = false;
    bool ofstedFilter = false;
    bool ks2ToKs4 = false;
    std::string startKeyStage = "KS1";
    std::string quartileWarning;  // plotted by group
    // Plotted by subject or aspect: the quartile note of the bar whose GROUP_VAL is given.
    std::function<std::string(const std::string &groupValue)> quartileWarningOf;
    // Subject (PSubjects SUBJECT) or aspect names by GROUP_KEY.
    std::vector<std::string> subjectNames;
};

}  // namespace tarlo::reports
