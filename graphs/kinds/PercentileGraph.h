#pragma once
// `TfmPercentileGraph` without its widgets: the national percentile curves of one subject and
// basis need, with either the school's current results as counted points (the school view, each
// point drilling down to its pupils) or one pupil at a time stepped through the current-year
// table ("MultiPupil"; "SinglePupil" shows the current pupil only). The Qt window binds its
// controls to this class; the chart itself is the PercentileChart's.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/PercentileOptions.h"
#include "graphs/kinds/ChartMarksPopup.h"
#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/kinds/PctlGrph.h"
#include "graphs/kinds/PupilChartParts.h"

namespace tarlo::core {
struct InstallationFlags;
struct LookupLists;
}  // namespace tarlo::core
namespace tarlo::dbf {
class Cursor;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::graphs {

// One plotted point of the school's results: a year group and a whole score, with the pupils there
// as pupil-list lines ("<recno>=<name> (<needs>): <level>").
struct SchoolMark {
    int year = 0;
    double score = 0;
    std::vector<std::string> lines;
};

// The condition on taMinus0 for the school plot: the school in scope (or, with only an LA chosen,
// its LA), the need's part ("Ignore": none; a learning difficulty; else either other need), and
// SELECTED. Values enter as quoted literals.
std::string schoolResultsFilter(const core::InstallationFlags &inst, const std::vector<std::string> &learningDifficulties,
                                std::string_view need);

// The pupils `current` shows (in its filter), counted by year group and rounded score in that
// order; a pupil without a result makes no point. Each point's lines come in school and name order.
std::vector<SchoolMark> countSchoolResults(const core::LookupLists &lookups, const core::InstallationFlags &inst,
                                           dbf::Cursor &current, std::string_view subjectCode);

// The window's choices to begin with: the subjects as the subject tree lists them, the basis
// needs as the installation offers them.
analysis::PercentileOptions percentileOptions(const PupilChartParts &parts);

class PercentileGraph {
public:
    // `mode`: "Standard" (the school view), "MultiPupil" or "SinglePupil". The pupil views compare
    // on `reportBasisNeed`, the basis need the report was asked for ("Default", a need code,
    // "Ignore"); the school view has a choice of its own.
    PercentileGraph(PupilChartParts parts, ui::UserInterface &ui, std::string mode,
                    std::string reportBasisNeed = "Ignore");

    static int helpContext() { return 3600; }

    // `choice`: what the window's boxes chose to begin with (analysis::PercentileOptions).
    void FormCreate(const analysis::PercentileChoice &choice);
    void FormClose();

    bool schoolView() const { return !pupilMode_; }
    bool navigationEnabled() const { return mode_ == "MultiPupil"; }
    const std::string &caption() const { return caption_; }
    const std::string &PercentileScopeText() const { return scopeText_; }
    PercentileChart &percentiles() { return *chart_; }
    const ChartSpec &chart() const { return chart_->chart; }

    // The curves of the chosen subject (and, in the school view, need), with whatever the tool
    // bar shows over them.
    void apply(const analysis::PercentileChoice &choice);
    const analysis::PercentileChoice &choice() const { return choice_; }

    // ---- the tool bar's view
    bool actionsEnabled() const { return actionsEnabled_; }
    bool targetsVisible() const;
    std::string showSchoolCaption() const;
    // The curves shown as `view` says: what changed from the view shown is redrawn.
    void show(const analysis::PercentileView &view);
    const analysis::PercentileView &view() const { return view_; }

    // ---- the pupil view
    // dsPupils moved (or the view opened): the summary line and the pupil's plot.
    void pupilChanged();
    const std::string &pupilSummary() const { return pupilSummary_; }
    void first();
    void prior();
    void next();
    void last();

    // ---- the school plot
    const std::vector<SchoolMark> &schoolMarks() const { return marks_; }
    const std::string &SchoolResultsFilter() const { return schoolFilter_; }
    // The mark's hint ("Double-click chart mark ..." and its pupils), empty off the marks.
    std::string markHint(int mark) const;
    // The list behind a mark: its caption and fields.
    struct MarkList {
        std::string caption;
        ChartMarksFields fields;
    };
    MarkList markDrillDown(int mark) const;
    // After the list closed: the need again, the filter again, the graph rebuilt once when pupil
    // data changed.
    void drillDownClosed(bool pupilDataChanged);

    // ---- print and save
    ChartPageRequest page() const;

private:
    void ApplyChangesToPercentileGraph();
    void PlotSchoolResults(bool show);
    void EnableActions() { actionsEnabled_ = true; }
    std::string subjectCode() const { return chart_->PercentileSubjectCode; }
    void applySchoolFilter();
    void plotPupil();
    void showSchool(bool on);

    PupilChartParts parts_;
    ui::UserInterface &ui_;
    std::string mode_;
    std::string reportBasisNeed_;
    bool pupilMode_ = false;
    std::unique_ptr<PercentileChart> chart_;
    std::string caption_;
    std::string scopeText_;
    analysis::PercentileChoice choice_;
    bool actionsEnabled_ = false;
    analysis::PercentileView view_;
    std::string pupilSummary_;
    std::vector<SchoolMark> marks_;
    std::string schoolFilter_;
};

}  // namespace tarlo::graphs
