/*
 * Turns the state of the guidance window into the inputs of the key stage transition report and
 * runs a preview on them. displayProgressionGuidanceReport calls guidanceReportInputs first,
 * because the band worked out there also picks the index in which CompData.dbf is shared. The
 * table then stays shared for as long as the preview call lasts.
 */
#include "graphs/page/GuidanceReportRun.h"

#include <algorithm>
#include <string>

#include "analysis/CompData.h"
#include "core/LookupLists.h"
#include "core/modules/TdmTemporary.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/kinds/ProgressionGuidance.h"

namespace tarlo::graphs {

reports::GuidanceReportInputs guidanceReportInputs(const ProgressionGuidance &window, int order) {
    reports::GuidanceReportInputs in;
    const bool byGroup = window.plotByGroup();
    const std::string &graphType = window.subjectGraphType();
    const std::string &start = window.StartKeyStage, &end = window.EndKeyStage;
    in.titlePrefix = window.transitionText() + " for '";
    in.groupSubject = byGroup ? window.subjectText() : std::string();
    in.titleSuffix = "' for current NC Year " + window.ncYearText();
    in.years = window.periodText();
    in.filterDescription = window.FilterCaption;
    in.byGroup = byGroup;
    in.bySubject = !byGroup && graphType == "Subject";
    in.byAspect = !byGroup && graphType == "Aspect";
    // Clamped to the five bands, so 7 becomes 4 and -1 becomes 0; the same number later indexes
    // the list of five index names.
    in.band = static_cast<reports::GuidanceBand>(std::clamp(order, 0, 4));
    in.showTarlo = window.tarloShown();
    in.ofstedFilter = window.ofstedFilter();
    in.ks2ToKs4 = window.options().transitionIndex() == kKs2ToKs4;
    in.startKeyStage = start;
    in.quartileWarning = byGroup ? window.DescribeQuartileCoverage(0) : std::string();
    // The report reads the coverage of the bar whose group it prints.
    in.quartileWarningOf = [coverage = window.coverage(), bars = window.bars(), start, end](const std::string &value) {
        // The position of the first bar with this group value is what the coverage is asked for; a
        // value that no bar carries gets the "unchecked" text below. Coverage, bars and key stages
        // are captured by value, so the lookup does not go back to the window.
        for (std::size_t i = 0; i < bars.size(); ++i)
            if (bars[i].groupValue == value) return coverage.describe(static_cast<int>(i), start, end);
        return std::string("Availability of PM quartiles unchecked - no results to display");
    };
    const analysis::CompDataParts &parts = window.parts();
    in.subjectNames = in.byAspect ? parts.lookups.AspectNames : parts.lookups.SubjectCodes;
    const bool grouped = byGroup && window.groupIndex() > 0;
    in.groupCaption = byGroup ? (grouped ? window.groupText() : std::string()) : graphType;
    // Empty in one case only: a plot by group with no group chosen (index 0 or below). Plots by
    // subject or aspect are grouped on GROUP_VAL too.
    in.reportGroupField = grouped || !byGroup ? "GROUP_VAL" : "";
    // The start and end texts come from the period item itself.
    if (const GuidancePeriod *p = window.currentPeriod()) {
        // The last character of the key stage is its digit, so a stage ending in 2 reads "result
        // for Key Stage 2 (...)". The empty check matters because size() - 1 would wrap round and
        // substr would throw.
        const std::string startDigit = start.empty() ? "" : start.substr(start.size() - 1);
        const std::string endDigit = end.empty() ? "" : end.substr(end.size() - 1);
        in.startText = "result for Key Stage " + startDigit + " (" + p->startText + ")";
        in.endText = std::string(p->endIsTarget ? "target" : "result") + " for Key Stage " + endDigit + " (" +
                     p->endText + ")";
    }
    reports::fillCompDataReportInputs(in, parts, window.basisNeedText());
    return in;
}

void displayProgressionGuidanceReport(const ProgressionGuidance &window, int order, bool oneGroup,
                                      const std::function<void(const reports::GuidanceReportInputs &)> &preview) {
    const reports::GuidanceReportInputs in = guidanceReportInputs(window, order);
    static const char *const orders[] = {"GROUP_NAME", "GRPPROGNAM", "GRPQTLNAM", "GRPPCTLNAM", "GRPRESNAM"};
    // `shared` must be a named local: its destructor gives the table back, so `preview` has to be
    // finished with the data when it returns.
    const CompDataSharedForReport shared(window.parts().temporary.taCompData, orders[static_cast<int>(in.band)],
                                         oneGroup ? window.GroupReportFilter : std::string());
    preview(in);
}

}  // namespace tarlo::graphs
