#pragma once
// `TfmCompGrphNew1` without its controls: the comparison of a selection's progress between two
// assessment points with the progress expected of them. The window holds the choices
// (analysis::ComparisonOptions) and hands them to each call: this puts the selection on the
// current-year table, checks the chosen points and says when the graph is to be drawn again; the
// window then runs the cohort analysis of the options' query (ComparisonRun.h) and hands the query
// and the result back to be described: for each group, subject or aspect a 100 % stacked bar of
// the pupils below, at and above expected progress, in percentile or point terms, the pupil lists
// behind every mark, the reports, the workbook and the printable page.
//
// The owner opens the year tables, Pupils.dbf, Gcse.dbf, the fitted percentiles, the quartiles and
// CompData.dbf and CompResults.dbf (exclusively) before FormCreate and closes them afterwards.

#include <array>
#include <optional>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/CohortAnalysis.h"
#include "analysis/CohortSelection.h"
#include "analysis/CompData.h"
#include "analysis/CompResults.h"
#include "analysis/ComparisonOptions.h"
#include "analysis/ComparisonPoints.h"
#include "graphs/kinds/ChartMarksPopup.h"
#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/kinds/CohortOptions.h"
#include "graphs/kinds/CompGrphNew2.h"
#include "graphs/model/ChartSpec.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::analysis {
class ThresholdDlg;
}

namespace tarlo::graphs {

// The series of the comparison chart, by position.
enum ComparisonSeries {
    SeriesBelowPctl = 0,
    SeriesMeetsPctl,
    SeriesAbovePctl,
    SeriesBelowResult,
    SeriesAboveResult,
    SeriesBelowPctlMarks,
    SeriesMeetsPctlMarks,
    SeriesAbovePctlMarks,
    SeriesBelowResultMarks,
    SeriesAboveResultMarks,
    kComparisonSeriesCount
};

// What the chart says besides its bars.
struct ComparisonChartTexts {
    std::array<std::string, 4> title;
    std::string bottomTitle;
    bool bottomLabels = true;
    int bottomAngle = 0;
};

// The ten series of an empty chart in the percentile or the points view.
ChartSpec emptyComparisonChart(bool percentiles);
// Switches the chart between the views without touching its points.
void setComparisonView(ChartSpec &chart, bool percentiles);
// The chart of the bars.
ChartSpec comparisonChart(const std::vector<analysis::CompResultsRow> &bars, const ComparisonChartTexts &texts,
                          bool percentiles);

// The name a lookup table gives a group value (an authority's by its number, on index `tag`), or
// `unknown`; the table's open state and order are put back.
std::string groupLookupName(core::TableComponent &table, const char *tag, const std::string &value,
                            std::string_view field, const char *unknown);

// What the movement report of the pupils behind the graph is given before it is created.
struct MovementReportInputs {
    bool GroupByPercentileBand = false;
    bool GroupByResultBand = false;
    std::string MovementReportTitle;
    std::string MovementReportScope;
    std::string MovementReportGroupCaption;
    std::string MovementReportStartText;
    std::string MovementReportEndText;
    // The condition on CompData.dbf for one bar's group; empty for all pupils.
    std::string MovementReportFilter;
    std::string ReportGroupField;
    // The basis need the graph was drawn on, which the report states and compares on.
    std::string BasisNeed;
};

// CompData.dbf to an Excel workbook the user names, proposed as `fileName` in the saved-reports
// folder; an existing file is replaced only after Yes, and only once the new one is whole.
void exportCompDataWorkbook(const analysis::CompDataParts &parts, ui::UserInterface &ui, const std::string &fileName,
                            const std::vector<table::ReportTable> &more = {});

// The four report choices of the tool bar's and the chart's menus.
enum class MovementReportChoice { AllByBand, AllByName, GroupByBand, GroupByName };

// Previews the movement report over CompData.dbf as the window left it (shared, in the report's
// order, filtered); may throw.
using MovementReportPreview = std::function<void(const MovementReportInputs &)>;

// The chart's right-click menu: the two reports of the clicked bar's group, when there is one.
struct GroupMenuItems {
    bool shown = false;
    std::string byBand;  // "Report for 'Class: 4B' only, by comparison band"
    std::string byName;
};

class CompGrphNew1 {
public:
    CompGrphNew1(const analysis::CompDataParts &parts, ui::UserInterface &ui);

    static std::string caption() { return "Comparison of progress vs expectations"; }
    static int helpContext() { return 3610; }
    static constexpr const char *kNoPupilsMessage =
        "There are no pupils selected for TARLO assessment who match your criteria - please make another choice";

