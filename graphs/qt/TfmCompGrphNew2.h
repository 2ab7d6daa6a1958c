#pragma once
// "Analysis of spread of differences from expected progress": the histogram of one bar's pupils
// with the views, print, save and close on its tool bar. A view of CompGrphNew2.

#include <functional>

#include "graphs/kinds/CompGrphNew2.h"
#include "graphs/qt/AnalysisWindow.h"

class QLabel;

namespace tarlo::graphs::qt {

struct SpreadWindowServices {
    // The pupil list behind a band's mark; returns whether pupil data changed meanwhile.
    std::function<bool(const SpreadDrillDown &)> showPupilList;
    std::function<void(const ChartPageRequest &, PageOutput)> outputPage;
};

class TfmCompGrphNew2 : public AnalysisWindow {
    Q_OBJECT
public:
    TfmCompGrphNew2(CompGrphNew2 &logic, SpreadWindowServices services, QWidget *parent = nullptr);

    ChartView *chart() const { return chart_; }
    bool percentiles() const { return percentiles_; }
    QLabel *lblNotShown() const { return lblNotShown_; }
    // A double-click on band `band`'s mark; true when the window closed for its opener to rebuild.
    bool DBChart1DblClick(int band);

protected:
    void updateView() override;

private:

    CompGrphNew2 &logic_;
    // The window's one choice: the spread of percentile changes, else of point differences.
    bool percentiles_ = true;
    SpreadWindowServices services_;
    ChartView *chart_ = nullptr;
    QLabel *lblNotShown_ = nullptr;
};

// The spread window over the bar's rows as the opener left CompData.dbf; true when it closed
// because pupil data changed.
bool showSpreadWindow(const SpreadParts &parts, const SpreadParams &params, SpreadWindowServices services,
                      QWidget *over);

}  // namespace tarlo::graphs::qt
