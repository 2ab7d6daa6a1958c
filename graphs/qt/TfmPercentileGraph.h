#pragma once
// The percentile graph window: the subject and need boxes (school view) or the pupil summary
// and navigation (pupil view), the tool bar, the chart with its hints and drill-downs. A view of
// PercentileGraph.

#include <functional>

#include <QDialog>

#include "graphs/kinds/PercentileGraph.h"

class QAction;
class QComboBox;
class QLabel;

namespace tarlo::graphs::qt {

class ChartView;
class ChartHintWindow;

struct PercentileWindowServices {
    // The pupil list behind a school mark; returns whether pupil data changed meanwhile.
    std::function<bool(const PercentileGraph::MarkList &)> showPupilList;
    std::function<void(const ChartPageRequest &, PageOutput)> outputPage;
};

class TfmPercentileGraph : public QDialog {
    Q_OBJECT
public:
    TfmPercentileGraph(PercentileGraph &logic, PercentileWindowServices services, QWidget *parent = nullptr);
    ~TfmPercentileGraph() override;

    QComboBox *cbSubject() const { return cbSubject_; }
    QComboBox *cbNeed() const { return cbNeed_; }
    ChartView *chart() const { return chart_; }
    QAction *action(const QString &name) const;
    // A double-click on a school mark.
    void DBChart1DblClick(int mark);

private:
    void sync();

    PercentileGraph &logic_;
    PercentileWindowServices services_;
    QComboBox *cbSubject_ = nullptr;
    QComboBox *cbNeed_ = nullptr;
    QLabel *lblPupilSummary_ = nullptr;
    QLabel *lblHintBox1_ = nullptr;
    ChartView *chart_ = nullptr;
    ChartHintWindow *hint_ = nullptr;
    QList<QAction *> actions_;
};

// The window of `mode` ("Standard", "MultiPupil", "SinglePupil") shown modally.
void showPercentileGraphWindow(core::AppContext &ctx, ui::UserInterface &ui, const std::string &mode,
                               PercentileWindowServices services, QWidget *parent);

}  // namespace tarlo::graphs::qt