    // What the analysis reads and writes, and the user interface the logic tells its messages
    // through: the window runs the analysis with them.
    const analysis::CompDataParts &parts() const { return parts_; }
    ui::UserInterface &ui() const { return ui_; }
    // The caption followed by the installation's scope (" for all schools").
    std::string windowCaption() const { return caption() + analysis::cohortScope(parts_.installation).caption; }
    // What the window's options read: the program's lists and settings.
    analysis::ComparisonOptionParts optionParts() const { return analysis::comparisonOptionParts(parts_); }
    // The browser's selection of an earlier window is forgotten.
    void FormCreate();
    void FormClose();

    // ---- after a choice (the window's options hold the choices; each call is handed them)
    // A call that returns true asks for the graph again: the window then draws it
    // (drawComparison), which runs the analysis only when every choice is made.
    // The selection as the options now hold it: its filter texts, and its pupils on the
    // current-year table, counted and listed. No pupils with the boxes not all chosen is said at
    // once and the graph cleared (with every box chosen the refresh says so itself).
    void selectionChanged(const analysis::ComparisonOptions &o);
    // A point chosen: the points checked (a refusal told, the graph cleared, the box named for the
    // focus). True when they stand: chosen by the user, the window tells the caution on a current
    // result and draws the graph again (pointChosenByUser).
    [[nodiscard]] bool pointChosen(const analysis::ComparisonOptions &o, bool startBox);
    // The pupils ticked in the browser when it closed.
    const std::optional<dbf::RecordSet> &browserSelection() const;
    // "Change": the thresholds dialog shown by `showModal`; the graph is to be drawn with them.
    [[nodiscard]] bool changeThresholds(const std::function<bool(analysis::ThresholdDlg &)> &showModal);
    // The chart switched to the view the options show (percentiles or points) without a run.
    void showView(const analysis::ComparisonOptions &o);

    // ---- the graph and its outputs
    // True when every box is chosen, the points can be compared and pupils are selected: the
    // window runs the analysis of the options' query and hands it to describe(). Otherwise the
    // graph is cleared (and what is missing told, the box named for the focus).
    [[nodiscard]] bool readyToDraw(const analysis::ComparisonOptions &o);
    // The chart of a run's result: `query` is what was run (its points and basis need title the
    // chart), `o` the view the window shows it in. The logic never runs the analysis itself.
    void describe(const analysis::ComparisonOptions &o, const analysis::CohortQuery &query,
                  analysis::CohortResult result);
    void ClearGraph(const analysis::ComparisonOptions &o);
    const ChartSpec &chart() const { return chart_; }
    bool outputsEnabled() const { return outputsEnabled_; }
    int changeCount() const { return refreshCount_; }
    // The focus a failed check asks for ("cbStartYear", "cbCondition1" ...), empty when none.
    const std::string &focus() const { return focus_; }

    // Summary marks; the three counts are empty until a graph is drawn.
    std::string queryRecCountText() const { return std::to_string(queryRecCount_); }
    std::string missingDataText() const;
    std::string outOfRangeText() const;
    std::string comparisonPossibleText() const;
    std::array<std::string, 3> summaryLabels(const analysis::ComparisonOptions &o) const;
    // "out of\r78\rpossible\rresults" by subject or aspect; empty when hidden.
    std::string totalResultText(const analysis::ComparisonOptions &o) const;
    std::array<std::string, 2> reportMenuCaptions(const analysis::ComparisonOptions &o) const;

    // The hint over a chart mark, the drill-down of a mark and of a summary mark (0 the selected
    // pupils, 1 missing data, 2 out of range, 3 comparison possible).
    std::string markHint(int series, int index) const;
    MarkDrillDown markDrillDown(const analysis::ComparisonOptions &o, int series, int index);
    std::string summaryHint(int mark) const;
    std::optional<MarkDrillDown> summaryDrillDown(const analysis::ComparisonOptions &o, int mark);
    // After a drill-down closed: the filter again; the graph is to be drawn again once when pupil
    // data changed.
    [[nodiscard]] bool drillDownClosed(const analysis::ComparisonOptions &o, bool pupilDataChanged);

    // ---- outputs (shown while a graph is drawn)
    // A right-click on the chart, over bar `bar` (-1 off the bars): the group items of the menu,
    // and GroupReportFilter for them (emptied when there are none).
    GroupMenuItems DBChart1MouseUp(const analysis::ComparisonOptions &o, int bar);
    // The movement report of all pupils or of the last right-clicked bar's group. CompData.dbf is
    // opened shared for it in the report's order and returns exclusive in its former order, also
    // when the report fails.
    void DisplayMovementReport(const analysis::ComparisonOptions &o, MovementReportChoice choice,
                               const MovementReportPreview &preview);
    MovementReportInputs movementReportInputs(const analysis::ComparisonOptions &o, MovementReportChoice choice) const;
    // CompData.dbf to an Excel workbook the user names.
    void exportWorkbook(const analysis::ComparisonOptions &o);
    // The "Comp1" page of the graph.
    ChartPageRequest comp1Page(const analysis::ComparisonOptions &o) const;

