#pragma once
// "Comparison of progress vs expectations": the options on the left, the summary marks and the
// 100 % stacked chart on the right, the tool bar of views and outputs. The window holds the
// choices (analysis::ComparisonOptions), hands them to CompGrphNew1 after each choice, runs the
// analysis of their query when it asks for the graph again and hands it the query and the result
// to be described.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/ComparisonOptions.h"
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
    // A new opening: all pupils, nothing drawn.
    TfmCompGrphNew1(CompGrphNew1 &logic, ui::UserInterface &ui, ComparisonWindowServices services,
                    QWidget *parent = nullptr);
    // The window over choices already made and the graph `logic` drew from them.
    TfmCompGrphNew1(CompGrphNew1 &logic, analysis::ComparisonOptions options, ui::UserInterface &ui,
                    ComparisonWindowServices services, QWidget *parent = nullptr);

    QComboBox *cbFilterDescription() const { return optionBoxNamed("cbFilterDescription"); }
    QComboBox *cbCondition1() const { return optionBoxNamed("cbCondition1"); }
    QComboBox *cbCondition2() const { return optionBoxNamed("cbCondition2"); }
    QComboBox *cbGroupCondition() const { return optionBoxNamed("cbGroupCondition"); }
    QComboBox *cbSubject() const { return optionBoxNamed("cbSubject"); }
    QComboBox *cbBasisNeed() const { return optionBoxNamed("cbBasisNeed"); }
    QComboBox *cbStartYear() const { return optionBoxNamed("cbStartYear"); }
    QComboBox *cbEndYear() const { return optionBoxNamed("cbEndYear"); }
    QLabel *lblLowThreshold() const { return optionValueNamed("lblLowThreshold"); }
    QLabel *lblHighThreshold() const { return optionValueNamed("lblHighThreshold"); }
    QPushButton *sbChangeThresholds() const { return optionButtonNamed("sbChangeThresholds"); }
    ChartView *chart() const { return chart_; }
    // What the boxes chose.
    const analysis::ComparisonOptions &options() const { return options_; }

    // The views' response to a mark or a bar double-clicked, reachable by tests.
    void chartMarkDblClick(int series, int index);
    void barSeriesDblClick(int index);

protected:
    void updateView() override;

private:
    std::vector<OptionRow> optionRows();
    QWidget *summaryPanel();
    void selectionChosen(const std::string &refusal = {});
    // The graph again with the options, when `wanted` (the analysis run, the result described).
    void draw(bool wanted = true);
    void rightClicked(int series, int index, const QPoint &globalPos);
    void addReportItems(QMenu &menu);
    void runReport(MovementReportChoice choice);
    void outputPage(PageOutput how);
    void afterDrillDown(bool changed);
    void addPopupReports(MarkDrillDown &d);

    CompGrphNew1 &logic_;
    ui::UserInterface &ui_;
    ComparisonWindowServices services_;
    analysis::ComparisonOptions options_;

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
