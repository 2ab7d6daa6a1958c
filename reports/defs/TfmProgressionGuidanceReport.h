#pragma once
// The key stage transition progress analysis report: pupil by pupil, the start and end results in
// Progression Materials terms, the whole levels of progress (colour-coded), the quartiles of the
// pupil's start and the quartile band reached, and optionally the TARLO comparison; each group on
// pages of its own, numbered from 1, with its introduction and a summary of counts and
// percentages. The rows are CompData.dbf's as the caller left the cursor (order GROUP_NAME or a
// band order, a filter for one group): the guidance table (GuidanceTable.h) laid out by the one
// table report under each group's heading.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/common/ReportFooter.h"
#include "reports/defs/GuidanceTable.h"
#include "reports/document/Report.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

class TableReport;

// Everything the report is given before it is created.
struct GuidanceReportInputs {
    std::string titlePrefix;    // "Key Stage 1 to Key Stage 2 for '"
    std::string groupSubject;   // the subject when plotted by group
    std::string titleSuffix;    // "' for current NC Year Y06"
    std::string years;          // the analysis period
    std::string filterDescription;
    std::string groupCaption;   // the grouping, "Subject" or "Aspect"; empty when ungrouped
    std::string startText;      // "result for Key Stage 1 (Summer 2007)"
    std::string endText;        // "result for Key Stage 2 (current result for 2010/2011)"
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
    std::string reportGroupField;  // "GROUP_VAL" when grouped
    std::string basisNeedChoice = "Ignore";
    std::string percentileNote;
    int lowThreshold = -5, highThreshold = 5;
    bool schoolNumberBeforeName = false;
    std::string fullSystemTitle;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

class TfmProgressionGuidanceReport {
public:
    static constexpr const char *kReportTitle = "Key Stage transition progress analysis report";

    TfmProgressionGuidanceReport(GuidanceReportInputs inputs, dbf::Cursor &compData);
    ~TfmProgressionGuidanceReport();
    Report &report();
    const table::ReportTable &table() const;

private:
    GuidanceReportInputs in_;
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
