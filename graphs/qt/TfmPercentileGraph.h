#pragma once
// The percentile graph window: the subject and need boxes (school view) or the pupil summary
// and navigation (pupil view), the tool bar, the chart with its hints and drill-downs. A view of
// PercentileGraph.

#include <functional>

#include <QMargins>
#include <QRect>

#include "analysis/PercentileOptions.h"
#include "graphs/kinds/PercentileGraph.h"
#include "graphs/qt/AnalysisWindow.h"

class QComboBox;
class QLabel;

namespace tarlo::graphs::qt {

struct PercentileWindowServices {
    // The pupil list behind a school mark; returns whether pupil data changed meanwhile.
    std::function<bool(const PercentileGraph::MarkList &)> showPupilList;
    std::function<void(const ChartPageRequest &, PageOutput)> outputPage;
};

class TfmPercentileGraph : public AnalysisWindow {
    Q_OBJECT
public:
    // `options`: the subject and need boxes' choices, held by the window and applied to `logic`.
    TfmPercentileGraph(PercentileGraph &logic, analysis::PercentileOptions options, PercentileWindowServices services,
                       QWidget *parent = nullptr);

    const analysis::PercentileOptions &options() const { return options_; }
    const analysis::PercentileView &view() const { return view_; }

    QComboBox *cbSubject() const { return cbSubject_; }
    QComboBox *cbNeed() const { return cbNeed_; }
    ChartView *chart() const { return chart_; }
    // A double-click on a school mark.
    void DBChart1DblClick(int mark);

protected:
    void showEvent(QShowEvent *event) override;
    void updateView() override;

private:
    // The tool bar's actions wired to the graph; the pupil view's navigation, the school view's plot.
    void addTools(bool school);
    QWidget *addSubjectAndNeed(bool school);
    // The chart with its hints, drill-downs and menu, and the hint box over it.
    void addChartView();
    // Places the window on its screen's work area; `frame` is the window system's frame around it.
    void fitOnScreen(const QMargins &frame);

    PercentileGraph &logic_;
    analysis::PercentileOptions options_;
    // The tool bar's toggles.
    analysis::PercentileView view_;
    PercentileWindowServices services_;
    QComboBox *cbSubject_ = nullptr;
    QComboBox *cbNeed_ = nullptr;
    QLabel *lblPupilSummary_ = nullptr;
    QLabel *lblHintBox1_ = nullptr;
    ChartView *chart_ = nullptr;
    bool refitted_ = false;
};

// The window's own geometry (inside its frame) on a work area `available`: `wanted` wide and high
// where the area allows, centred across; a third of the free height down on a work area taller
// than 768, else 90 down - but with the frame always inside the work area, moving up and shrinking
// (no smaller than `minimum` while that fits) where it must.
QRect percentileWindowGeometry(const QRect &available, const QSize &wanted, const QSize &minimum,
                               const QMargins &frame);

// The window of `mode` ("Standard", "MultiPupil", "SinglePupil") shown modally; the pupil views
// compare on `reportBasisNeed`.
void showPercentileGraphWindow(const PupilChartParts &parts, ui::UserInterface &ui, const std::string &mode,
                               const std::string &reportBasisNeed,
                               PercentileWindowServices services, QWidget *parent);

}  // namespace tarlo::graphs::qt
