#pragma once
// `TfmProgressionGuidance` without its controls: progress of one current NC year's cohort over a
// key stage transition. It holds the option chain (transition, NC year, analysis period, pupil
// filter, grouping, subject, basis need) as explicit states, filters the current-year table to the
// cohort, runs the progress engine and the group summaries, checks which start results have
// published quartiles, and describes the four 100 % charts (whole levels, quartiles, TARLO
// percentiles, TARLO points).
//
// The owner opens what the analysis needs (ComparisonTables) before FormCreate and closes it
// afterwards. Handlers take `byUser`: a box the window fills itself only updates its dependants.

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

class ProgressionGuidance {
public:
    ProgressionGuidance(const analysis::CompDataParts &parts, ui::UserInterface &ui);

    static std::string caption() { return "Key Stage transitions using Progression Materials"; }
    static int helpContext() { return 3640; }
    static constexpr const char *kNoPupilsMessage = CompGrphNew1::kNoPupilsMessage;

    void FormCreate();
    void FormClose();
    std::string windowCaption() const { return caption() + ScopeCaption; }
    const analysis::CompDataParts &parts() const { return parts_; }

    // ---- the option chain
    std::vector<std::string> transitionItems() const;
    int transitionIndex() const { return transition_; }
    const std::vector<std::string> &ncYearItems() const { return AvailableNcYears; }
    int ncYearIndex() const { return ncYear_; }
    bool ncYearEnabled() const { return ncYearEnabled_; }
    bool ncYearReadOnly() const { return AvailableNcYears.size() == 1; }
    const std::vector<GuidancePeriod> &periodItems() const { return periods_; }
    int periodIndex() const { return period_; }
    bool periodEnabled() const { return periodEnabled_; }
    bool periodReadOnly() const { return periods_.size() == 1; }
    bool selectionEnabled() const { return selectionEnabled_; }
    bool infoEnabled() const { return infoEnabled_; }

    const std::vector<std::string> &filterItems() const { return filterItems_; }
    // The item of the selection chosen (-1 until an NC year is), the chosen value's item.
    int filterIndex() const;
    analysis::CohortFilter FilterKind() const { return query_.selection.filter; }
    bool selectButtonVisible() const { return query_.selection.filter == analysis::CohortFilter::Custom; }
    bool condition1Visible() const { return analysis::cohortFilterHasValue(query_.selection.filter); }
    int condition1Width() const { return query_.selection.filter == analysis::CohortFilter::PupilPremium ? 155 : 91; }
    const std::vector<std::string> &condition1Items() const { return condition1Items_; }
    int condition1() const;
    // What the boxes chose: the pupils compared and the analysis of them, handed whole to each run.
    const analysis::CohortQuery &query() const { return query_; }
    const analysis::CohortSelection &selection() const { return query_.selection; }
    const std::vector<GroupChoice> &groupItems() const { return groupItems_; }
    int groupIndex() const;
    bool groupingEnabled() const { return selectionEnabled_ && query_.selection.filter != analysis::CohortFilter::Custom; }
    const std::vector<std::string> &basisNeedItems() const { return basisNeedItems_; }
    int basisNeedIndex() const;
    bool basisNeedReadOnly() const;
    const std::vector<std::string> &subjectItems() const { return subjectItems_; }
    int subjectIndex() const;
    bool plotByGroup() const { return query_.request.plot == analysis::CohortPlot::Groups; }
    const std::string &subjectGraphType() const { return subjectGraphType_; }
    bool ofstedFilter() const { return query_.request.ofstedFilter; }
    bool tarloShown() const { return showTarlo_; }
    std::string showTarloCaption() const { return showTarlo_ ? "Hide TARLO" : "Show TARLO"; }

    void cbKeyStageChange(int index);
    void cbNcYearChange(int index);
    void cbAnalyzeProgressChange(int index);
    void cbFilterDescriptionChange(int index, bool byUser);
    void cbCondition1Change(int index, bool byUser);
    void cbGroupConditionChange(int index, bool byUser);
    void cbSubjectSelectionChange(int index, bool byUser);
    void cbBasisNeedChange(int index, bool byUser);
    void cbSubjectGraphTypeChange(const std::string &type, bool byUser);
    void acPlotByGroupExecute();
    void acPlotBySubjectExecute();
    void acOfstedFilterExecute(bool on);
    void acShowTarloExecute();
    void sbChangeThresholdsClick(const std::function<bool(analysis::ThresholdDlg &)> &showModal);
    // `select` runs the pupil browser over the cohort's base condition; what it leaves in
    // parts.selection.CustomSelection is the selection (none: back to "All pupils").
    void sbSelectClick(const std::function<void(const std::string &baseCondition)> &select);

