#pragma once
// `TfmSummaryGraph` without its pages: per report group, how many pupils reach each outcome level
// of one aspect or subject group in the current year, as percentages of the group over the levels
// of PAxis.dbf (the "NC" or the "PS" rows), with the page's title and introduction.

#include <string>
#include <string_view>
#include <vector>

#include "graphs/model/ChartSpec.h"

namespace tarlo::core {
class AppContext;
}
namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::graphs {

// The outcome level a score falls in, by the authority's own level steps (half levels below 4,
// whole levels to 22, steps of three to 32, whole levels above); -1 for a score not above 0.
int summaryLevelIndex(std::string_view laNumber, double score);

class SummaryGraph {
public:
    // `subject`: an aspect's result field or a subject-group code. Reads the levels of the
    // subject's scale from PAxis.dbf (opened when closed).
    SummaryGraph(core::AppContext &ctx, std::string subject);

    const std::string &displayName() const { return name_; }
    const std::string &scale() const { return scale_; }
    std::string intro() const;
    const std::vector<std::string> &levels() const { return levels_; }

    // A new group.
    void resetCounts();
    // Counts the pupil of the record; a pupil without a result, or whose level lies outside the
    // list, counts neither at a level nor in the total.
    void countPupil(const dbf::Cursor &pupil);
    const std::vector<int> &counts() const { return counts_; }
    int total() const { return total_; }
    // The group's bars: the percentage of the group at each level (0 throughout for an empty group).
    ChartSpec chart() const;

    // The page title for the group of `record` (ReportFilterText, ReportGroupField and sex from
    // the report parameters), and the group heading beside it.
    std::string title(const dbf::Cursor &record) const;
    std::string groupHeader(const dbf::Cursor &record) const;

private:
    double valueOf(const dbf::Cursor &pupil) const;
    std::string sexTitle(const dbf::Cursor &record) const;
    std::string sexHeading(const dbf::Cursor &record) const;

    core::AppContext &ctx_;
    std::string subject_;
    bool group_ = false;
    std::string name_;
    std::string scale_;
    std::vector<std::string> levels_;
    std::vector<int> counts_;
    int total_ = 0;
};

}  // namespace tarlo::graphs
