#pragma once
// "Analysis of spread of differences from expected progress": the histogram of one bar's pupils
// with the views, print, save and close on its tool bar. A view of CompGrphNew2.

#include <functional>

#include <QDialog>

#include "graphs/kinds/CompGrphNew2.h"

class QAction;
class QLabel;

namespace tarlo::graphs::qt {

class ChartView;
class ChartHintWindow;

struct SpreadWindowServices {
    // The pupil list behind a band's mark; returns whether pupil data changed meanwhile.
    std::function<bool(const SpreadDrillDown &)> showPupilList;
    std::function<void(const ChartPageRequest &, PageOutput)> outputPage;
};

class TfmCompGrphNew2 : public QDialog {
    Q_OBJECT
public:
    TfmCompGrphNew2(CompGrphNew2 &logic, SpreadWindowServices services, QWidget *parent = nullptr);
    ~TfmCompGrphNew2() override;

    ChartView *chart() const { return chart_; }
    QAction *action(const QString &name) const;
    QLabel *lblNotShown() const { return lblNotShown_; }
    // A double-click on band `band`'s mark; true when the window closed for its opener to rebuild.
    bool DBChart1DblClick(int band);

private:
    void showChart();

    CompGrphNew2 &logic_;
    SpreadWindowServices services_;
    ChartView *chart_ = nullptr;
    ChartHintWindow *hint_ = nullptr;
    QLabel *lblNotShown_ = nullptr;
    QList<QAction *> actions_;
};

// The spread window over the bar's rows as the opener left CompData.dbf; true when it closed
// because pupil data changed.
bool showSpreadWindow(const SpreadParts &parts, const SpreadParams &params, SpreadWindowServices services,
                      QWidget *over);

}  // namespace tarlo::graphs::qt
