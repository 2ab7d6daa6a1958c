/*
 * Builds the progression guidance window and keeps it in step with its ProgressionGuidance logic.
 * A choice in an option box or a plot action changes options_ and yields a step; choose() hands
 * both to the logic, whose answer tells draw() whether the analysis must run again. updateView()
 * then copies texts, visibility and charts from options_ and logic_ into the widgets.
 * Double-clicks on marks and bars open lists or further windows through services_, and their
 * outcome goes through draw() in the same way. Tab, chart and logic share one index from 0 to 3.
 */
#include "graphs/qt/TfmProgressionGuidance.h"

#include <QAction>
#include <QEvent>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QToolBar>
#include <QVBoxLayout>

#include "analysis/TfmThresholdDlg.h"
#include "core/components/TvtkLabel.h"
#include "core/components/TvtkTeeChartMark.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/ProgressionGuidanceRun.h"
#include "graphs/qt/RunAnalysisWindow.h"
#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

namespace {

// The object name, the caption with its mnemonic and the tool tip of one tab.
struct TabDef {
    const char *name;
    const char *caption;
    const char *hint;
};
// The order is a contract: an entry's position is the chart index passed to chart(), markHint()
// and tabVisible(), and is compared with ChartQuartiles. Moving an entry would put a chart under
// the wrong caption.
constexpr TabDef kTabs[] = {
    // Mnemonics reach every tab from the keyboard.
    {"tsProgress", "Number of &whole levels progress", "Analyze progress based on the number of whole levels of progress"},
    {"tsQuartiles", "Progression &Materials quartiles", "Analyse progress based on Progression Materials quartiles"},
    {"tsTarloPercentiles", "TARLO perc&entile rankings", "Analyse progress based on change in TARLO percentile rankings"},
    {"tsTarloLevels", "TARLO po&int scores",
     "Analyse progress based on differences between actual and expected TARLO point scores"},
};
// Runs parallel to kTabs, so both need an entry for each of the four tabs.
const char *const kChartNames[] = {"DBChart1", "DBChart2", "DBChart3", "DBChart4"};

}  // namespace

// Centres the window across the work area and picks its height by screen size. Up to 864 it is
// centred in the work area; from 1024 a third of the free screen height is left above it, so a 720
// high window on a 1080 screen gets (1080 - 720) / 3 = 120; between the two it sits at 88.
QPoint guidanceWindowPosition(const QRect &available, int screenHeight, const QSize &window) {
    const int x = available.left() + (available.width() - window.width()) / 2;
    int y = 88;
    if (screenHeight <= 864)
        y = available.top() + (available.height() - window.height()) / 2;
    else if (screenHeight >= 1024)
        y = (screenHeight - window.height()) / 3;
    // A window larger than the work area gives a negative offset; the limits keep its top left
    // corner, and with it the title bar, on the work area and let the excess run off to the right
    // and below.
    return {std::max(available.left(), x), std::max(available.top(), y)};
}

