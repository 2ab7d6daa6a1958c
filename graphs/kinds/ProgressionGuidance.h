#pragma once
// `TfmProgressionGuidance` without its controls: progress of one current NC year's cohort over a
// key stage transition. Given the window's options (analysis/GuidanceOptions.h) after each
// choice, it puts the cohort on the current-year table and says whether the charts are to be
// drawn; the window then runs the progress engine and the group summaries with the options'
// query (ProgressionGuidanceRun.h) and hands the query and the result back to be described: the
// four 100 % charts (whole levels, quartiles, TARLO percentiles, TARLO points), the counts, the
// hints and drill-downs, the printable pages, the export and the report's inputs.
//
// The owner opens what the analysis needs (ComparisonTables) before FormCreate and closes it
// afterwards.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/CohortAnalysis.h"
#include "analysis/CohortSelection.h"
#include "analysis/CompResults.h"
#include "analysis/GuidanceOptions.h"
#include "analysis/ComparisonPoints.h"
#include "analysis/QuartileCoverage.h"
#include "analysis/TransitionMatrix.h"
#include "core/conversions/NcYears.h"
#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/kinds/CompGrphNew2.h"
#include "graphs/model/ChartSpec.h"

namespace tarlo::core {
struct YearGlobals;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::analysis {
class ThresholdDlg;
}

namespace tarlo::graphs {

// ---- transitions and analysis periods (the options' own)

using analysis::guidanceNcYears;
using analysis::GuidanceNcYears;
using analysis::GuidancePeriod;
using analysis::guidancePeriods;
using analysis::GuidanceTransition;
using analysis::guidanceTransitions;
using analysis::insufficientHistoryText;
using analysis::kKs2ToKs4;
using analysis::kNoPeriodItemsText;
using analysis::kNoScopeRecordText;
using analysis::noNcYearOfferedText;
using analysis::noSelectedPupilText;

// ---- the bars and the charts

enum GuidanceChart { ChartProgress = 0, ChartQuartiles, ChartTarloPercentiles, ChartTarloLevels, kGuidanceChartCount };

// The view names ("Number of levels progress" ...).
const char *guidanceViewName(int chart);
// The chart with its series and no points; `ks2ToKs4` puts "4 or more levels" into the legend.
ChartSpec emptyGuidanceChart(int chart, bool ks2ToKs4);
struct GuidanceChartTexts {
    std::vector<std::string> title;
    std::string bottomTitle;
    bool bottomLabels = false;
    int bottomAngle = 0;
};
ChartSpec guidanceChart(int chart, bool ks2ToKs4, const std::vector<analysis::CompResultsRow> &bars, const GuidanceChartTexts &t);

// ---- the window

// What the options choose from, read from the program's lookups and settings when the window
// opens.
analysis::GuidanceSources guidanceSources(const analysis::CompDataParts &parts);

class ProgressionGuidance {
public:
    ProgressionGuidance(const analysis::CompDataParts &parts, ui::UserInterface &ui);

    static std::string caption() { return "Key Stage transitions using Progression Materials"; }
    static int helpContext() { return analysis::kGuidanceHelpContext; }
    static constexpr const char *kNoPupilsMessage = CompGrphNew1::kNoPupilsMessage;

    // Starts with nothing chosen: options() are a new window's.
    void FormCreate();
    void FormClose();
    std::string windowCaption() const { return caption() + ScopeCaption; }
    const analysis::CompDataParts &parts() const { return parts_; }

    // ---- the options described
    // The window holds its options by value and hands them over after each choice with what the
    // choice asks: its messages told, the selection put on the current-year table again, the
    // charts cleared. True when the charts are to be drawn again: the window runs the analysis
    // and hands the result to describe().
    [[nodiscard]] bool update(const analysis::GuidanceOptions &options, const analysis::GuidanceStep &step);
    const analysis::GuidanceOptions &options() const { return options_; }
    // Who is in an NC year, read from the current-year table (left on that NC year's records).
    analysis::YearPupils yearPupils();
    // The pupil browser over the NC year's pupils selected for assessment: `select` leaves the
    // ticked records in parts.selection.CustomSelection; they are returned (none: none ticked).
    std::optional<dbf::RecordSet> browsePupils(const std::function<void(const std::string &baseCondition)> &select);
    // The thresholds changed through the dialog; true when the charts are to be drawn with them.
    [[nodiscard]] bool sbChangeThresholdsClick(const std::function<bool(analysis::ThresholdDlg &)> &showModal);

    const analysis::CohortQuery &query() const { return query_; }
    const analysis::CohortSelection &selection() const { return query_.selection; }
    analysis::CohortFilter FilterKind() const { return query_.selection.filter; }
    int groupIndex() const { return options_.groupIndex(); }
    bool groupingEnabled() const { return options_.groupingEnabled(); }
    bool plotByGroup() const { return options_.plotByGroup(); }
    const std::string &subjectGraphType() const { return options_.graphType(); }
    bool ofstedFilter() const { return options_.ofstedFilter(); }
    bool tarloShown() const { return options_.tarloShown(); }
    std::string showTarloCaption() const { return tarloShown() ? "Hide TARLO" : "Show TARLO"; }

