/*
 * Shows a percentile chart, either for the school or for single pupils, and keeps its window
 * within the screen. The view tools each change one part of view_ and pass the whole of it to the
 * logic, while the subject and need boxes go through options_ to logic_.apply; updateView copies
 * the outcome into the widgets. The window is placed twice: in the constructor with an estimated
 * frame, and after it is first shown with the measured one. FormCreate has to run on the logic
 * before the window is built, and FormClose follows when the dialog ends.
 */
#include "graphs/qt/TfmPercentileGraph.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

namespace {

// The window system's frame around a window that is on screen; null before it is framed.
QMargins percentileWindowFrame(const QWidget &w) {
    // QRect's right() and bottom() lie one pixel inside the true edge, but both rectangles share
    // that offset, so the differences are exact. With a frame starting at 100,100 and an inner
    // area at 108,131, the left margin is 8 and the top margin 31.
    const QRect frame = w.frameGeometry(), inner = w.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The frame this window will get: the main window's where it is framed, else a title bar and
// thin borders as the style draws them.
QMargins expectedPercentileWindowFrame(const QWidget *parent) {
    // The parent may be a child widget, so its top-level window is measured. Zero margins mean
    // that window has no frame to copy, and the estimate below is used instead.
    if (parent && parent->window()->isVisible()) {
        const QMargins m = percentileWindowFrame(*parent->window());
        if (!m.isNull()) return m;
    }
    const int border = 4;
    // The order is left, top, right, bottom. A title bar of 24 pixels gives margins of 4, 28, 4
    // and 4.
    return {border, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border};
}

}  // namespace

TfmPercentileGraph::TfmPercentileGraph(PercentileGraph &logic, analysis::PercentileOptions options,
                                       PercentileWindowServices services, QWidget *parent)
    : AnalysisWindow("TfmPercentileGraph", logic.caption(), parent), logic_(logic), options_(std::move(options)),
      services_(std::move(services)) {
    setProperty("helpContext", PercentileGraph::helpContext());
    setMinimumSize(800, 638);
    const bool school = logic_.schoolView();
    // The actions are created first because updateView enables them by name, and refresh() at the
    // end needs them as well as the chart and the summary label.
    addTools(school);
    QWidget *top = addSubjectAndNeed(school);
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

    addChartView();

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(toolBar());
    auto *topLine = new QHBoxLayout;
    topLine->addWidget(top);
    topLine->addStretch(1);
    layout->addLayout(topLine);
    layout->addWidget(note);
    layout->addWidget(lblPupilSummary_);
    layout->addWidget(lblHintBox1_);
    layout->addWidget(chart_, 1);
    refresh();

    fitOnScreen(expectedPercentileWindowFrame(parent));
}

// The subject and, in the school view, the basis need on one line; each choice applied to the
// options and handed to the graph.
QWidget *TfmPercentileGraph::addSubjectAndNeed(bool school) {
    using Options = analysis::PercentileOptions;
    // The rule changes options_ before choice() is read, so the logic gets the new selection.
    // These rules return nothing, so there are no notices to tell and the logic is applied after
    // every choice.
    auto choose = [this](void (Options::*rule)(int)) {
        return [this, rule](int i) {
            (options_.*rule)(i);
            logic_.apply(options_.choice());
        };
    };
    // `school` is captured by value because the function is kept by the panel after this call has
    // returned. Outside the school view the need box exists but stays hidden.
    QWidget *top = addOptionsPanel(
        this, "paTop", 0,
        {optionPair("S&ubject to plot data for:", "cbSubject",
                    {[this] { return options_.subjectItems(); }, [this] { return options_.subjectIndex(); },
                     choose(&Options::chooseSubject)},
                    "Basis &need:", "cbNeed",
                    {[this] { return options_.needItems(); }, [this] { return options_.needIndex(); },
                     choose(&Options::chooseNeed)})
             .widths(260, 0)
             .secondShownWhen([school] { return school; })
             .secondReadOnlyWhen([this] { return options_.needReadOnly(); })});
    cbSubject_ = optionBoxNamed("cbSubject");
    cbNeed_ = optionBoxNamed("cbNeed");
    return top;
}

void TfmPercentileGraph::addTools(bool school) {
    addToolActions({
        {"acFixedPercentileGraph", "&Fixed",
         "Display using fixed axes covering the whole outcome range, P1(i) to A*-C", true},
        {"acScaledPercentileGraph", "Scal&ed",
         "Display using axes that scale automatically to accommodate the highest value to be displayed", true},
        {},
        {"acTrendLines", "&Trend", "Display percentile date as 'best fit' trend lines", true},
        {"acSmoothedLines", "S&moothed", "Display percentile data as smoothed lines fitted to percentile points", true},
        {},
        {"acShowPoints", "Pctl. p&oints", "Display the 5th, 25th, 50th, 75th and 95th percentile points for each year",
         true},
        {"acShowTargets", "Show tar&gets", "", true},
        {},
        {"acDataSetFirst", "First"},
        {"acDataSetPrior", "Prior"},
        {"acDataSetNext", "Next"},
        {"acDataSetLast", "Last"},
        {"acShowSchool", "", "Display current results in selected subject for pupils of selected category of need", true},
        {},
        {"acPrint", "&Print", "Print this report to your chosen printer"},
        {"acSave", "&Save", "Save this report in your chosen electronic format"},
        {},
        {"acClose", "&Close", "Close this screen"},
    });
    // The text depends on the logic, so the table above leaves it empty. The ampersand makes "l"
    // the shortcut letter; a caption without "Plot" is left as it is.
    action("acShowSchool")->setText(q(logic_.showSchoolCaption()).replace("Plot", "P&lot"));
    // The starting tools are checked before the handlers below are attached, so this does not call
    // the logic. The tools checked here therefore have to agree with the initial view_.
    exclusive({"acFixedPercentileGraph", "acScaledPercentileGraph"}, "acScaledPercentileGraph");
    exclusive({"acTrendLines", "acSmoothedLines"}, "acTrendLines");
    action("acShowSchool")->setVisible(school);
    action("acShowTargets")->setVisible(logic_.targetsVisible());
    // Moving between pupils makes sense only outside the school view. navigationEnabled is read
    // just once, here; updateView does not touch these four actions.
    for (const char *name : {"acDataSetFirst", "acDataSetPrior", "acDataSetNext", "acDataSetLast"}) {
        action(name)->setVisible(!school);
        action(name)->setEnabled(logic_.navigationEnabled());
    }
    // Each toggle changes the window's view, which the graph then shows.
    auto toggle = [this](bool analysis::PercentileView::*part, bool on) {
        view_.*part = on;
        logic_.show(view_);
    };
    using View = analysis::PercentileView;
    onAction("acFixedPercentileGraph", [toggle] { toggle(&View::scaled, false); });
    onAction("acScaledPercentileGraph", [toggle] { toggle(&View::scaled, true); });
    onAction("acTrendLines", [toggle] { toggle(&View::trend, true); });
    onAction("acSmoothedLines", [toggle] { toggle(&View::trend, false); });
    onToggled("acShowPoints", [toggle](bool on) { toggle(&View::points, on); });
    onToggled("acShowTargets", [toggle](bool on) { toggle(&View::targets, on); });
    onToggled("acShowSchool", [this, toggle](bool on) {
        // Override cursors are stacked, so each set needs its own restore. The hint box is shown
        // only while the school's marks are on, as its text is about them.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        toggle(&View::school, on);
        QApplication::restoreOverrideCursor();
        lblHintBox1_->setVisible(on);
    });
    onAction("acDataSetFirst", [this] { logic_.first(); });
    onAction("acDataSetPrior", [this] { logic_.prior(); });
    onAction("acDataSetNext", [this] { logic_.next(); });
    onAction("acDataSetLast", [this] { logic_.last(); });
    wireOutputs([this](PageOutput how) {
        // Without an output service nothing happens. Otherwise the percentile line functions are
        // attached again after the page has been output, so this call has to stay behind
        // outputPage.
        if (!services_.outputPage) return;
        services_.outputPage(logic_.page(), how);
        logic_.percentiles().AttachPercentileLineFunctions();
    });
}

void TfmPercentileGraph::addChartView() {
    chart_ = addChart(this, "DBChart1", [this](const Hit &hit) {
        return hit.kind == Hit::Kind::Mark && hit.series == pctl::SeriesSchoolMarks ? logic_.markHint(hit.index)
                                                                                    : std::string();
    });
    connect(chart_, &ChartView::markDoubleClicked, this, [this](int series, int index) {
        if (series == pctl::SeriesSchoolMarks) DBChart1DblClick(index);
    });
    connect(chart_, &ChartView::rightClicked, this, [this](int, int, const QPoint &at) {
        QMenu menu(this);
        menu.setObjectName("PopupActionBarEx1");
        addToMenu(menu, {"acTrendLines", "acSmoothedLines", "acShowPoints"});
        // The school action is hidden in the pupil view, and its visibility decides whether the
        // menu offers it too.
        if (action("acShowSchool")->isVisible()) addToMenu(menu, {"acShowSchool"});
        addToMenu(menu, {nullptr, "acPrint", "acSave"});
        menu.exec(at);
    });
    lblHintBox1_ = addHintBox(this, "lblHintBox1",
                              "Hover over a chart mark to pop up pupil details\n"
                              "Double-click a chart mark to drill down to pupil data\nPress F1 for further help");
    // Hidden until acShowSchool is switched on, when its handler shows it.
    lblHintBox1_->setVisible(false);
}

// With no screen at all the geometry is left alone. The minimum is lowered to the placed size
// first, because Qt would otherwise enlarge the window to the old minimum: if only 720 pixels of
// width fit, the minimum width becomes 720 instead of 800.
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
    // Once fitted to its real frame the window is not moved again, so a later show keeps the place
    // the user gave it.
    if (refitted_) return;
    // The zero timer waits for the event loop, and `this` as context drops the call if the window
    // is destroyed first. A frame that is still null leaves refitted_ false, so the next show
    // tries again; refitted_ is tested again because two shows may each have queued a call.
    QTimer::singleShot(0, this, [this] {
        const QMargins frame = percentileWindowFrame(*this);
        if (frame.isNull() || refitted_) return;
        refitted_ = true;
        fitOnScreen(frame);
    });
}