// The actions must exist before they are wired, and the three panels before refresh(), because
// updateView() uses their widgets without null checks.
TfmProgressionGuidance::TfmProgressionGuidance(ProgressionGuidance &logic, ui::UserInterface &ui,
                                               GuidanceWindowServices services, QWidget *parent)
    : AnalysisWindow("TfmProgressionGuidance", logic.windowCaption(), parent), logic_(logic), ui_(ui),
      services_(std::move(services)), options_(logic.options()) {
    setProperty("helpContext", ProgressionGuidance::helpContext());
    setMinimumSize(900, 640);
    addToolActions({
        {"acPlotByGroup", "P&lot by group", "Analyse progress for a single subject for different groups of pupils"},
        {"acPlotBySubject", "Plo&t by subject", "Analyse progress by subject for a selected group of pupils"},
        {},
        {"acOfstedFilter", "&Ofsted filter",
         "Display quartiles only for prior P Levels and progress only for prior NC Levels", true},
        {"acShowTarlo", "Show TARL&O", "Display TARLO analysis alongside Progression Materials analysis"},
        {},
        {"acReport", "Rep&ort", "Display report listing the pupil-level data on which graphs are based"},
        {"acExport", "&Export", "Export the pupil-level data on which graphs are based to an Excel spreadsheet"},
        {},
        {"acPrint", "&Print", "Create a printed copy of this graph"},
        {"acSave", "&Save", "Save this graph to an external file"},
        {},
        {"acClose", "&Close"},
    });
    exclusive({"acPlotByGroup", "acPlotBySubject"}, "acPlotByGroup");
    // Tool-bar buttons show no mnemonics: the two a user reaches most often have keys of their own.
    action("acShowTarlo")->setShortcut(QKeySequence("Ctrl+T"));
    action("acReport")->setShortcut(QKeySequence("Ctrl+R"));
    // The page of the active tab's chart.
    wireOutputs([this](PageOutput how) {
        // Checked here as well as in updateView(), so a page is requested only while there is
        // something to output. The tab index doubles as the chart index.
        if (logic_.outputsEnabled()) services_.outputPage(logic_.chartPage(pages_->currentIndex()), how);
    });
    onAction("acPlotByGroup", [this] { choose(options_.plotBy(true)); });
    onAction("acPlotBySubject", [this] { choose(options_.plotBy(false)); });
    onAction("acOfstedFilter", [this](bool on) { choose(options_.setOfstedFilter(on)); });
    // The analysis holds the TARLO views already: showing them shows two more tabs.
    onAction("acShowTarlo", [this] {
        // No toggle state comes with this action; the new state is the opposite of tarloShown(),
        // and updateView() changes the action's caption to match.
        options_.showTarlo(!options_.tarloShown());
        // An empty step still takes the changed options_ through the logic's update().
        choose({});
    });
    connect(action("acExport"), &QAction::triggered, this, [this] { logic_.acExportExecute(); });
    connect(action("acReport"), &QAction::triggered, this, [this] {
        // The menu lives on the stack, which works because exec() blocks until it closes. Its
        // reports cover all selected pupils, hence `false`.
        QMenu menu(this);
        menu.setObjectName("PopupActionBarEx2");
        addReportItems(menu, false);
        QWidget *button = toolBar()->widgetForAction(action("acReport"));
        // Ctrl+R triggers this too, so the menu is placed by the button and not by the mouse. It
        // overlaps the button's lower edge by 4 pixels: for a button 30 high it opens 26 below the
        // top. Without a button widget the cursor's position serves.
        menu.exec(button ? button->mapToGlobal(QPoint(0, button->height() - 4)) : QCursor::pos());
    });

    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(toolBar());
    outer->addWidget(buildOptions());
    outer->addWidget(buildSummary());
    outer->addWidget(buildCharts(), 1);

    refresh();
    // Must precede the move, which works out the position from size(). With no primary screen the
    // placement is left to the window system.
    resize(1010, 720);
    if (QScreen *screen = QApplication::primaryScreen())
        move(guidanceWindowPosition(screen->availableGeometry(), screen->geometry().height(), size()));
}