    // ---- the charts and the counts
    // Whether the charts can be drawn from the options last handed over: every choice made and
    // someone in the cohort (else says so and leaves the charts empty). The charts are cleared
    // either way until a result is described.
    [[nodiscard]] bool readyToDraw();
    // The analysis the window ran with `query` (the options' query) described: the charts drawn,
    // the counts, the quartile warning, and the results it could not place told.
    void describe(const analysis::CohortQuery &query, analysis::CohortResult result);
    void ClearGuidanceCharts();
    const ChartSpec &chart(int index) const { return charts_[static_cast<std::size_t>(index)]; }
    bool tabVisible(int index) const { return index < 2 || tarloShown(); }
    bool outputsEnabled() const { return drawn_; }
    int refreshCount() const { return refreshCount_; }
    const std::string &focus() const { return focus_; }
    const std::string &quartileWarning() const { return quartileWarning_; }
    std::string DescribeQuartileCoverage(int bar) const;
    const analysis::QuartileCoverage &coverage() const { return cohort_.coverage; }

    // The count labels: the selected pupils, then missing, progress, quartiles, out of range,
    // comparison possible (empty while hidden).
    std::string selectedPupilCountText() const { return options_.infoEnabled() ? std::to_string(queryRecCount_) : ""; }
    int selectedPupilCount() const { return queryRecCount_; }
    std::array<std::string, 5> countTexts() const;
    std::array<std::string, 5> summaryLabels() const;
    // "out of\r<n x 18>\rpossible\rresults" while plotting by subject with a drawing.
    std::string totalResultText() const;
    std::string lowThresholdText() const;
    std::string highThresholdText() const;

    // The report menus' captions: name, progress, quartile, percentile, points entries, then
    // the "all pupils" submenu.
    std::array<std::string, 6> SetReportMenuCaptions() const;

    // The printable page of a tab's chart: "PG" for the levels and quartiles tabs, "Comp1" for the
    // TARLO tabs.
    ChartPageRequest chartPage(int tab) const;

    // CompData.dbf to an Excel workbook ("Key Stage transitions using Progression Materials").
    void acExportExecute();

    // A right-click on a chart over bar `bar` (-1 off the bars): the caption of the group entries
    // ("Report for 'Class: 6A' only"), empty when the bars are not groups; sets GroupReportFilter
    // (emptied when there is no group).
    std::string DBChartMouseUp(int bar);

    // ---- the drill-downs
    // The pupil list behind a mark of a chart (series by position in the chart) and its hint;
    // the hint drops the TARLO part of the lines while TARLO is hidden.
    const analysis::PupilList *markList(int chart, int series, int index, std::string &band) const;
    std::string markHint(int chart, int series, int index) const;
    MarkDrillDown markDrillDown(int chart, int series, int index);
    // The summary counts: 0 the selected pupils, then missing, results exist, quartiles exist,
    // out of range, comparison possible. An empty list says so and gives nothing.
    std::string summaryHint(int mark) const;
    std::optional<MarkDrillDown> summaryDrillDown(int mark);
    // After any drill-down window: the pupil filter back, taMinus0 in
    // SCHNAMEPUP order at its first record; true when pupil data changed and the charts are to
    // be drawn again.
    [[nodiscard]] bool drillDownClosed(bool pupilDataChanged);
    // The help hint of a chart's hint box.
    std::string helpHint(int chart) const;

    // A double-click on bar `bar` of tab `tab`: CompData.dbf restricted to the bar's group (the
    // whole cohort for "Prior attainment" on the first two tabs) while the matrix (levels and
    // quartiles tabs) or the spread (TARLO tabs) is shown; the restriction lifted and the return
    // steps run on every way out. True when the charts are to be drawn again.
    [[nodiscard]] bool BarSeriesDblClick(int tab, int bar, const std::function<bool(const analysis::TransitionParams &)> &showMatrix,
                           const std::function<bool(const SpreadParams &)> &showSpread);
    // GroupDescription of a bar (with the authority's or school's name).
    std::string barGroupDescription(int tab, int bar);
    analysis::TransitionParams transitionParams(int tab, int bar) const;
    SpreadParams spreadParams(int tab, int bar) const;

    // State other windows and the report read: the transition's key stages, the scope, the
    // selection's caption and its test without the scope and the NC year, and with them.
    std::string StartKeyStage, EndKeyStage;
    std::string ScopeCaption, ScopeFilter;
    std::string SelectionFilter, GuidancePupilFilter;
    std::string FilterCaption, GroupDescription, GroupReportFilter;
    const analysis::ComparisonPoints &comparisonPoints() const { return query_.request.points; }
    analysis::PupilList SelectedPupilsList;
    // The last analysis drawn: its bars, counts, pupil lists and quartile coverage (no bars once
    // the charts are cleared).
    const analysis::CohortResult &result() const { return cohort_; }
    const std::vector<analysis::CompResultsRow> &bars() const { return cohort_.results.bars; }

    // ---- texts the report takes
    std::string transitionText() const { return options_.transitionText(); }
    std::string ncYearText() const { return options_.ncYearText(); }
    std::string periodText() const { return options_.periodText(); }
    std::string subjectText() const { return options_.subjectText(); }
    std::string groupText() const { return options_.groupText(); }
    std::string basisNeedText() const { return options_.basisNeedText(); }
    const GuidancePeriod *currentPeriod() const { return options_.period(); }

private:
    void BuildSelectionFilter();
    void ApplyPupilFilter();
    void DrawGuidanceCharts();
    GuidanceChartTexts chartTexts(int chart) const;
    bool groupedBars() const;
    void fillPopupFields(MarkDrillDown &d, int mark) const;

    analysis::CompDataParts parts_;
    ui::UserInterface &ui_;
    // The options as the window last handed them over, and their query.
    analysis::GuidanceOptions options_;
    analysis::CohortQuery query_;
    int queryRecCount_ = 0;
    bool drawn_ = false;
    int refreshCount_ = 0;
    std::string focus_;
    std::string quartileWarning_;
    analysis::CohortResult cohort_;
    std::array<ChartSpec, kGuidanceChartCount> charts_;
};

}  // namespace tarlo::graphs