    // ---- the charts and the counts
    void RefreshGuidanceGraphs();
    void ClearGuidanceCharts();
    const ChartSpec &chart(int index) const { return charts_[static_cast<std::size_t>(index)]; }
    bool tabVisible(int index) const { return index < 2 || showTarlo_; }
    bool outputsEnabled() const { return drawn_; }
    int refreshCount() const { return refreshCount_; }
    const std::string &focus() const { return focus_; }
    const std::string &quartileWarning() const { return quartileWarning_; }
    std::string DescribeQuartileCoverage(int bar) const;
    const analysis::QuartileCoverage &coverage() const { return cohort_.coverage; }

    // The count labels: the selected pupils, then missing, progress, quartiles, out of range,
    // comparison possible (empty while hidden).
    std::string selectedPupilCountText() const { return infoEnabled_ ? std::to_string(queryRecCount_) : ""; }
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
    // SCHNAMEPUP order at its first record, and the charts rebuilt when pupil data changed.
    void drillDownClosed(bool pupilDataChanged);
    // The help hint of a chart's hint box.
    std::string helpHint(int chart) const;

    // A double-click on bar `bar` of tab `tab`: CompData.dbf restricted to the bar's group (the
    // whole cohort for "Prior attainment" on the first two tabs) while the matrix (levels and
    // quartiles tabs) or the spread (TARLO tabs) is shown; the restriction lifted and the return
    // steps run on every way out.
    void BarSeriesDblClick(int tab, int bar, const std::function<bool(const analysis::TransitionParams &)> &showMatrix,
                           const std::function<bool(const SpreadParams &)> &showSpread);
    // GroupDescription of a bar (with the authority's or school's name).
    std::string barGroupDescription(int tab, int bar);
    analysis::TransitionParams transitionParams(int tab, int bar) const;
    SpreadParams spreadParams(int tab, int bar) const;

    // State other windows and the report read.
    std::string StartKeyStage, EndKeyStage;
    int TransitionSpan = 0;
    std::vector<std::string> CandidateNcYears, AvailableNcYears, ClassChoices;
    std::string LastNcYear = "$$";
    std::string ScopeCaption, ScopeFilter;
    // The selection's test without the scope and the NC year, and with them.
    std::string SelectionFilter, GuidancePupilFilter;
    std::string FilterCaption, GroupDescription, GroupReportFilter, TransitionSubject;
    const analysis::ComparisonPoints &comparisonPoints() const { return query_.request.points; }
    analysis::PupilList SelectedPupilsList;
    // The last analysis drawn: its bars, counts, pupil lists and quartile coverage (no bars once
    // the charts are cleared).
    const analysis::CohortResult &result() const { return cohort_; }
    const std::vector<analysis::CompResultsRow> &bars() const { return cohort_.results.bars; }

    // ---- texts the report takes
    std::string transitionText() const;
    std::string ncYearText() const;
    std::string periodText() const;
    std::string subjectText() const;
    std::string groupText() const;
    std::string basisNeedText() const;
    const GuidancePeriod *currentPeriod() const;

private:
    void PrepareSelectionConditions(int filterIndex);
    void BuildSelectionFilter();
    void ApplyPupilFilter();
    void FillGroupChoices();
    void FillBasisNeedChoices();
    void PopulateSelectedNames();
    void ArrangeOptionControls();
    // The by-subject or by-aspect plot as the graph type asks.
    void keepPlot(bool byGroup);
    // The key stage transition whose quartile coverage the analysis checks.
    analysis::QuartileRequest quartileRequest() const;
    void DrawGuidanceCharts();
    GuidanceChartTexts chartTexts(int chart) const;
    bool allOptionsChosen() const;
    std::string yearGroupTest(const std::string &ncYear) const;
    std::string condition1Text() const;
    void disableSelection();
    bool groupedBars() const;
    void fillPopupFields(MarkDrillDown &d, int mark) const;

    analysis::CompDataParts parts_;
    ui::UserInterface &ui_;
    int transition_ = -1;
    int ncYear_ = -1;
    int period_ = -1;
    bool ncYearEnabled_ = false, periodEnabled_ = false, selectionEnabled_ = false, infoEnabled_ = false;
    std::vector<GuidancePeriod> periods_;
    std::vector<std::string> filterItems_;
    std::vector<analysis::CohortFilter> filterKinds_;
    // No selection is chosen until an NC year is.
    bool selectionChosen_ = false;
    std::vector<std::string> condition1Items_;
    analysis::CohortQuery query_;
    std::vector<GroupChoice> groupItems_;
    std::vector<std::string> basisNeedItems_;
    std::string keptBasisNeed_;
    std::vector<std::string> subjectItems_;
    std::string subjectGraphType_ = "Subject";
    bool showTarlo_ = false;
    int queryRecCount_ = 0;
    bool drawn_ = false;
    int refreshCount_ = 0;
    std::string focus_;
    std::string quartileWarning_;
    analysis::CohortResult cohort_;
    std::array<ChartSpec, kGuidanceChartCount> charts_;
};

}  // namespace tarlo::graphs