// Returns the inner area, without the frame, centred across the screen. For 1920 x 1040 at 0,0,
// wanted 1000 x 700 and a frame of 8, 31, 8, 8, the room is 1904 x 1001; the 301 spare rows put
// the frame's top at 100, giving 460, 131, 1000, 700.
QRect percentileWindowGeometry(const QRect &available, const QSize &wanted, const QSize &minimum,
                               const QMargins &frame) {
    const int frameWidth = frame.left() + frame.right(), frameHeight = frame.top() + frame.bottom();
    // At least 1, so the size stays positive even if the frame is larger than the screen.
    const int roomWidth = std::max(1, available.width() - frameWidth);
    const int roomHeight = std::max(1, available.height() - frameHeight);
    const bool tall = available.height() > 768;
    const int top = tall ? 0 : 90;
    const int w = std::min(roomWidth, std::max(minimum.width(), wanted.width()));
    // The room outranks the minimum, which outranks the wanted height. On a screen 728 high with
    // 39 of frame the room is 689; less the 90 at the top that leaves 599, so the minimum of 638
    // applies, and the offset shrinks from 90 to the 51 spare rows.
    const int h = std::min(roomHeight, std::max(minimum.height(), std::min(wanted.height(), roomHeight - top)));
    const int spare = roomHeight - h;
    const int y = tall ? spare / 3 : std::min(top, spare);
    return {available.left() + (roomWidth - w) / 2 + frame.left(), available.top() + y + frame.top(), w, h};
}