// The options: the chain on the left, the pupils and what is plotted on the right.
QWidget *TfmProgressionGuidance::buildOptions() {
    // Each box is described by functions for its items, its current index and a new choice. They
    // read options_ when called, not when the panel is built, so the same description stays valid
    // as one choice alters what another box offers.
    auto *options = new QWidget(this);
    options->setObjectName("paTop");
    auto *sides = new QHBoxLayout(options);
    sides->setContentsMargins(0, 0, 0, 0);
    // Mnemonics let the keyboard (and the end-to-end run) reach every box.
    QWidget *chain = addOptionsPanel(
        options, "paTransition", 260,
        {optionBox("&Key Stage transition", "cbKeyStage",
                   {[this] { return options_.transitionItems(); }, [this] { return options_.transitionIndex(); },
                    [this](int i) { choose(options_.chooseTransition(i, logic_.yearPupils())); }}),
         optionBox("Current NC &Year", "cbNcYear",
                   {[this] { return options_.ncYearItems(); }, [this] { return options_.ncYearIndex(); },
                    [this](int i) { choose(options_.chooseNcYear(i, logic_.yearPupils())); }})
             .widths(80)
             .enabledWhen([this] { return options_.ncYearEnabled(); }),
         optionBox("&Analyze progress from", "cbAnalyzeProgress",
                   {[this] { return options_.periodItems(); }, [this] { return options_.periodIndex(); },
                    [this](int i) { choose(options_.choosePeriod(i)); }})
             .widths(330)
             .enabledWhen([this] { return options_.periodEnabled(); })});
    QWidget *selection = addOptionsPanel(
        options, "paSelection", 220,
        {optionPair("Select &pupils", "cbFilterDescription",
                    {[this] { return options_.filterItems(); }, [this] { return options_.filterIndex(); },
                     [this](int i) { choose(options_.chooseFilter(i)); }},
                    "", "cbCondition1",
                    {[this] { return options_.conditionItems(); }, [this] { return options_.conditionIndex(); },
                     [this](int i) { choose(options_.chooseCondition(i)); }})
             .widths(220, 91)
             .secondShownWhen([this] { return options_.conditionVisible(); })
             .enabledWhen([this] { return options_.selectionEnabled(); })
             .withButton("Select pupils", "sbSelect",
                         [this] {
                             // Without a base condition there is nothing to browse, and the
                             // current selection stands.
                             if (options_.customBaseCondition().empty()) return;
                             // The logic drives the browsing: it calls back with the base
                             // condition, the service shows the browser for it, and the result
                             // becomes the custom selection that choose() passes on like any other
                             // option.
                             choose(options_.chooseCustom(logic_.browsePupils(
                                 [this](const std::string &base) { services_.selectPupils(base); })));
                         }),
         optionBox("&Group pupils by", "cbGroupCondition",
                   {[this] { return options_.groupItems(); }, [this] { return options_.groupIndex(); },
                    [this](int i) { choose(options_.chooseGroup(i)); }})
             .shownWhen([this] { return options_.plotByGroup(); })
             .enabledWhen([this] { return options_.groupingEnabled(); }),
         optionBox("Plot graph &by", "cbSubjectGraphType",
                   {[] { return analysis::GuidanceOptions::graphTypeItems(); },
                    [this] { return options_.graphTypeIndex(); },
                    [this](int i) { choose(options_.chooseGraphType(i)); }})
             .shownWhen([this] { return !options_.plotByGroup(); }),
         optionBox("S&ubject", "cbSubject",
                   {[this] { return options_.subjectItems(); }, [this] { return options_.subjectIndex(); },
                    [this](int i) { choose(options_.chooseSubject(i)); }})
             .shownWhen([this] { return options_.plotByGroup(); }),
         // Basis needs not in use: "Ignore" alone, in blue.
         optionBox("Basis &need", "cbBasisNeed",
                   {[this] { return options_.basisNeedItems(); }, [this] { return options_.basisNeedIndex(); },
                    [this](int i) { choose(options_.chooseBasisNeed(i)); }})
             .widths(120)
             .shownWhen([this] { return options_.tarloShown(); })
             .readOnlyWhen([this] { return options_.basisNeedReadOnly(); })});
    // The two sides read as one grid: no margin between them beyond a column's spacing.
    const QMargins m = chain->layout()->contentsMargins();
    // The margins were read into `m` before this line clears the right one, so the selection panel
    // below can still take the original right margin.
    chain->layout()->setContentsMargins(m.left(), m.top(), 0, m.bottom());
    selection->layout()->setContentsMargins(0, m.top(), m.right(), m.bottom());
    // The cast relies on addOptionsPanel() laying its panel out in a grid; the gap between the
    // panels then equals the gap between columns inside them.
    sides->setSpacing(static_cast<QGridLayout *>(chain->layout())->horizontalSpacing());
    sides->addWidget(chain);
    sides->addWidget(selection);
    sides->addStretch(1);
    // The boxes are found by the object names given above, so a name changed in one place must be
    // changed in the other. updateView() needs these pointers.
    cbKeyStage_ = optionBoxNamed("cbKeyStage");
    cbNcYear_ = optionBoxNamed("cbNcYear");
    cbAnalyzeProgress_ = optionBoxNamed("cbAnalyzeProgress");
    cbFilterDescription_ = optionBoxNamed("cbFilterDescription");
    cbCondition1_ = optionBoxNamed("cbCondition1");
    sbSelect_ = optionButtonNamed("sbSelect");
    cbSubject_ = optionBoxNamed("cbSubject");
    cbGroupCondition_ = optionBoxNamed("cbGroupCondition");
    cbBasisNeed_ = optionBoxNamed("cbBasisNeed");
    // The graph type box has no member of its own and is looked up by name just for this setting.
    for (QComboBox *box : {cbKeyStage_, cbNcYear_, cbAnalyzeProgress_, cbFilterDescription_, cbCondition1_,
                           cbGroupCondition_, optionBoxNamed("cbSubjectGraphType"), cbBasisNeed_})
        box->setMaxVisibleItems(25);
    cbSubject_->setMaxVisibleItems(40);
    // An NC year is a short text: its box stays narrow beside the long transition and period.
    cbNcYear_->setMaximumWidth(175);
    return options;
}

