#pragma once
// `TfmPGraph2Summary` without its pages: per report group, the average current result of each of
// the 26 aspects ("CohortResults"), or the average difference between the pupils' results and the
// average attainment values for their basis need and year group ("CohortComparison"), drawn as
// the results chart's cohort modes, with the page's titles and notes.

#include <string>
#include <vector>

#include "graphs/kinds/PGraphUtils.h"

namespace tarlo::core {
class AppContext;
}
namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::graphs {

class PGraph2Summary {
public:
    // `scaled` and `comparison` are the results-graph options the user chose.
    PGraph2Summary(core::AppContext &ctx, bool scaled, bool comparison);

    const std::string &mode() const { return mode_; }
    bool comparison() const { return mode_ == "CohortComparison"; }
    std::string marksNote() const;
    // "Comparison" only: the basis-need line and the note on average attainment values.
    std::string basisNeedText() const;
    std::string differenceNote() const;

    // A new group: every sum, count and flag cleared.
    void resetCohort();
    // Adds the pupil of the record (Averages.dbf open in NEED_YEAR order for the comparison).
    void countPupil(const dbf::Cursor &pupil);
    const std::vector<AspectResult> &aspects() const { return aspects_; }
    bool AverageRowFound() const { return averageRowFound_; }
    ChartSpec chart() const;

    std::string title(const dbf::Cursor &record) const;
    std::string groupHeader(const dbf::Cursor &record) const;

private:
    core::AppContext &ctx_;
    bool scaled_ = true;
    std::string mode_;
    std::vector<AspectResult> aspects_;
    bool averageRowFound_ = false;
};

}  // namespace tarlo::graphs
