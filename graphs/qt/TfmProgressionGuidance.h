#pragma once
// "Key Stage transitions using Progression Materials": the option chain at the top, the summary
// counts, and four tabs of 100 % stacked charts (whole levels, quartiles and, with "Show TARLO",
// percentiles and points). The window holds what its boxes chose (analysis::GuidanceOptions) and
// hands it after each choice to ProgressionGuidance, which runs the engine and describes the
// result.

#include <array>
#include <functional>
#include <memory>


#include "graphs/kinds/ProgressionGuidance.h"
#include "graphs/qt/AnalysisWindow.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;

namespace tarlo::components {
class TvtkTeeChartMark;
}

namespace tarlo::graphs::qt {

// What the window opens beyond itself; the program gives every entry.
struct GuidanceWindowServices {
    // The pupil browser's custom selection over the base condition.
    std::function<void(const std::string &baseCondition)> selectPupils;
    // The pupil list behind a chart mark or a count; returns whether pupil data changed
    // meanwhile.
    std::function<bool(const MarkDrillDown &)> showPupilList;
    // The transition matrix of a bar (levels and quartiles tabs) and the spread of differences
    // (TARLO tabs), shown modally over the window's geometry; true when pupil data changed.
    std::function<bool(const analysis::TransitionParams &, const QRect &geometry)> showMatrix;
    std::function<bool(const SpreadParams &)> showSpread;
    // The report over CompData.dbf in the order chosen (see GuidanceReportOrder).
    std::function<void(ProgressionGuidance &, int order, bool oneGroup)> report;
    // The printable page of the active tab's chart, printed or saved.
    std::function<void(const ChartPageRequest &, PageOutput)> outputPage;
};

class TfmProgressionGuidance : public AnalysisWindow {
    Q_OBJECT
public:
    TfmProgressionGuidance(ProgressionGuidance &logic, ui::UserInterface &ui, GuidanceWindowServices services,
                           QWidget *parent = nullptr);

    QComboBox *cbKeyStage() const { return cbKeyStage_; }
    QComboBox *cbNcYear() const { return cbNcYear_; }
    QComboBox *cbAnalyzeProgress() const { return cbAnalyzeProgress_; }
    QComboBox *cbFilterDescription() const { return cbFilterDescription_; }
    QComboBox *cbCondition1() const { return cbCondition1_; }
    QComboBox *cbGroupCondition() const { return cbGroupCondition_; }
    QComboBox *cbSubject() const { return cbSubject_; }
    QComboBox *cbBasisNeed() const { return cbBasisNeed_; }
    QTabWidget *pageControl() const { return pages_; }
    ChartView *chart(int index) const { return charts_[static_cast<std::size_t>(index)]; }
    // What the boxes chose, held here and handed to the logic after each choice.
    const analysis::GuidanceOptions &options() const { return options_; }

protected:
    void updateView() override;

private:
    // The options took a choice: the logic is handed them with what the choice asks.
    void choose(const analysis::GuidanceStep &step);
    // Runs the analysis with the options and hands the result over, when the logic asks for it.
    void draw(bool wanted);
    QWidget *buildOptions();
    QWidget *buildSummary();
    QTabWidget *buildCharts();
    void chartMarkDblClick(int chart, int series, int index);
    void barSeriesDblClick(int chart, int index);
    void summaryMarkDblClick(int mark);
    void helpHintHover(int chart, QWidget *box);
    void addPopupReports(MarkDrillDown &d);
    void afterDrillDown(bool changed);
    void rightClicked(int chart, int series, int index, const QPoint &globalPos);
    void addReportItems(QMenu &menu, bool oneGroup);
    void runReport(int order, bool oneGroup);

    ProgressionGuidance &logic_;
    ui::UserInterface &ui_;
    GuidanceWindowServices services_;
    analysis::GuidanceOptions options_;

    QComboBox *cbKeyStage_ = nullptr;
    QComboBox *cbNcYear_ = nullptr;
    QComboBox *cbAnalyzeProgress_ = nullptr;
    QComboBox *cbFilterDescription_ = nullptr;
    QComboBox *cbCondition1_ = nullptr;
    QPushButton *sbSelect_ = nullptr;
    QComboBox *cbGroupCondition_ = nullptr;
    QComboBox *cbSubject_ = nullptr;
    QComboBox *cbBasisNeed_ = nullptr;
    QWidget *paInfo_ = nullptr;
    components::TvtkTeeChartMark *lblSelectedPupilCount_ = nullptr;
    std::array<components::TvtkTeeChartMark *, 5> counts_{};
    std::array<QLabel *, 5> countCaptions_{};
    QLabel *lblTotalResultCount_ = nullptr;
    std::array<QWidget *, 5> thresholdWidgets_{};
    QLabel *lblLowThreshold_ = nullptr;
    QLabel *lblHighThreshold_ = nullptr;
    QLabel *lblQuartileWarning_ = nullptr;
    QTabWidget *pages_ = nullptr;
    std::array<QWidget *, 4> tabs_{};
    std::array<ChartView *, 4> charts_{};
};

// Where the window goes: centred across; vertically centred in the available area on a screen
// at most 864 high, a third of the spare height on one at least 1024 high, else at 88.
QPoint guidanceWindowPosition(const QRect &available, int screenHeight, const QSize &window);

// DisplayAnalysisForm for the progression guidance: the tables opened (CompData.dbf and
// CompResults.dbf exclusively), the window shown modally, everything put back afterwards.
void showProgressionGuidanceWindow(const analysis::CompDataParts &parts, ui::UserInterface &ui,
                                   GuidanceWindowServices services, QWidget *parent);

}  // namespace tarlo::graphs::qt