// The summary counts on the left, the TARLO thresholds on the right.
QWidget *TfmProgressionGuidance::buildSummary() {
    // Grid columns: 0 holds the marks, 1 their captions, 2 the total text, 4 and 5 the threshold
    // headings and values. Column 3 is empty and stretches, which pushes the thresholds to the
    // right edge.
    paInfo_ = new QWidget(this);
    paInfo_->setObjectName("paInfo");
    auto *info = new QGridLayout(paInfo_);
    lblSelectedPupilCount_ = new components::TvtkTeeChartMark(paInfo_);
    lblSelectedPupilCount_->setObjectName("lblSelectedPupilCount");
    info->addWidget(lblSelectedPupilCount_, 0, 0);
    info->addWidget(new QLabel("Total number of pupils selected", paInfo_), 0, 1);
    const char *countNames[] = {"lblMissingDataCount", "lblResultsExistCount", "lblQuartilesExistCount",
                                "lblOutOfRangeCount", "lblComparisonPossibleCount"};
    const char *captionNames[] = {"lblMissingData", "lblResultsExist", "lblQuartilesExist", "lblOutOfRange",
                                  "lblComparisonPossible"};
    // The selected pupil count comes first, so counts_[i] stands at marks[i + 1]: the first of the
    // five counts is entry 1. Inserting a mark shifts the numbers of those after it.
    std::vector<QWidget *> marks{lblSelectedPupilCount_};
    for (int i = 0; i < 5; ++i) {
        auto *mark = new components::TvtkTeeChartMark(paInfo_);
        mark->setObjectName(countNames[i]);
        counts_[static_cast<std::size_t>(i)] = mark;
        auto *caption = new QLabel(paInfo_);
        caption->setObjectName(captionNames[i]);
        countCaptions_[static_cast<std::size_t>(i)] = caption;
        info->addWidget(mark, i + 1, 0);
        info->addWidget(caption, i + 1, 1);
        marks.push_back(mark);
    }
    // Passes the marks in the order collected above, with one function for their hint and one for
    // their double-click.
    watchSummaryMarks(marks, paInfo_, [this](int mark) { return logic_.summaryHint(mark); },
                      [this](int mark) { summaryMarkDblClick(mark); });
    lblTotalResultCount_ = new QLabel(paInfo_);
    lblTotalResultCount_->setObjectName("lblTotalResultCount");
    // Spans the five count rows, from row 1 to row 5, beside their captions.
    info->addWidget(lblTotalResultCount_, 1, 2, 5, 1);
    auto *highHdg = new QLabel("High percentile movement threshold", paInfo_);
    auto *lowHdg = new QLabel("Low percentile movement threshold", paInfo_);
    // The thresholds in force are read-only value boxes.
    for (auto [label, name] : {std::pair{&lblHighThreshold_, "lblHighThreshold"}, std::pair{&lblLowThreshold_, "lblLowThreshold"}}) {
        // The loop holds the address of each member pointer, which lets one body create both boxes
        // and assign them to lblHighThreshold_ and lblLowThreshold_.
        auto *box = new components::TvtkLabel(paInfo_);
        box->setObjectName(name);
        box->setFixedSize(40, 20);
        box->setAlignment(Qt::AlignRight);
        *label = box;
    }
    auto *change = new QPushButton("C&hange", paInfo_);
    change->setObjectName("sbChangeThresholds");
    info->addWidget(highHdg, 0, 4);
    info->addWidget(lblHighThreshold_, 0, 5);
    info->addWidget(lowHdg, 1, 4);
    info->addWidget(lblLowThreshold_, 1, 5);
    info->addWidget(change, 2, 5);
    info->setColumnStretch(3, 1);
    // Gathered so that updateView() can show or hide the whole threshold block with TARLO,
    // headings and button included.
    thresholdWidgets_ = {highHdg, lowHdg, lblHighThreshold_, lblLowThreshold_, change};
    connect(change, &QPushButton::clicked, this, [this] {
        // The logic prepares the dialog and this window shows it through the callback. The answer
        // says whether a new analysis is wanted; the refresh after it runs in either case.
        draw(logic_.sbChangeThresholdsClick(
            [this](analysis::ThresholdDlg &dialog) { return analysis::showThresholdDlg(dialog, this); }));
        refresh();
    });
    return paInfo_;
}

