#pragma once
// `TfmCompGrphNew2` without its controls: how the pupils behind one bar of a progress analysis
// spread around expected progress, drawn from the bands analysis/SpreadOfDifferences counts: a
// histogram of the differences from expectation, each bar coloured below, at or above
// expectation, with the band's pupils behind its mark.
//
// The opener filters CompData.dbf to the bar's group and opens SpreadData.dbf (in "DIFFERENCE"
// order) and SpreadBands.dbf exclusively (SpreadTables) before FormCreate.

#include <string>
#include <vector>

#include "graphs/kinds/ChartPageRequest.h"
#include "analysis/SpreadOfDifferences.h"
#include "graphs/model/ChartSpec.h"

namespace tarlo::analysis {
struct CompDataParts;
}
namespace tarlo::core {
class TableComponent;
struct AnalysisSettings;
struct InstallationFlags;
struct SettingsGlobals;
}  // namespace tarlo::core

namespace tarlo::graphs {

// What the spread reads and writes: the working tables, the thresholds in force, the note texts and
// the installation.
struct SpreadParts {
    core::TableComponent &compData;
    core::TableComponent &spreadData;
    core::TableComponent &spreadBands;
    analysis::CompDataNameSource names;
    const core::SettingsGlobals &settings;
    const core::InstallationFlags &installation;
    const core::AnalysisSettings &analysis;
};

// The spread's parts of a comparison's.
SpreadParts spreadParts(const analysis::CompDataParts &parts);

// What the opener sets before the window is made.
struct SpreadParams {
    std::string SpreadMode = "Percentiles";  // or "Results" (points)
    std::string SpreadSubjectName;
    std::string SpreadReportTitle;
    std::string SpreadReportYears;
    int SpreadGroupCount = 0;  // the bar's pupils: the 100 % of every band
    std::string SpreadPopupHeading;
    std::string SpreadPopupDescription;
    std::string SpreadReportScope;
    bool SpreadSplitByGcse = false;
    // The comparison ends at a target (the result-type headings say "target").
    bool endsAtTarget = false;
    // The basis need the opener's analysis compared on, which the printed page states.
    std::string CallerBasisNeed;
    // The pupil filter of the opener, for the pupil list behind a mark.
    std::string PupilFilter;
    // The opener's title lines of the chart.
    std::vector<std::string> title;
};

// The series of the spread chart, by position.
enum SpreadSeries { BarSeries = 0, CountSeries, LegendSeriesBelow, LegendSeriesMeets, LegendSeriesAbove };

// What a double-click on a band's mark opens: the pupil list over these lines.
struct SpreadDrillDown {
    std::string caption;            // the band's label on one line: "-0.50 to 0.00"
    std::string DataWindowCaption;  // the pupil window's caption from the list
    std::vector<std::string> lines;
    std::string pupilFilter;
};

class CompGrphNew2 {
public:
    CompGrphNew2(SpreadParts parts, SpreadParams params);

    static std::string caption() { return "Analysis of spread of differences from expected progress "; }
    static int helpContext() { return 3620; }

    // The spread of the measure the opener asked for (SpreadParams::SpreadMode).
    void FormCreate();
    // The spread of changes in percentile ranking (`percentiles`) or of differences between actual
    // and expected points: the bands worked out again and the chart described anew.
    void draw(bool percentiles);
    // The measure of the spread drawn.
    bool percentiles() const { return params_.SpreadMode == "Percentiles"; }

    void ApplyChanges();
    void ClearGraph();
    // The bands of the analysis (SpreadData.dbf and SpreadBands.dbf rewritten for the printed report).
    void LoadSpreadData();
    void DrawGraph();

    const ChartSpec &chart() const { return chart_; }
    const SpreadParams &params() const { return params_; }
    const analysis::SpreadGeometry &geometry() const { return spread_.geometry; }
    const std::vector<analysis::SpreadBand> &bands() const { return spread_.bands; }
    int SpreadBandCount() const { return spread_.geometry.bands; }
    // The bottom axis labels' font size: 6 above 20 bands, 7 above 10, else the chart's own (0).
    int labelFontSize() const;
    // "1 of 5 pupils in this group are not shown: ..." when some of the bar's pupils lie in no band.
    std::string notShownNote() const;

    std::string markHint(int band) const;
    SpreadDrillDown markDrillDown(int band) const;
    // After the pupil list closed: true when the window is to close so that its opener rebuilds.
    bool drillDownClosed(bool pupilDataChanged);

    ChartPageRequest comp2Page() const;

private:
    SpreadParts parts_;
    SpreadParams params_;
    analysis::SpreadOfDifferences spread_;
    ChartSpec chart_;
};

// Opens SpreadData.dbf (in "DIFFERENCE" order) and SpreadBands.dbf exclusively for the window's
// length, and puts them back to shared afterwards.
class SpreadTables {
public:
    explicit SpreadTables(const SpreadParts &parts);
    ~SpreadTables();
    SpreadTables(const SpreadTables &) = delete;
    SpreadTables &operator=(const SpreadTables &) = delete;

private:
    core::TableComponent &spreadData_;
    core::TableComponent &spreadBands_;
};

}  // namespace tarlo::graphs
