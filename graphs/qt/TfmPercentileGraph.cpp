#include "graphs/qt/TfmPercentileGraph.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"
#include "graphs/qt/ToolBarActions.h"

namespace tarlo::graphs::qt {

namespace {

void fillBox(QComboBox *box, const std::vector<std::string> &items, int index) {
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string &i : items) box->addItem(q(i));
    box->setCurrentIndex(index);
}

// The window system's frame around a window that is on screen; null before it is framed.
QMargins percentileWindowFrame(const QWidget &w) {
    const QRect frame = w.frameGeometry(), inner = w.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The frame this window will get: the main window's where it is framed, else a title bar and
// thin borders as the style draws them.
QMargins expectedPercentileWindowFrame(const QWidget *parent) {
    if (parent && parent->window()->isVisible()) {
        const QMargins m = percentileWindowFrame(*parent->window());
        if (!m.isNull()) return m;
    }
    const int border = 4;
    return {border, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border};
}

}  // namespace

TfmPercentileGraph::TfmPercentileGraph(PercentileGraph &logic, PercentileWindowServices services, QWidget *parent)
    : QDialog(parent), logic_(logic), services_(std::move(services)) {
    setObjectName("TfmPercentileGraph");
    setWindowTitle(q(logic_.caption()));
    setMinimumSize(800, 638);
    const bool school = logic_.schoolView();

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName("ActionToolBar1");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto makeAction = [this, toolBar](const char *name, const QString &text, const char *hint, bool checkable) {
        return addToolBarAction(this, toolBar, actions_, name, text, QString::fromUtf8(hint), checkable);
    };
    auto *fixed = makeAction("acFixedPercentileGraph", "&Fixed",
                             "Display using fixed axes covering the whole outcome range, P1(i) to A*-C", true);
    auto *scaled = makeAction("acScaledPercentileGraph", "Scal&ed",
                              "Display using axes that scale automatically to accommodate the highest value to be "
                              "displayed",
                              true);
    toolBar->addSeparator();
    auto *trend = makeAction("acTrendLines", "&Trend", "Display percentile date as 'best fit' trend lines", true);
    auto *smoothed = makeAction("acSmoothedLines", "S&moothed",
                                "Display percentile data as smoothed lines fitted to percentile points", true);
    toolBar->addSeparator();
    auto *points = makeAction("acShowPoints", "Pctl. p&oints",
                              "Display the 5th, 25th, 50th, 75th and 95th percentile points for each year", true);
    auto *targets = makeAction("acShowTargets", "Show tar&gets", "", true);
    toolBar->addSeparator();
    auto *firstA = makeAction("acDataSetFirst", "First", "", false);
    auto *priorA = makeAction("acDataSetPrior", "Prior", "", false);
    auto *nextA = makeAction("acDataSetNext", "Next", "", false);
    auto *lastA = makeAction("acDataSetLast", "Last", "", false);
    auto *showSchool = makeAction("acShowSchool", q(logic_.showSchoolCaption()).replace("Plot", "P&lot"),
                                  "Display current results in selected subject for pupils of selected category of need",
                                  true);
    toolBar->addSeparator();
    auto *print = makeAction("acPrint", "&Print", "Print this report to your chosen printer", false);
    auto *save = makeAction("acSave", "&Save", "Save this report in your chosen electronic format", false);
    toolBar->addSeparator();
    auto *close = makeAction("acClose", "&Close", "Close this screen", false);
    print->setShortcut(QKeySequence::Print);
    save->setShortcut(QKeySequence::Save);
    auto *axes = new QActionGroup(this);
    axes->addAction(fixed);
    axes->addAction(scaled);
    auto *lines = new QActionGroup(this);
    lines->addAction(trend);
    lines->addAction(smoothed);
    scaled->setChecked(true);
    trend->setChecked(true);
    showSchool->setVisible(school);
    targets->setVisible(logic_.targetsVisible());
    for (QAction *a : {firstA, priorA, nextA, lastA}) {
        a->setVisible(!school);
        a->setEnabled(logic_.navigationEnabled());
    }

    connect(fixed, &QAction::triggered, this, [this] {
        logic_.acFixedPercentileGraph();
        sync();
    });
    connect(scaled, &QAction::triggered, this, [this] {
        logic_.acScaledPercentileGraph();
        sync();
    });
    connect(trend, &QAction::triggered, this, [this] {
        logic_.acTrendLines();
        sync();
    });
    connect(smoothed, &QAction::triggered, this, [this] {
        logic_.acSmoothedLines();
        sync();
    });
    connect(points, &QAction::toggled, this, [this](bool on) {
        logic_.acShowPoints(on);
        sync();
    });
    connect(targets, &QAction::toggled, this, [this](bool on) {
        logic_.acShowTargets(on);
        sync();
    });
    connect(showSchool, &QAction::toggled, this, [this](bool on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        logic_.acShowSchool(on);
        QApplication::restoreOverrideCursor();
        lblHintBox1_->setVisible(on);
        sync();
    });
    auto step = [this](void (PercentileGraph::*go)()) {
        return [this, go] {
            (logic_.*go)();
            sync();
        };
    };
    connect(firstA, &QAction::triggered, this, step(&PercentileGraph::first));
    connect(priorA, &QAction::triggered, this, step(&PercentileGraph::prior));
    connect(nextA, &QAction::triggered, this, step(&PercentileGraph::next));
    connect(lastA, &QAction::triggered, this, step(&PercentileGraph::last));
    auto output = [this](PageOutput how) {
        if (!services_.outputPage) return;
        services_.outputPage(logic_.page(), how);
        logic_.percentiles().AttachPercentileLineFunctions();
    };
    connect(print, &QAction::triggered, this, [output] { output(PageOutput::Print); });
    connect(save, &QAction::triggered, this, [output] { output(PageOutput::Save); });
    connect(close, &QAction::triggered, this, &QDialog::accept);

    auto *top = new QWidget(this);
    top->setObjectName("paTop");
    auto *topLayout = new QHBoxLayout(top);
    auto *lblSubject = new QLabel("S&ubject to plot data for:", top);
    cbSubject_ = new QComboBox(top);
    cbSubject_->setObjectName("cbSubject");
    cbSubject_->setMinimumWidth(260);
    lblSubject->setBuddy(cbSubject_);
    auto *lblNeed = new QLabel("Basis &need:", top);
    cbNeed_ = new QComboBox(top);
    cbNeed_->setObjectName("cbNeed");
    lblNeed->setBuddy(cbNeed_);
    lblNeed->setVisible(school);
    cbNeed_->setVisible(school);
    cbNeed_->setEnabled(!logic_.needReadOnly());
    if (logic_.needReadOnly()) cbNeed_->setStyleSheet("color: blue");
    topLayout->addWidget(lblSubject);
    topLayout->addWidget(cbSubject_);
    topLayout->addWidget(lblNeed);
    topLayout->addWidget(cbNeed_);
    topLayout->addStretch(1);
    auto *note = new QLabel("Note: progress of individual pupils against percentiles can be displayed by either "
                            "selecting Reports | Reports and graphs for individual pupils, or via the 'progress vs. "
                            "percentiles' option on the main data entry screen",
                            this);
    note->setObjectName("lblPupilNote");
    note->setWordWrap(true);
    note->setVisible(school);
    lblPupilSummary_ = new QLabel(this);
    lblPupilSummary_->setObjectName("lblPupilSummary");
    lblPupilSummary_->setVisible(!school);

    fillBox(cbSubject_, logic_.subjectItems(), logic_.subjectIndex());
    fillBox(cbNeed_, logic_.needItems(), logic_.needIndex());
    connect(cbSubject_, &QComboBox::currentIndexChanged, this, [this](int index) {
        logic_.cbSubjectChange(index);
        sync();
    });
    connect(cbNeed_, &QComboBox::currentIndexChanged, this, [this](int index) {
        logic_.cbNeedChange(index);
        sync();
    });

    chart_ = new ChartView(this);
    chart_->setObjectName("DBChart1");
    hint_ = new ChartHintWindow(this);
    chart_->setHintWindow(hint_);
    chart_->hintText = [this](const Hit &hit) {
        return hit.kind == Hit::Kind::Mark && hit.series == pctl::SeriesSchoolMarks ? q(logic_.markHint(hit.index))
                                                                                    : QString();
    };
    connect(chart_, &ChartView::markDoubleClicked, this, [this](int series, int index) {
        if (series == pctl::SeriesSchoolMarks) DBChart1DblClick(index);
    });
    connect(chart_, &ChartView::rightClicked, this,
            [this, trend, smoothed, points, showSchool, print, save](int, int, const QPoint &at) {
                QMenu menu(this);
                menu.setObjectName("PopupActionBarEx1");
                for (QAction *a : {trend, smoothed, points}) menu.addAction(a);
                if (showSchool->isVisible()) menu.addAction(showSchool);
                menu.addSeparator();
                menu.addAction(print);
                menu.addAction(save);
                menu.exec(at);
            });
    lblHintBox1_ = new QLabel("Hover here for hints on using this graph", this);
    lblHintBox1_->setObjectName("lblHintBox1");
    lblHintBox1_->setToolTip("Hover over a chart mark to pop up pupil details\n"
                             "Double-click a chart mark to drill down to pupil data\nPress F1 for further help");
    lblHintBox1_->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(toolBar);
    layout->addWidget(top);
    layout->addWidget(note);
    layout->addWidget(lblPupilSummary_);
    layout->addWidget(lblHintBox1_);
    layout->addWidget(chart_, 1);
    sync();

    fitOnScreen(expectedPercentileWindowFrame(parent));
}

void TfmPercentileGraph::fitOnScreen(const QMargins &frame) {
    QScreen *on = screen() ? screen() : QApplication::primaryScreen();
    if (!on) return;
    const QRect placed = percentileWindowGeometry(on->availableGeometry(), {1000, 700}, {800, 638}, frame);
    setMinimumSize(std::min(800, placed.width()), std::min(638, placed.height()));
    setGeometry(placed);
}

// The real frame is known only once the window system has framed the window: placed again then.
void TfmPercentileGraph::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (refitted_) return;
    QTimer::singleShot(0, this, [this] {
        const QMargins frame = percentileWindowFrame(*this);
        if (frame.isNull() || refitted_) return;
        refitted_ = true;
        fitOnScreen(frame);
    });
}