// The four charts, a tab each, with their hint boxes and drill-downs.
QTabWidget *TfmProgressionGuidance::buildCharts() {
    // The lambdas below capture `i` by value, since the loop variable is gone by the time a signal
    // arrives.
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    for (int i = 0; i < 4; ++i) {
        auto *tab = new QWidget(pages_);
        tab->setObjectName(kTabs[i].name);
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        // Marks alone have a hint; for other parts of the chart the function returns an empty
        // text.
        ChartView *chart = addChart(tab, kChartNames[i], [this, i](const Hit &hit) {
            return hit.kind == Hit::Kind::Mark ? logic_.markHint(i, hit.series, hit.index) : std::string();
        });
        layout->addWidget(chart);
        // Placed inside the quartiles tab below its chart, so the warning is seen only with the
        // chart it concerns.
        if (i == ChartQuartiles) {
            lblQuartileWarning_ = new QLabel(tab);
            lblQuartileWarning_->setObjectName("lblQuartileWarning");
            lblQuartileWarning_->setAlignment(Qt::AlignCenter);
            lblQuartileWarning_->setStyleSheet("color: red");
            layout->addWidget(lblQuartileWarning_);
        }
        QLabel *hintBox = addHintBox(tab, "", nullptr);
        hintBox->setObjectName(QString("lblHintBox%1").arg(i + 1));
        layout->addWidget(hintBox);
        // The hint box gets its own hover handler because its help appears at a place worked out
        // from the tab bar, in helpHintHover().
        onEnter(hintBox, [this, i, hintBox] { helpHintHover(i, hintBox); });
        tabs_[static_cast<std::size_t>(i)] = tab;
        charts_[static_cast<std::size_t>(i)] = chart;
        pages_->addTab(tab, kTabs[i].caption);
        pages_->setTabToolTip(i, kTabs[i].hint);
        connect(chart, &ChartView::markDoubleClicked, this,
                [this, i](int series, int index) { chartMarkDblClick(i, series, index); });
        // The bar's series number is dropped: the drill-down needs just the chart and the position
        // within it.
        connect(chart, &ChartView::barDoubleClicked, this, [this, i](int, int index) { barSeriesDblClick(i, index); });
        connect(chart, &ChartView::rightClicked, this, [this, i](int series, int index, const QPoint &at) {
            rightClicked(i, series, index, at);
        });
    }
    return pages_;
}

// The route for option changes: the logic takes over the new options together with the step, and
// its answer decides whether draw() runs the analysis.
void TfmProgressionGuidance::choose(const analysis::GuidanceStep &step) { draw(logic_.update(options_, step)); }

// With `false` this does nothing, so callers can pass on the logic's answer without testing it.
void TfmProgressionGuidance::draw(bool wanted) {
    if (wanted) runGuidanceAnalysis(logic_, ui_, options_);
}

