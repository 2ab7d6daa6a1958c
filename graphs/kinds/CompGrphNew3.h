#pragma once
// `TfmCompGrphNew3` without its controls: one cohort's progress in one subject between two
// points plotted against the value-added median, drawn from analysis/ValueAdded. Each point of
// pupils is a mark (attainment at the start on x, at the end on y) that counts them and lists
// them; the median is the least-squares line through the five pairs of national percentile
// values.
//
// The owner opens what ComparisonTables opens, and ValueAddedData.dbf exclusively
// (ValueAddedTables), before FormCreate. Handlers take `byUser`: a box the window fills itself
// never draws.

#include <string>
#include <vector>

#include "analysis/CompData.h"
#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/model/ChartSpec.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::graphs {

enum ValueAddedSeries { SeriesValueAddedPoints = 0, SeriesMedian, SeriesMarks };

// A start or end item: its text and the year it stands for.
struct CohortYearItem {
    std::string text;  // "Summer 2010 (Y04) - Result"
    int year = 0;      // 2010; 0 while the effective year is unknown
};

class CompGrphNew3 {
public:
    CompGrphNew3(const analysis::CompDataParts &parts, ui::UserInterface &ui);

    static std::string caption() { return "Comparison of progress vs value added median"; }
    static int helpContext() { return 3630; }

    void FormCreate();
    std::string windowCaption() const { return caption() + scopeText_; }

    // ---- options
    const std::vector<std::string> &basisNeedItems() const { return basisNeedItems_; }
    int basisNeedIndex() const { return basisNeedIndex_; }
    bool basisNeedReadOnly() const;
    const std::vector<std::string> &ncYearItems() const { return ncYearItems_; }
    int ncYearIndex() const { return ncYearIndex_; }
    const std::vector<std::string> &subjectItems() const { return subjectItems_; }
    int subjectIndex() const { return subjectIndex_; }
    const std::vector<CohortYearItem> &yearItems() const { return yearItems_; }
    int startIndex() const { return startIndex_; }
    int endIndex() const { return endIndex_; }
    const std::vector<std::string> &filterItems() const { return filterItems_; }
    int filterIndex() const { return filterIndex_; }
    bool filterReadOnly() const { return filterItems_.size() < 2; }
    const std::vector<std::string> &classItems() const { return classItems_; }
    int classIndex() const { return classIndex_; }
    bool condition1Visible() const { return filterIndex_ > 0; }

    void cbNcYearChange(int index);
    void cbSubjectSelectionChange(int index);
    void cbBasisNeedChange(int index, bool byUser);
    void cbFilterDescriptionChange(int index, bool byUser);
    void cbCondition1Change(int index, bool byUser);
    void TestYearComboChange(bool startBox, int index, bool byUser);

    // ---- the graph
    void ApplyChanges();
    void ClearGraph();
    const ChartSpec &chart() const { return chart_; }
    bool outputsEnabled() const { return outputsEnabled_; }
    int drawCount() const { return drawCount_; }
    const std::string &PupilFilter() const { return pupilFilter_; }
    std::string pupilCountText() const { return std::to_string(pupilCount_); }
    std::string dataCountText() const { return drawn_ ? std::to_string(dataCount_) : std::string(); }
    // The focus a failed check asks for ("cbStartTestYear"), empty when none.
    const std::string &focus() const { return focus_; }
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
    void UpdateConditionCombo();
    void BuildClassFilter();
    void ApplyPupilFilter();
    void rebuildClassList();
    bool checkYears(bool fromCombo, bool startBox);
    void DrawGraph();
    // The median's percentile pairs and the pupils' points of analysis::BuildValueAdded.
    void LoadValueAdded();
    std::string subjectText() const;
    std::string basisNeedText() const;
    std::string ncYearText() const;
    int offsetOf(int item) const;
    std::string ncYearKey(int offset) const;
    void setAxes();

    analysis::CompDataParts parts_;
    ui::UserInterface &ui_;
    std::string scopeText_, scopeFilter_, classFilter_, pupilFilter_;
    std::vector<std::string> basisNeedItems_, ncYearItems_, subjectItems_, filterItems_, classItems_;
    int basisNeedIndex_ = -1, ncYearIndex_ = -1, subjectIndex_ = -1, filterIndex_ = 0, classIndex_ = -1;
    std::vector<CohortYearItem> yearItems_;
    int startIndex_ = -1, endIndex_ = -1;
    int keptStart_ = 0, keptEnd_ = 0;  // the years chosen, found again in another NC year's items
    int startOffset_ = 0, endOffset_ = 0;
    std::string subjectCode_;
    std::string cohortText_;
    bool percentilesFound_ = false;
    std::vector<std::string> pointLists_;
    int pupilCount_ = 0, dataCount_ = 0;
    bool drawn_ = false, outputsEnabled_ = false;
    int drawCount_ = 0;
    std::string focus_;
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
