#pragma once
// "Comparison of progress vs value added median": the cohort, subject, need, points and class
// on the left, the counts under them, the plot of the pupils against the median on the right.
// A view of CompGrphNew3.

#include <functional>
#include <string>

#include "analysis/ValueAddedOptions.h"
#include "graphs/kinds/CompGrphNew3.h"
#include "graphs/qt/AnalysisWindow.h"

class QComboBox;
class QLabel;

namespace tarlo::graphs::qt {

struct ValueAddedWindowServices {
    // Required: the window's Print and Save.
    std::function<void(const ChartPageRequest &, PageOutput)> outputPage;
};

class TfmCompGrphNew3 : public AnalysisWindow {
    Q_OBJECT
public:
    // `options`: what the boxes chose, held by the window; each choice's notices go to `ui`.
    TfmCompGrphNew3(CompGrphNew3 &logic, analysis::ValueAddedOptions options, ui::UserInterface &ui,
                    ValueAddedWindowServices services, QWidget *parent = nullptr);

    const analysis::ValueAddedOptions &options() const { return options_; }

    QComboBox *cbNcYear() const { return cbNcYear_; }
    QComboBox *cbSubject() const { return cbSubject_; }
    QComboBox *cbStartTestYear() const { return cbStartTestYear_; }
    QComboBox *cbEndTestYear() const { return cbEndTestYear_; }
    QLabel *lblPupilCount() const { return lblPupilCount_; }
    QLabel *lblDataCount() const { return lblDataCount_; }
    ChartView *chart() const { return chart_; }

protected:
    void updateView() override;

private:

    QWidget *addOptions();
    // The chart with its hints and menu.
    void addChartView();
    // A choice's step: its notices told, the focus it asks for kept, the graph drawn or cleared.
    void take(const analysis::ValueAddedStep &step);

    CompGrphNew3 &logic_;
    analysis::ValueAddedOptions options_;
    ui::UserInterface &ui_;
    std::string focus_;
    ValueAddedWindowServices services_;
    QComboBox *cbNcYear_ = nullptr;
    QComboBox *cbSubject_ = nullptr;
    QComboBox *cbStartTestYear_ = nullptr;
    QComboBox *cbEndTestYear_ = nullptr;
    QLabel *lblPupilCount_ = nullptr;
    QLabel *lblDataCount_ = nullptr;
    QLabel *lblMedianNote_ = nullptr;
    ChartView *chart_ = nullptr;
};

// The window with its tables: ValueAddedData.dbf exclusively (or the message that another user
// holds it), the year tables, the fitted percentiles; all put back afterwards.
void showValueAddedWindow(const analysis::CompDataParts &parts, ui::UserInterface &ui,
                          ValueAddedWindowServices services, QWidget *parent);

}  // namespace tarlo::graphs::qt