// Sets the widgets from options_ and logic_ afresh, without relying on what they showed before, so
// it can be called repeatedly and after any kind of change.
void TfmProgressionGuidance::updateView() {
    // A box of one item reads blue; it holds its only choice (and still takes the keyboard).
    cbNcYear_->setStyleSheet(options_.ncYearReadOnly() ? "color: blue" : "");
    cbAnalyzeProgress_->setStyleSheet(options_.periodReadOnly() ? "color: blue" : "");
    // A pupil premium type is a longer text than a class or a need code.
    cbCondition1_->setMinimumWidth(options_.filterKind() == analysis::CohortFilter::PupilPremium ? 155 : 91);
    // The browser's button stands where a value box would.
    sbSelect_->setVisible(options_.selectButtonVisible());
    const bool tarlo = options_.tarloShown();
    action("acShowTarlo")->setText(q(logic_.showTarloCaption()));

    paInfo_->setEnabled(options_.infoEnabled());
    lblSelectedPupilCount_->setVisible(options_.infoEnabled());
    lblSelectedPupilCount_->setText(q(logic_.selectedPupilCountText()));
    const auto counts = logic_.countTexts();
    const auto labels = logic_.summaryLabels();
    for (std::size_t i = 0; i < 5; ++i) {
        counts_[i]->setText(q(counts[i]));
        // An empty text hides the count's mark altogether. Its caption follows a separate rule:
        // the first three stay, while the last two, out of range and comparison possible, need
        // TARLO shown.
        counts_[i]->setVisible(!counts[i].empty());
        countCaptions_[i]->setText(q(labels[i]));
        countCaptions_[i]->setVisible(i < 3 || tarlo);
    }
    for (QWidget *w : thresholdWidgets_) w->setVisible(tarlo);
    lblHighThreshold_->setText(q(logic_.highThresholdText()));
    lblLowThreshold_->setText(q(logic_.lowThresholdText()));
    const std::string total = logic_.totalResultText();
    // The logic separates lines with '\r', but a label breaks a line at '\n'.
    lblTotalResultCount_->setText(q(total).replace('\r', '\n'));
    lblTotalResultCount_->setVisible(!total.empty());
    lblQuartileWarning_->setText(q(logic_.quartileWarning()));
    lblQuartileWarning_->setVisible(!logic_.quartileWarning().empty());

    for (int i = 0; i < 4; ++i) {
        pages_->setTabVisible(i, logic_.tabVisible(i));
        charts_[static_cast<std::size_t>(i)]->setChart(logic_.chart(i));
    }
    // Turning TARLO off can hide the tab being looked at; the first tab then takes its place.
    if (!logic_.tabVisible(pages_->currentIndex())) pages_->setCurrentIndex(0);
    enableActions({"acReport", "acExport", "acPrint", "acSave"}, logic_.outputsEnabled());

    // The logic names the box that should have the focus by its object name. A name that matches
    // none of these three leaves the focus where it is.
    for (QComboBox *box : {cbCondition1_, cbFilterDescription_, cbNcYear_})
        if (logic_.focus() == box->objectName().toStdString()) box->setFocus();
}

// Over a tab's hint box: how its chart is used, beside the box's right edge, below it by a tab
// caption's height and 12 pixels.
void TfmProgressionGuidance::helpHintHover(int chart, QWidget *box) {
    // A hint already on screen is left alone. Otherwise the ordinary tool tip is hidden first so
    // that the two do not overlap.
    if (hint()->isShowing()) return;
    QToolTip::hideText();
    const int tabHeight = pages_->tabBar()->height();
    // For a box 80 wide and 20 high with a tab bar 24 high, the corner is at (84, 56) from the
    // box's top left. The hint is given an empty rectangle 2 pixels up and left of it, at (82,
    // 54).
    const QPoint corner = box->mapToGlobal(QPoint(box->width() + 4, box->height() + tabHeight + 12));
    hint()->showForMark(q(logic_.helpHint(chart)), QRect(corner - QPoint(2, 2), QSize(0, 0)));
}

// `changed` is what the pupil list returned. The logic turns it into whether to analyse again, and
// the window is refreshed whichever way that goes.
void TfmProgressionGuidance::afterDrillDown(bool changed) {
    draw(logic_.drillDownClosed(changed));
    refresh();
}

// The hint is released before the list opens so that it does not linger over it. The reports have
// to be added to `d` before it is handed to the service.
void TfmProgressionGuidance::chartMarkDblClick(int chart, int series, int index) {
    releaseHint();
    MarkDrillDown d = logic_.markDrillDown(chart, series, index);
    addPopupReports(d);
    afterDrillDown(services_.showPupilList(d));
}

void TfmProgressionGuidance::summaryMarkDblClick(int mark) {
    auto d = logic_.summaryDrillDown(mark);
    // Not every summary mark has a list behind it; an empty result ends here, with no redraw.
    if (!d) return;
    addPopupReports(*d);
    afterDrillDown(services_.showPupilList(*d));
}

void TfmProgressionGuidance::barSeriesDblClick(int chart, int index) {
    releaseHint();
    // Taken before anything opens and captured by value, so the matrix is given the place this
    // window had at the double-click.
    const QRect geometry = this->geometry();
    try {
        // The logic chooses between the matrix and the spread and calls the matching function. A
        // new analysis that follows is inside the try as well, so its failure is also shown as a
        // message, and the refresh below still runs.
        draw(logic_.BarSeriesDblClick(
            chart, index,
            [this, geometry](const analysis::TransitionParams &p) { return services_.showMatrix(p, geometry); },
            services_.showSpread));
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, e.what());
    }
    refresh();
}

