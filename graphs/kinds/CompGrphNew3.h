#pragma once
// `TfmCompGrphNew3` without its controls: one cohort's progress in one subject between two
// points plotted against the value-added median, drawn from analysis/ValueAdded. Each point of
// pupils is a mark (attainment at the start on x, at the end on y) that counts them and lists
// them; the median is the least-squares line through the five pairs of national percentile
// values.
//
// The owner opens what ComparisonTables opens, and ValueAddedData.dbf exclusively
// (ValueAddedTables), before FormCreate. What the boxes chose is analysis::ValueAddedOptions',
// held by the window and handed here whole.

#include <string>
#include <vector>

#include "analysis/CompData.h"
#include "analysis/ValueAddedOptions.h"
#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/model/ChartSpec.h"

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::graphs {

enum ValueAddedSeries { SeriesValueAddedPoints = 0, SeriesMedian, SeriesMarks };

// A start or end item: its text, the year it stands for and its offset.
using CohortYearItem = analysis::ValueAddedYearItem;

// The window's choices to begin with: the subjects as the subject tree lists them, the basis
// needs, NC years, start and end points and classes as the installation and its tables offer them.
analysis::ValueAddedOptions valueAddedOptions(const analysis::CompDataParts &parts);

class CompGrphNew3 {
public:
    explicit CompGrphNew3(const analysis::CompDataParts &parts);

    static std::string caption() { return "Comparison of progress vs value added median"; }
    static int helpContext() { return 3630; }

    // The scope, and the pupils of the window's first choice counted.
    void FormCreate(const analysis::ValueAddedChoice &choice);
    std::string windowCaption() const { return caption() + scopeText_; }

    // The cohort of `choice` put on the current-year table and counted; the graph drawn for it
    // (`draw`: its years checked) or cleared.
    void apply(const analysis::ValueAddedChoice &choice, bool draw);
    const analysis::ValueAddedChoice &choice() const { return choice_; }

    // ---- the graph
    void ClearGraph();
    const ChartSpec &chart() const { return chart_; }
    bool outputsEnabled() const { return outputsEnabled_; }
    int drawCount() const { return drawCount_; }
    const std::string &PupilFilter() const { return pupilFilter_; }
    std::string pupilCountText() const { return std::to_string(pupilCount_); }
    std::string dataCountText() const { return drawn_ ? std::to_string(dataCount_) : std::string(); }
    // Whether the ten percentile values were found for the two NC years.
    bool percentilesFound() const { return percentilesFound_; }
    // "Cohort: NC Year Y05 [2010/2011]" and the rest.
    const std::string &cohortText() const { return cohortText_; }
    // The tip of a pupil mark: the pupils at that point.
    std::string ChartTool1GetText(int index) const;
    // A red note when the median cannot be drawn; empty otherwise.
    std::string medianNote() const;

    ChartPageRequest comp3Page() const;

private:
    void ApplyPupilFilter();
    void DrawGraph();
    // The median's percentile pairs and the pupils' points of analysis::BuildValueAdded.
    void LoadValueAdded();
    std::string ncYearKey(int offset) const;
    void setAxes();

    analysis::CompDataParts parts_;
    std::string scopeText_, scopeFilter_, pupilFilter_;
    analysis::ValueAddedChoice choice_;
    std::string subjectCode_;
    std::string cohortText_;
    bool percentilesFound_ = false;
    std::vector<std::string> pointLists_;
    int pupilCount_ = 0, dataCount_ = 0;
    bool drawn_ = false, outputsEnabled_ = false;
    int drawCount_ = 0;
    ChartSpec chart_;
};

// ValueAddedData.dbf exclusively for the window's length, back to shared afterwards. Throws
// the engine's error when another user holds it.
class ValueAddedTables {
public:
    explicit ValueAddedTables(const analysis::CompDataParts &parts);
    ~ValueAddedTables();
    ValueAddedTables(const ValueAddedTables &) = delete;
    ValueAddedTables &operator=(const ValueAddedTables &) = delete;

private:
    core::TableComponent &valueAddedData_;
};

// The working folder is this user's own: only another window or program of the same user can
// hold the table.
inline constexpr const char *kValueAddedInUseMessage =
    "Cannot open VALUEADDEDDATA.DBF in exclusive mode. It is in use by another TARLO window or program on this "
    "computer - please close it and try again.";

}  // namespace tarlo::graphs