QRect percentileWindowGeometry(const QRect &available, const QSize &wanted, const QSize &minimum,
                               const QMargins &frame) {
    const int frameWidth = frame.left() + frame.right(), frameHeight = frame.top() + frame.bottom();
    const int roomWidth = std::max(1, available.width() - frameWidth);
    const int roomHeight = std::max(1, available.height() - frameHeight);
    const bool tall = available.height() > 768;
    const int top = tall ? 0 : 90;
    const int w = std::min(roomWidth, std::max(minimum.width(), wanted.width()));
    const int h = std::min(roomHeight, std::max(minimum.height(), std::min(wanted.height(), roomHeight - top)));
    const int spare = roomHeight - h;
    const int y = tall ? spare / 3 : std::min(top, spare);
    return {available.left() + (roomWidth - w) / 2 + frame.left(), available.top() + y + frame.top(), w, h};
}

TfmPercentileGraph::~TfmPercentileGraph() {
    if (hint_) hint_->release();
}

QAction *TfmPercentileGraph::action(const QString &name) const { return findAction(actions_, name); }

void TfmPercentileGraph::sync() {
    const bool enabled = logic_.actionsEnabled();
    for (const char *name :
         {"acTrendLines", "acSmoothedLines", "acShowPoints", "acShowSchool", "acShowTargets", "acPrint", "acSave"})
        if (QAction *a = action(QString::fromLatin1(name))) a->setEnabled(enabled);
    lblPupilSummary_->setText(q(logic_.pupilSummary()));
    chart_->setChart(logic_.chart());
}

void TfmPercentileGraph::DBChart1DblClick(int mark) {
    if (hint_) hint_->release();
    const PercentileGraph::MarkList list = logic_.markDrillDown(mark);
    if (list.fields.PupilLines.empty()) return;
    const bool changed = services_.showPupilList ? services_.showPupilList(list) : false;
    logic_.drillDownClosed(changed);
    sync();
}

void showPercentileGraphWindow(const PupilChartParts &parts, ui::UserInterface &ui, const std::string &mode,
                               PercentileWindowServices services, QWidget *parent) {
    PercentileGraph logic(parts, ui, mode);
    logic.FormCreate();
    TfmPercentileGraph window(logic, std::move(services), parent);
    struct Close {
        PercentileGraph &logic;
        ~Close() { logic.FormClose(); }
    } close{logic};
    window.exec();
}

}  // namespace tarlo::graphs::qt
