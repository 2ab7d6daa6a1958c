#include "graphs/qt/TfmCompGrphNew2.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"
#include "graphs/qt/ToolBarActions.h"

namespace tarlo::graphs::qt {

TfmCompGrphNew2::TfmCompGrphNew2(CompGrphNew2 &logic, SpreadWindowServices services, QWidget *parent)
    : QDialog(parent), logic_(logic), services_(std::move(services)) {
    setObjectName("TfmCompGrphNew2");
    setWindowTitle(q(CompGrphNew2::caption()).trimmed());
    setMinimumSize(826, 638);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName("ActionToolBar1");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto makeAction = [this, toolBar](const char *name, const char *text, const char *hint) {
        return addToolBarAction(this, toolBar, actions_, name, QString::fromUtf8(text), QString::fromUtf8(hint));
    };
    auto *pctl = makeAction("acPercentiles", "Perce&ntiles", "Display spread of changes in percentile ranking");
    auto *points = makeAction("acResults", "Po&ints",
                              "Display spread of differences between actual and expected TARLO point scores");
    toolBar->addSeparator();
    auto *print = makeAction("acPrint", "&Print", "Create a printed copy of this graph");
    auto *save = makeAction("acSave", "&Save", "Save this graph to an external file");
    auto *close = makeAction("acClose", "&Close", "");
    print->setShortcut(QKeySequence::Print);
    save->setShortcut(QKeySequence::Save);
    auto *modes = new QActionGroup(this);
    for (QAction *a : {pctl, points}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    (logic_.percentiles() ? pctl : points)->setChecked(true);
    connect(pctl, &QAction::triggered, this, [this] {
        logic_.acPercentilesExecute();
        showChart();
    });
    connect(points, &QAction::triggered, this, [this] {
        logic_.acResultsExecute();
        showChart();
    });
    auto output = [this](PageOutput how) {
        services_.outputPage(logic_.comp2Page(), how);
    };
    connect(print, &QAction::triggered, this, [output] { output(PageOutput::Print); });
    connect(save, &QAction::triggered, this, [output] { output(PageOutput::Save); });
    connect(close, &QAction::triggered, this, &QDialog::accept);

    chart_ = new ChartView(this);
    chart_->setObjectName("DBChart1");
    hint_ = new ChartHintWindow(this);
    chart_->setHintWindow(hint_);
    chart_->hintText = [this](const Hit &hit) {
        return hit.kind == Hit::Kind::Mark && hit.series == BarSeries ? q(logic_.markHint(hit.index)) : QString();
    };
    connect(chart_, &ChartView::markDoubleClicked, this, [this](int series, int index) {
        if (series == BarSeries) DBChart1DblClick(index);
    });
    connect(chart_, &ChartView::rightClicked, this, [this, pctl, points, print, save](int, int, const QPoint &at) {
        QMenu menu(this);
        menu.addAction(pctl);
        menu.addAction(points);
        menu.addSeparator();
        menu.addAction(print);
        menu.addAction(save);
        menu.exec(at);
    });

    auto *hintBox = new QLabel("Hover here for hints on using this graph", this);
    hintBox->setObjectName("lblHintBox1");
    hintBox->setToolTip("Hover over a chart mark to pop up pupil details\n"
                        "Double-click a chart mark to drill down to pupil data\nPress F1 for further help");
    lblNotShown_ = new QLabel(this);
    lblNotShown_->setObjectName("lblNotShown");
    lblNotShown_->setStyleSheet("color: red");

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(toolBar);
    layout->addWidget(hintBox);
    layout->addWidget(chart_, 1);
    layout->addWidget(lblNotShown_);
    showChart();
}

TfmCompGrphNew2::~TfmCompGrphNew2() {
    if (hint_) hint_->release();
}

QAction *TfmCompGrphNew2::action(const QString &name) const { return findAction(actions_, name); }

void TfmCompGrphNew2::showChart() {
    chart_->setChart(logic_.chart());
    const std::string note = logic_.notShownNote();
    lblNotShown_->setText(q(note));
    lblNotShown_->setVisible(!note.empty());
}

bool TfmCompGrphNew2::DBChart1DblClick(int band) {
    if (hint_) hint_->release();
    const SpreadDrillDown d = logic_.markDrillDown(band);
    if (d.lines.empty()) return false;
    const bool changed = services_.showPupilList(d);
    if (!logic_.drillDownClosed(changed)) return false;
    accept();
    return true;
}

bool showSpreadWindow(const SpreadParts &parts, const SpreadParams &params, SpreadWindowServices services,
                      QWidget *over) {
    CompGrphNew2 logic(parts, params);
    logic.FormCreate();
    bool changed = false;
    auto list = services.showPupilList;
    if (list)
        services.showPupilList = [list, &changed](const SpreadDrillDown &d) { return changed = list(d); };
    TfmCompGrphNew2 window(logic, std::move(services), over);
    if (over) window.setGeometry(over->geometry());
    window.exec();
    return changed;
}

}  // namespace tarlo::graphs::qt