    // A bar's spread of differences: CompData.dbf filtered to the bar's group and the spread's
    // tables open while `show` runs (it returns whether pupil data changed); afterwards the
    // filter again; true (the graph again) when pupil data changed.
    [[nodiscard]] bool BarSeriesDblClick(const analysis::ComparisonOptions &o, int bar,
                                         const std::function<bool(const SpreadParams &)> &show);
    SpreadParams spreadParams(const analysis::ComparisonOptions &o, int bar) const;

    // State other windows read.
    // The selection's test without the scope, and with it.
    std::string SelectionFilter;
    std::string ComparisonPupilFilter;
    std::string FilterCaption;
    std::string GroupDescription;
    std::string GroupReportFilter;
    analysis::PupilList SelectedPupilsList;
    // The last analysis drawn: its bars, counts and pupil lists (no bars once the graph is cleared).
    const analysis::CohortResult &result() const { return cohort_; }
    const std::vector<analysis::CompResultsRow> &bars() const { return cohort_.results.bars; }

private:
    void BuildSelectionFilter(const analysis::ComparisonOptions &o);
    void ApplyPupilFilter(const analysis::ComparisonOptions &o);
    void PopulateSelectedNames();
    void DrawGraph(const analysis::ComparisonOptions &o, const analysis::CohortQuery &query);
    bool checkYears(const analysis::ComparisonOptions &o);
    void warn(const std::string &text);
    const analysis::PupilList *markList(int series, int index, std::string &band) const;
    std::string barCaption(const analysis::ComparisonOptions &o, int index) const;
    // Bars of groups, subjects or aspects (not one bar of the whole selection).
    static bool groupedBars(const analysis::ComparisonOptions &o) { return !o.plotByGroup() || o.grouped(); }
    // A count of the drawn analysis; empty until a graph is drawn.
    std::string countText(analysis::CohortCount which) const;
    void fillPopupFields(const analysis::ComparisonOptions &o, MarkDrillDown &d, int mark) const;

    analysis::CompDataParts parts_;
    ui::UserInterface &ui_;
    int queryRecCount_ = 0;
    bool drawn_ = false;
    bool outputsEnabled_ = false;
    int refreshCount_ = 0;
    std::string focus_;
    analysis::CohortResult cohort_;
    ChartSpec chart_;
};

}  // namespace tarlo::graphs

namespace tarlo::graphs {

// A working table of this user's own folder that another window or program of the same user holds.
class WorkingTableInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// "Cannot open COMPDATA.DBF in exclusive mode. It is in use by another TARLO window or program on
// this computer - please close it and try again."
std::string workingTableInUseText(std::string_view fileName);

// What the comparison windows open for their length: the year tables read on their own, Pupils.dbf,
// the fitted percentiles, the quartiles, and CompData.dbf and CompResults.dbf exclusively. The
// destructor closes what it opened, puts the working tables back to shared and the year tables
// back to following the current pupil. Throws WorkingTableInUse (with its message for the user)
// when CompData.dbf or CompResults.dbf cannot be had exclusively, with everything put back.
class ComparisonTables {
public:
    explicit ComparisonTables(const analysis::CompDataParts &parts);
    ~ComparisonTables();
    ComparisonTables(const ComparisonTables &) = delete;
    ComparisonTables &operator=(const ComparisonTables &) = delete;

private:
    void restore();
    analysis::CompDataParts parts_;
    std::vector<core::TableComponent *> opened_;
};

// CompData.dbf, which the comparison windows keep exclusively, shared for a report over it: in
// `order`, filtered by `filter` (empty: every row), on its first record. When this goes, whatever
// the report did (or if the sharing itself fails), the table is back in exclusive use in its
// former order on its first record; if even that fails, the window's next refresh reopens it and
// says so.
class CompDataSharedForReport {
public:
    CompDataSharedForReport(core::TableComponent &data, const std::string &order, const std::string &filter);
    ~CompDataSharedForReport();
    CompDataSharedForReport(const CompDataSharedForReport &) = delete;
    CompDataSharedForReport &operator=(const CompDataSharedForReport &) = delete;

private:
    void restore() noexcept;
    core::TableComponent &data_;
    std::string keptOrder_;
};

}  // namespace tarlo::graphs
