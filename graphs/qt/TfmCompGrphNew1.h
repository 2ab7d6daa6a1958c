#pragma once
// "Comparison of progress vs expectations": the options on the left, the summary marks and the
// 100 % stacked chart on the right, the tool bar of views and outputs. A view of CompGrphNew1,
// which holds every choice, runs the engine and describes the chart.

#include <array>
#include <functional>

#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/qt/AnalysisWindow.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace tarlo::components {
class TvtkTeeChartMark;
}

namespace tarlo::graphs::qt {

// What the window opens beyond itself.
struct ComparisonWindowServices {
    // The pupil list behind a mark; returns whether pupil data changed meanwhile.
    std::function<bool(const MarkDrillDown &)> showPupilList;
    // The spread of differences behind a bar; returns whether pupil data changed meanwhile.
    std::function<bool(const SpreadParams &)> showSpread;
    // The pupil browser's custom selection.
    std::function<void()> selectPupils;
    // The printable page of the graph, printed or saved.
    std::function<void(const ChartPageRequest &, PageOutput)> outputPage;
    // The movement report's preview.
    MovementReportPreview movementReport;
};

class TfmCompGrphNew1 : public AnalysisWindow {
    Q_OBJECT
public:
    TfmCompGrphNew1(CompGrphNew1 &logic, ui::UserInterface &ui, ComparisonWindowServices services,
                    QWidget *parent = nullptr);

    QComboBox *cbFilterDescription() const { return cbFilterDescription_; }
    QComboBox *cbCondition1() const { return cbCondition1_; }
    QComboBox *cbCondition2() const { return cbCondition2_; }
    QComboBox *cbGroupCondition() const { return cbGroupCondition_; }
    QComboBox *cbSubject() const { return cbSubject_; }
    QComboBox *cbBasisNeed() const { return cbBasisNeed_; }
    QComboBox *cbStartYear() const { return cbStartYear_; }
    QComboBox *cbEndYear() const { return cbEndYear_; }
    QLabel *lblLowThreshold() const { return lblLowThreshold_; }
    QLabel *lblHighThreshold() const { return lblHighThreshold_; }
    QPushButton *sbChangeThresholds() const { return sbChangeThresholds_; }
    ChartView *chart() const { return chart_; }

    // The views' response to a mark or a bar double-clicked, reachable by tests.
    void chartMarkDblClick(int series, int index);
    void barSeriesDblClick(int index);

protected:
    void updateView() override;

private:
    void rightClicked(int series, int index, const QPoint &globalPos);
    void addReportItems(QMenu &menu);
    void runReport(MovementReportChoice choice);
    void outputPage(PageOutput how);
    void afterDrillDown(bool changed);
    void addPopupReports(MarkDrillDown &d);

    CompGrphNew1 &logic_;
    ui::UserInterface &ui_;
    ComparisonWindowServices services_;

    QComboBox *cbFilterDescription_ = nullptr;
    QComboBox *cbCondition1_ = nullptr;
    QLabel *lblTo_ = nullptr;
    QComboBox *cbCondition2_ = nullptr;
    QPushButton *sbSelect_ = nullptr;
    QLabel *lblGroupBy_ = nullptr;
    QComboBox *cbGroupCondition_ = nullptr;
    QLabel *lblSubject_ = nullptr;
    QComboBox *cbSubject_ = nullptr;
    QLabel *lblSubjectGraphType_ = nullptr;
    QComboBox *cbSubjectGraphType_ = nullptr;
    QComboBox *cbBasisNeed_ = nullptr;
    QComboBox *cbStartYear_ = nullptr;
    QComboBox *cbEndYear_ = nullptr;
    QLabel *lblLowThreshold_ = nullptr;
    QLabel *lblHighThreshold_ = nullptr;
    QPushButton *sbChangeThresholds_ = nullptr;
    std::array<components::TvtkTeeChartMark *, 4> summaryMarks_{};
    std::array<QLabel *, 4> summaryCaptions_{};
    QLabel *lblTotalResultCount_ = nullptr;
    ChartView *chart_ = nullptr;
};

// DisplayAnalysisForm for the comparison: the tables opened, the window shown modally, the tables
// put back afterwards.
void showComparisonWindow(const analysis::CompDataParts &parts, ui::UserInterface &ui,
                          ComparisonWindowServices services, QWidget *parent);

}  // namespace tarlo::graphs::qt