void TfmPercentileGraph::updateView() {
    enableActions({"acTrendLines", "acSmoothedLines", "acShowPoints", "acShowSchool", "acShowTargets", "acPrint",
                   "acSave"},
                  logic_.actionsEnabled());
    lblPupilSummary_->setText(q(logic_.pupilSummary()));
    chart_->setChart(logic_.chart());
}

// A mark without pupil lines opens nothing. A missing list service counts as no change, and the
// logic is still told that the drill-down closed. The window stays open and is refreshed, whatever
// the answer.
void TfmPercentileGraph::DBChart1DblClick(int mark) {
    releaseHint();
    const PercentileGraph::MarkList list = logic_.markDrillDown(mark);
    if (list.fields.PupilLines.empty()) return;
    const bool changed = services_.showPupilList ? services_.showPupilList(list) : false;
    logic_.drillDownClosed(changed);
    refresh();
}

void showPercentileGraphWindow(const PupilChartParts &parts, ui::UserInterface &ui, const std::string &mode,
                               const std::string &reportBasisNeed, PercentileWindowServices services,
                               QWidget *parent) {
    PercentileGraph logic(parts, ui, mode, reportBasisNeed);
    analysis::PercentileOptions options = percentileOptions(parts);
    logic.FormCreate(options.choice());
    TfmPercentileGraph window(logic, std::move(options), std::move(services), parent);
    // Declared last, so FormClose runs first on the way out, while the window and the logic still
    // exist, and also when exec() ends with an exception.
    struct Close {
        PercentileGraph &logic;
        ~Close() { logic.FormClose(); }
    } close{logic};
    window.exec();
}

}  // namespace tarlo::graphs::qt
