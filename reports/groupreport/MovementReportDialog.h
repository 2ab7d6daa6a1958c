#pragma once
// The options of the progress analysis ("movement") report, without Qt: the start and end of the
// comparison from the analyses' year list, what the report analyses (groups of pupils in one
// subject or aspect, every subject, every aspect) and whether pupils are grouped by their
// comparison band. The group report window keeps one while it is open, so the choices stay
// between reports.

#include <string>
#include <vector>

#include "analysis/ComparisonPoints.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports::groupreport {

// A context of its own: 5320 is the newsletter window's, and F1 opens one page per context.
inline constexpr int kMovementReportHelpContext = 5325;

inline constexpr const char *kMovementNoStartYear = "Please specify the start year from which you wish to measure progress";
inline constexpr const char *kMovementNoEndYear = "Please specify the end year to which you wish to measure progress";
inline constexpr const char *kMovementSameYears = "Start and end year for progress comparison cannot be the same";
inline constexpr const char *kMovementStartAfterEnd = "Start year for progress comparison cannot be after end year";
inline constexpr const char *kMovementSameAcademicYear =
    "Start and end points for comparison cannot be in the same academic year";
extern const char *const kCurrentResultAsStart;
extern const char *const kCurrentResultAsEnd;

enum class MovementPlot { ByGroup, BySubject, ByAspect };

class MovementReportDialog {
public:
    MovementReportDialog(ui::UserInterface &ui, std::vector<analysis::YearChoice> years);

    const std::vector<analysis::YearChoice> &years() const { return years_; }

    // FormCreate's choices: plot by group, grouped by percentile band, no years chosen.
    void reset();

    // A year list's choice changed (index -1: none). Refusals and the current-result cautions are
    // warned; focus() then names the list that changed.
    void YearComboChange(bool startList, int index);
    // Report: the checks in their order; false leaves the dialog open with focus() set.
    bool bbReportClick();

    void setPlot(MovementPlot plot) { plot_ = plot; }
    MovementPlot plot() const { return plot_; }
    void setGroupByComparisonBand(bool on) { groupByBand_ = on; }
    bool groupByComparisonBand() const { return groupByBand_; }
    // Whether the band choice is on percentiles (else on actual vs expected levels).
    void setBandByPercentile(bool percentile) { bandByPercentile_ = percentile; }
    bool bandByPercentile() const { return bandByPercentile_; }
    bool bandChoiceEnabled() const { return groupByBand_; }

    bool GroupByPercentileBand() const { return groupByBand_ && bandByPercentile_; }
    bool GroupByResultBand() const { return groupByBand_ && !bandByPercentile_; }

    int startIndex() const { return start_; }
    int endIndex() const { return end_; }
    std::string startText() const;
    std::string endText() const;
    analysis::ComparisonPoints points() const;

    // "cbStartYear", "cbEndYear" or empty.
    const std::string &focus() const { return focus_; }

private:
    const char *refusal() const;
    bool isCurrentResult(int index) const;
    void warn(const std::string &text);

    ui::UserInterface &ui_;
    std::vector<analysis::YearChoice> years_;
    int start_ = -1, end_ = -1;
    MovementPlot plot_ = MovementPlot::ByGroup;
    bool groupByBand_ = true;
    bool bandByPercentile_ = true;
    std::string focus_;
};

}  // namespace tarlo::reports::groupreport