// The band reports on the pupil list's menu: every report under the list's "all" menu, and the
// group's own under its group menu.
void TfmProgressionGuidance::addPopupReports(MarkDrillDown &d) {
    const auto captions = logic_.SetReportMenuCaptions();
    // The percentile and point score reports come last in the captions, so a count of 3 leaves
    // them out and 5 includes them.
    const int count = logic_.tarloShown() ? 5 : 3;
    for (int i = 0; i < count; ++i)
        d.reports.push_back({d.reportAllMenu, captions[static_cast<std::size_t>(i)], [this, i] { runReport(i, false); }});
    // Both the flag and a menu name are needed; otherwise the group gets no reports of its own.
    // The numbering is the same as above and the `true` limits the report to the group.
    if (d.groupReports && !d.reportGroupMenu.empty())
        for (int i = 0; i < count; ++i)
            d.reports.push_back(
                {d.reportGroupMenu, captions[static_cast<std::size_t>(i)], [this, i] { runReport(i, true); }});
}

// Fills both the tool bar's menu and the chart menu's submenus. The object names run parallel to
// the first five captions, and the loop index is the report number given to runReport().
void TfmProgressionGuidance::addReportItems(QMenu &menu, bool oneGroup) {
    const auto captions = logic_.SetReportMenuCaptions();
    const char *names[] = {"miReportToolBarName", "miReportToolbarProgress", "miReportToolbarQuartile",
                           "miReportToolbarPercentile", "miReportToolbarPoints"};
    for (int i = 0; i < 5; ++i) {
        // Entries 3 and 4 are the TARLO reports, left out here just as addPopupReports() leaves
        // them out.
        if (i >= 3 && !logic_.tarloShown()) continue;
        QAction *item = menu.addAction(q(captions[static_cast<std::size_t>(i)]));
        item->setObjectName(names[i]);
        item->setEnabled(logic_.outputsEnabled());
        connect(item, &QAction::triggered, this, [this, i, oneGroup] { runReport(i, oneGroup); });
    }
}

// `order` is a position from 0 to 4 among the report captions. A failure is shown as a message and
// leaves the window open.
void TfmProgressionGuidance::runReport(int order, bool oneGroup) {
    // No hourglass: the preview is modal and would show it over its pages.
    try {
        services_.report(logic_, order, oneGroup);
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, e.what());
    }
}

void TfmProgressionGuidance::rightClicked(int, int series, int index, const QPoint &globalPos) {
    // A click off the series passes -1. The call comes before the menu is built because its result
    // decides whether there is a group submenu; runReport() passes no group name on, just the
    // flag.
    const std::string group = logic_.DBChartMouseUp(series >= 0 ? index : -1);
    QMenu menu(this);
    menu.setObjectName("PopupActionBarEx1");
    addToMenu(menu, {"acPlotByGroup", "acPlotBySubject", "acOfstedFilter", "acShowTarlo", nullptr, "acExport",
                     "acPrint", "acSave"});
    // With no outputs, a single greyed entry stands in for the report submenus, so the menu still
    // shows where reports would be.
    if (!logic_.outputsEnabled()) {
        QAction *dummy = menu.addAction("Report for all selected pupils");
        dummy->setObjectName("miReportAllDummy");
        dummy->setEnabled(false);
    } else {
        // Caption 5, after the five reports, is the title of the submenu for all selected pupils.
        QMenu *all = menu.addMenu(q(logic_.SetReportMenuCaptions()[5]));
        all->setObjectName("miReportAll");
        addReportItems(*all, false);
        if (!group.empty()) {
            QMenu *one = menu.addMenu(q(group));
            one->setObjectName("miReportGroup");
            addReportItems(*one, true);
        }
    }
    menu.exec(globalPos);
}

void showProgressionGuidanceWindow(const analysis::CompDataParts &parts, ui::UserInterface &ui,
                                   GuidanceWindowServices services, QWidget *parent) {
    // The template is told which logic and window types belong together. `services` is moved
    // because it is not used again here.
    runAnalysisWindow<ProgressionGuidance, TfmProgressionGuidance>(parts, ui, std::move(services), parent);
}

}  // namespace tarlo::graphs::qt
