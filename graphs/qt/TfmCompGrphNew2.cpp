/*
 * Shows the histogram of a CompGrphNew2 in a modal dialog and switches it between percentile
 * changes and point differences. The logic object supplies the chart; the window asks it to draw,
 * and updateView copies the chart and the red note into the widgets. A double-click on a bar's
 * mark opens the pupil list, and the logic's answer to what that list reports decides whether the
 * window closes.
 */
#include "graphs/qt/TfmCompGrphNew2.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

TfmCompGrphNew2::TfmCompGrphNew2(CompGrphNew2 &logic, SpreadWindowServices services, QWidget *parent)
    : AnalysisWindow("TfmCompGrphNew2", CompGrphNew2::caption(), parent), logic_(logic),
      services_(std::move(services)) {
    setProperty("helpContext", 3620);
    setMinimumSize(826, 638);
    addToolActions({
        {"acPercentiles", "Perce&ntiles", "Display spread of changes in percentile ranking"},
        {"acResults", "Po&ints", "Display spread of differences between actual and expected TARLO point scores"},
        {},
        {"acPrint", "&Print", "Create a printed copy of this graph"},
        {"acSave", "&Save", "Save this graph to an external file"},
        {"acClose", "&Close"},
    });
    // Read from the logic, so that the tool checked at the start matches the view the logic
    // already has.
    percentiles_ = logic_.percentiles();
    exclusive({"acPercentiles", "acResults"}, percentiles_ ? "acPercentiles" : "acResults");
    onAction("acPercentiles", [this] { logic_.draw(percentiles_ = true); });
    onAction("acResults", [this] { logic_.draw(percentiles_ = false); });
    wireOutputs([this](PageOutput how) { services_.outputPage(logic_.comp2Page(), how); });

    chart_ = addChart(this, "DBChart1", [this](const Hit &hit) {
        return hit.kind == Hit::Kind::Mark && hit.series == BarSeries ? logic_.markHint(hit.index) : std::string();
    });
    connect(chart_, &ChartView::markDoubleClicked, this, [this](int series, int index) {
        if (series == BarSeries) DBChart1DblClick(index);
    });
    connect(chart_, &ChartView::rightClicked, this, [this](int, int, const QPoint &at) {
        QMenu menu(this);
        addToMenu(menu, {"acPercentiles", "acResults", nullptr, "acPrint", "acSave"});
        menu.exec(at);
    });

    lblNotShown_ = new QLabel(this);
    lblNotShown_->setObjectName("lblNotShown");
    lblNotShown_->setStyleSheet("color: red");

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(toolBar());
    layout->addWidget(addHintBox(this, "lblHintBox1",
                                 "Hover over a chart mark to pop up pupil details\n"
                                 "Double-click a chart mark to drill down to pupil data\nPress F1 for further help"));
    layout->addWidget(chart_, 1);
    layout->addWidget(lblNotShown_);
    // updateView uses chart_ and lblNotShown_ unchecked, so the first refresh waits until both
    // exist.
    refresh();
}

void TfmCompGrphNew2::updateView() {
    chart_->setChart(logic_.chart());
    const std::string note = logic_.notShownNote();
    lblNotShown_->setText(q(note));
    lblNotShown_->setVisible(!note.empty());
}

// A band without pupil lines opens no list and returns false. Otherwise drillDownClosed decides
// once the list is closed: true ends the dialog through accept(), false leaves it open.
bool TfmCompGrphNew2::DBChart1DblClick(int band) {
    releaseHint();
    const SpreadDrillDown d = logic_.markDrillDown(band);
    if (d.lines.empty()) return false;
    const bool changed = services_.showPupilList(d);
    if (!logic_.drillDownClosed(changed)) return false;
    accept();
    return true;
}

bool showSpreadWindow(const SpreadParts &parts, const SpreadParams &params, SpreadWindowServices services,
                      QWidget *over) {
    // Declared before the window, which keeps a reference to it and reads its view while being
    // constructed.
    CompGrphNew2 logic(parts, params);
    logic.FormCreate();
    bool changed = false;
    auto list = services.showPupilList;
    // The wrapper calls the copy in `list`, since calling services.showPupilList there would call
    // the wrapper itself. `changed` keeps the last list's answer, or false if none was opened.
    if (list)
        services.showPupilList = [list, &changed](const SpreadDrillDown &d) { return changed = list(d); };
    TfmCompGrphNew2 window(logic, std::move(services), over);
    if (over) window.setGeometry(over->geometry());
    window.exec();
    return changed;
}

}  // namespace tarlo::graphs::qt
