/*
 * Shows the comparison of progress window: an options panel, summary marks and a chart, all fed
 * from the CompGrphNew1 logic. A choice in the panel is written to options_ first and then goes
 * through draw, which hands logic and options to drawComparison; updateView copies the resulting
 * texts, enabled states and chart from the logic to the widgets. Double-clicks on marks open the
 * pupil list and those on bars the spread graph, after which the logic's answer is passed to draw.
 * Reports and page output go through the services given by the caller, on the same options_.
 */
#include "graphs/qt/TfmCompGrphNew1.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSizePolicy>
#include <QToolBar>

#include <string>
#include <vector>
#include <QVBoxLayout>

#include "analysis/TfmThresholdDlg.h"
#include "core/components/TvtkTeeChartMark.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/ComparisonRun.h"
#include "graphs/qt/RunAnalysisWindow.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

namespace {

// Picks one text member from each item, named by a member pointer. The order is kept, so a row in
// the box is also the index of the item.
template <class Item>
std::vector<std::string> texts(const std::vector<Item> &items, std::string Item::*text) {
    std::vector<std::string> out;
    for (const Item &i : items) out.push_back(i.*text);
    return out;
}

}  // namespace

// Makes fresh options from the logic's parts and leaves the building to the other constructor. The
// reset has to wait until that one is done, since options_ and the widgets exist only then, and it
// needs a refresh of its own because the first one ran before it.
TfmCompGrphNew1::TfmCompGrphNew1(CompGrphNew1 &logic, ui::UserInterface &ui, ComparisonWindowServices services,
                                 QWidget *parent)
    : TfmCompGrphNew1(logic, analysis::ComparisonOptions(logic.optionParts()), ui, std::move(services), parent) {
    // Every opening starts from all pupils with nothing drawn.
    logic_.selectionChanged(options_);
    logic_.ClearGraph(options_);
    refresh();
}

TfmCompGrphNew1::TfmCompGrphNew1(CompGrphNew1 &logic, analysis::ComparisonOptions options, ui::UserInterface &ui,
                                 ComparisonWindowServices services, QWidget *parent)
    : AnalysisWindow("TfmCompGrphNew1", logic.windowCaption(), parent), logic_(logic), ui_(ui),
      services_(std::move(services)), options_(std::move(options)) {
    setProperty("helpContext", 3610);
    setMinimumSize(840, 638);
    addToolActions({
        {"acPlotByGroup", "P&lot by group", "Analyse progress for a single subject for different groups of pupils"},
        {"acPlotBySubject", "Plo&t by subject", "Analyse progress by subject for a selected group of pupils"},
        {},
        {"acPercentiles", "Perce&ntiles", "Analyse progress based on change in TARLO percentile rankings"},
        {"acResults", "Po&ints",
         "Analyse progress based on differences between actual and expected TARLO point scores"},
        {},
        {"acMovementReport", "Rep&ort", "Display report listing the pupil-level data on which this graph is based"},
        {"acExport", "&Export", "Export the data used to make this graph to an Excel file"},
        {},
        {"acPrint", "&Print", "Create a printed copy of this graph"},
        {"acSave", "&Save", "Save this graph to an external file"},
        {},
        {"acClose", "&Close"},
    });
    exclusive({"acPlotByGroup", "acPlotBySubject"}, "acPlotByGroup");
    exclusive({"acPercentiles", "acResults"}, "acPercentiles");
    wireOutputs([this](PageOutput how) { outputPage(how); });
    // The handlers keep copies of this function, so it captures only the window and no local of
    // the constructor.
    auto plot = [this](bool byGroup) {
        options_.plotBy(byGroup);
        draw();
    };
    onAction("acPlotByGroup", [plot] { plot(true); });
    onAction("acPlotBySubject", [plot] { plot(false); });
    // Switching between percentiles and points asks the logic for another view and does not go
    // through draw, unlike the plotting choice above.
    auto view = [this](bool percentiles) {
        options_.showPercentiles(percentiles);
        logic_.showView(options_);
    };
    onAction("acPercentiles", [view] { view(true); });
    onAction("acResults", [view] { view(false); });
    connect(action("acExport"), &QAction::triggered, this, [this] { logic_.exportWorkbook(options_); });
    connect(action("acMovementReport"), &QAction::triggered, this, [this] {
        // Built anew at each click, so captions and enabled state are current. It can live on the
        // stack because exec returns only when the menu has closed.
        QMenu menu(this);
        addReportItems(menu);
        QWidget *button = toolBar()->widgetForAction(action("acMovementReport"));
        // Opens under the toolbar button, overlapping the bar's lower edge by 4 pixels; when the
        // action has no button in the bar, the menu opens at the mouse.
        menu.exec(button ? button->mapToGlobal(QPoint(0, toolBar()->height() - 4)) : QCursor::pos());
    });

    QWidget *panel = addOptionsPanel(this, "paOptions", 155, optionRows());
    // The panel keeps its own height: the summary marks follow its last line.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    QWidget *summary = summaryPanel();

    auto *left = new QVBoxLayout;
    left->addWidget(panel);
    left->addWidget(summary);
    left->addStretch();

    chart_ = addChart(this, "DBChart1", [this](const Hit &hit) {
        return hit.kind == Hit::Kind::Mark ? logic_.markHint(hit.series, hit.index) : std::string();
    });
    connect(chart_, &ChartView::markDoubleClicked, this, &TfmCompGrphNew1::chartMarkDblClick);
    // Only the bar's index matters here; its series is dropped.
    connect(chart_, &ChartView::barDoubleClicked, this, [this](int, int index) { barSeriesDblClick(index); });
    connect(chart_, &ChartView::rightClicked, this, &TfmCompGrphNew1::rightClicked);

    auto *body = new QHBoxLayout;
    // Stretch 0 against 1: extra width goes to the chart, and the options column keeps its own.
    body->addLayout(left, 0);
    body->addWidget(chart_, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(toolBar());
    outer->addLayout(body);

    refresh();
    resize(1000, 680);
}

// The summary marks under the options: the pupils selected and, once a graph is drawn, those
// missing a result, those out of range and those compared, each with its hint and drill-down;
// the possible results by subject or aspect; the box of hints on using the graph.
QWidget *TfmCompGrphNew1::summaryPanel() {
    auto *summary = new QWidget(this);
    summary->setObjectName("paRepSpec2");
    auto *summaryGrid = new QGridLayout(summary);
    // The order is a contract: the position is the mark number handed to the logic for hints and
    // drill-downs, and updateView writes the three counts to positions 1 to 3.
    const char *markNames[] = {"lblQueryRecCount", "lblMissingDataCount", "lblOutOfRangeCount",
                               "lblComparisonPossibleCount"};
    std::vector<QWidget *> marks;
    for (int i = 0; i < 4; ++i) {
        auto *mark = new components::TvtkTeeChartMark(summary);
        // The grid sizes the four boxes alike; sized to its text, a box would shrink to its figure
        // whenever the counts are written again (after every drill-down).
        mark->setAutoSize(false);
        mark->setObjectName(markNames[i]);
        summaryMarks_[static_cast<std::size_t>(i)] = mark;
        summaryCaptions_[static_cast<std::size_t>(i)] = new QLabel(summary);
        summaryGrid->addWidget(mark, i, 0);
        summaryGrid->addWidget(summaryCaptions_[static_cast<std::size_t>(i)], i, 1);
        marks.push_back(mark);
    }
    watchSummaryMarks(marks, nullptr, [this](int mark) { return logic_.summaryHint(mark); },
                      [this](int mark) {
                          // An empty answer means this mark has no list to open, so neither the
                          // list nor a redraw follows. The reports are added before the list is
                          // shown, as its menu is built from them.
                          if (auto d = logic_.summaryDrillDown(options_, mark)) {
                              addPopupReports(*d);
                              afterDrillDown(services_.showPupilList(*d));
                          }
                      });
    // Set once here; updateView rewrites the captions of the other three marks but not this one.
    summaryCaptions_[0]->setText("Pupils selected");
    lblTotalResultCount_ = new QLabel(summary);
    lblTotalResultCount_->setObjectName("lblTotalResultCount");
    // Row 1, column 2, three rows high: it stands beside the three count marks.
    summaryGrid->addWidget(lblTotalResultCount_, 1, 2, 3, 1);
    summaryGrid->addWidget(
        addHintBox(summary, "lblHintBox1",
                   "Hover over a chart or summary mark to pop up pupil details\n"
                   "Double-click a chart or summary mark to drill down to pupil data\n"
                   "Double-click a chart bar to display 'spread of differences' graph\n"
                   "Right-click a chart bar to report for clicked group only\nPress F1 for further help"),
        4, 0, 1, 3);

    return summary;
}

// The options panel: the selection and its values (or the browser's button), the grouping or the
// graph type, the basis need, the subject, the two points and the thresholds. Each choice goes
// into the options, then to the logic: a new selection is put on the pupils, a point is checked,
// and the graph is drawn again (the window runs the analysis, the logic describes it).
std::vector<AnalysisWindow::OptionRow> TfmCompGrphNew1::optionRows() {
    // The functions in the rows outlive this method. Capturing o by reference is sound because it
    // refers to the member options_; redraw and years are locals and must be captured by value.
    analysis::ComparisonOptions &o = options_;
    auto redraw = [this] { draw(); };
    auto years = [&o] { return texts(o.yearItems(), &analysis::YearChoice::text); };
    std::vector<OptionRow> rows;
    rows.push_back(optionBox("Select &pupils", "cbFilterDescription",
                             {[&o] { return o.filterItems(); }, [&o] { return o.filterIndex(); },
                              [this, &o](int i) {
                                  // A change of pupils goes through selectionChosen and not
                                  // redraw, because the logic has to put the new selection on the
                                  // pupils before the graph is drawn.
                                  o.chooseFilter(i);
                                  selectionChosen();
                              }}));
    rows.push_back(optionPair("", "cbCondition1",
                              {[&o] { return o.condition1Items(); }, [&o] { return o.condition1(); },
                               [this, &o](int i) { selectionChosen(o.chooseCondition1(i)); }},
                              "to", "cbCondition2",
                              {[&o] { return o.condition2Items(); }, [&o] { return o.condition2(); },
                               [this, &o](int i) { selectionChosen(o.chooseCondition2(i)); }})
                       .shownWhen([&o] { return o.condition1Visible(); })
                       .secondShownWhen([&o] { return o.condition2Visible(); }));
    rows.push_back(optionButton("", "Select pupils", "sbSelect",
                                [this, &o] {
                                    if (services_.selectPupils) services_.selectPupils();
                                    // None ticked goes back to all pupils, drawn at once: the
                                    // graph never shows pupils the boxes no longer name.
                                    o.chooseCustomPupils(logic_.browserSelection());
                                    // Read back only after the browser's service has returned.
                                    // Without such a service the button still takes over the
                                    // selection the logic holds.
                                    selectionChosen();
                                })
                       .shownWhen([&o] { return o.selectButtonVisible(); }));
    rows.push_back(optionBox("&Group pupils by", "cbGroupCondition",
                             {[&o] { return texts(o.groupItems(), &GroupChoice::caption); },
                              [&o] { return o.groupIndex(); },
                              [&o, redraw](int i) {
                                  o.chooseGroup(i);
                                  redraw();
                              }})
                       .shownWhen([&o] { return o.plotByGroup(); })
                       .enabledWhen([&o] { return o.groupingEnabled(); }));
    rows.push_back(optionBox("Plot by", "cbSubjectGraphType",
                             {[] { return analysis::ComparisonOptions::graphTypeItems(); },
                              [&o] { return o.graphTypeIndex(); },
                              [&o, redraw](int i) {
                                  o.chooseGraphType(i);
                                  redraw();
                              }})
                       .shownWhen([&o] { return !o.plotByGroup(); }));
    rows.push_back(optionBox("Basis &need", "cbBasisNeed",
                             {[&o] { return o.basisNeedItems(); }, [&o] { return o.basisNeedIndex(); },
                              [&o, redraw](int i) {
                                  o.chooseBasisNeed(i);
                                  redraw();
                              }})
                       .readOnlyWhen([&o] { return o.basisNeedReadOnly(); }));
    rows.push_back(optionBox("S&ubject", "cbSubject",
                             {[&o] { return o.subjectItems(); }, [&o] { return o.subjectIndex(); },
                              [&o, redraw](int i) {
                                  o.chooseSubject(i);
                                  redraw();
                              }})
                       .shownWhen([&o] { return o.plotByGroup(); }));
    rows.push_back(optionBox("Analyse progress &from", "cbStartYear",
                             {years, [&o] { return o.startIndex(); },
                              [this, &o](int i) {
                                  // The options take the point first, then pointChosenByUser gets
                                  // the logic and the same item to act on it.
                                  o.choosePoint(true, i);
                                  pointChosenByUser(logic_, ui_, o, true, i);
                              }}));
    // The "to" box lists only the years after the "from" year: its rows are the items from
    // firstEndItem on.
    rows.push_back(optionBox("t&o", "cbEndYear",
                             {[&o, years] {
                                  std::vector<std::string> all = years();
                                  // The start is capped at the list's size, so a first item past
                                  // the end gives an empty box and not an invalid iterator. With
                                  // five years and a first item of 2, the box shows items 2, 3 and
                                  // 4.
                                  const auto first = static_cast<std::ptrdiff_t>(
                                      std::min<std::size_t>(static_cast<std::size_t>(o.firstEndItem()), all.size()));
                                  return std::vector<std::string>(all.begin() + first, all.end());
                              },
                              [&o] {
                                  // Turns an item into a row of the shortened box: with a first
                                  // item of 2, item 3 is row 1, while item 1 comes before the
                                  // box's first row and gives -1, nothing selected.
                                  const int first = o.firstEndItem();
                                  return o.endIndex() < first ? -1 : o.endIndex() - first;
                              },
                              [this, &o](int i) {
                                  // The way back: row 1 becomes item 3 when the first item is 2. A
                                  // negative row is passed on as it is, because adding 2 to -1
                                  // would name item 1, which the user never chose.
                                  const int item = i < 0 ? i : i + o.firstEndItem();
                                  o.choosePoint(false, item);
                                  pointChosenByUser(logic_, ui_, o, false, item);
                              }}));
    rows.push_back(optionHeading("Percentile movement thresholds"));
    rows.push_back(optionValue("Low", "lblLowThreshold", [&o] { return o.lowThresholdText(); })
                       .enabledWhen([&o] { return o.thresholdControlsEnabled(); }));
    rows.push_back(optionValue("High", "lblHighThreshold", [&o] { return o.highThresholdText(); })
                       .withButton("C&hange", "sbChangeThresholds",
                                   [this] {
                                       // The logic runs the change and calls back to show the
                                       // dialog over this window; what it returns is handed to
                                       // draw as the wanted flag.
                                       draw(logic_.changeThresholds([this](analysis::ThresholdDlg &dialog) {
                                           return analysis::showThresholdDlg(dialog, this);
                                       }));
                                   })
                       .enabledWhen([&o] { return o.thresholdControlsEnabled(); }));
    return rows;
}

// A new selection: a refused range told, the selection put on the pupils, the graph again.
void TfmCompGrphNew1::selectionChosen(const std::string &refusal) {
    // A refusal does not end the method: after the message, the selection the options now hold is
    // still applied and drawn, so boxes and graph stay in step.
    if (!refusal.empty()) ui_.inform(ui::MessageKind::Error, refusal, CompGrphNew1::helpContext());
    logic_.selectionChanged(options_);
    draw();
}

// The common way to a new graph. Callers with an answer from the logic pass it as wanted, and
// drawComparison receives it unchanged.
void TfmCompGrphNew1::draw(bool wanted) { drawComparison(logic_, ui_, options_, wanted); }

void TfmCompGrphNew1::updateView() {
    // Three labels for the three counts, so label i belongs to mark i + 1; mark 0 has its fixed
    // caption.
    const auto labels = logic_.summaryLabels(options_);
    summaryMarks_[0]->setText(q(logic_.queryRecCountText()));
    const std::string counts[] = {logic_.missingDataText(), logic_.outOfRangeText(), logic_.comparisonPossibleText()};
    for (int i = 0; i < 3; ++i) {
        summaryMarks_[static_cast<std::size_t>(i + 1)]->setText(q(counts[i]));
        // An empty count hides the mark itself, while its caption stays in the grid and takes the
        // logic's label.
        summaryMarks_[static_cast<std::size_t>(i + 1)]->setVisible(!counts[i].empty());
        summaryCaptions_[static_cast<std::size_t>(i + 1)]->setText(q(labels[static_cast<std::size_t>(i)]));
    }
    const std::string total = logic_.totalResultText(options_);
    // The logic separates lines with carriage returns, which become newlines so that the label
    // breaks there.
    lblTotalResultCount_->setText(q(total).replace('\r', '\n'));
    lblTotalResultCount_->setVisible(!total.empty());
    enableActions({"acMovementReport", "acExport", "acPrint", "acSave"}, logic_.outputsEnabled());
    const auto menu = logic_.reportMenuCaptions(options_);
    if (QAction *a = action("acMovementReport")) a->setToolTip(q(menu[0]) + "\n" + q(menu[1]));
    // Each update hands over a whole new description, so the chart's scene is rebuilt every time.
    chart_->setChart(logic_.chart());
    // The logic can name the box that should get the keyboard focus; a name that matches no box
    // moves nothing.
    if (!logic_.focus().empty())
        if (QComboBox *box = optionBoxNamed(logic_.focus().c_str())) box->setFocus();
}

void TfmCompGrphNew1::afterDrillDown(bool changed) {
    // The logic is told that the list has closed and whether data changed, and its answer goes to
    // draw. The refresh follows in either case.
    draw(logic_.drillDownClosed(options_, changed));
    refresh();
}

void TfmCompGrphNew1::chartMarkDblClick(int series, int index) {
    // The hint is let go before the list opens, so that it does not stay up beside it.
    releaseHint();
    MarkDrillDown d = logic_.markDrillDown(options_, series, index);
    addPopupReports(d);
    afterDrillDown(services_.showPupilList(d));
}

void TfmCompGrphNew1::barSeriesDblClick(int index) {
    releaseHint();
    // The logic is given the spread service and decides about using it; the result it returns says
    // whether to draw.
    draw(logic_.BarSeriesDblClick(options_, index, services_.showSpread));
    refresh();
}

// The comparison reports on the pupil list's menu, run on this window.
void TfmCompGrphNew1::addPopupReports(MarkDrillDown &d) {
    const auto captions = logic_.reportMenuCaptions(options_);
    auto add = [this, &d](std::string caption, MovementReportChoice choice) {
        // The empty first field leaves the item without a submenu, so it goes straight onto the
        // list's menu. The callback holds the window and the choice but not d, so d may be copied
        // or moved afterwards.
        d.reports.push_back({{}, std::move(caption), [this, choice] { runReport(choice); }});
    };
    add(captions[0], MovementReportChoice::AllByBand);
    add(captions[1], MovementReportChoice::AllByName);
    // Only a drill-down that allows group reports gets these two. With the description Boys the
    // first reads: Report for 'Boys' only, by comparison band.
    if (d.groupReports) {
        const std::string base = "Report for '" + logic_.GroupDescription + "' only, by ";
        add(base + "comparison band", MovementReportChoice::GroupByBand);
        add(base + "name", MovementReportChoice::GroupByName);
    }
}

void TfmCompGrphNew1::addReportItems(QMenu &menu) {
    const auto captions = logic_.reportMenuCaptions(options_);
    // Must stay in the order of the captions, band first and name second, as one index picks the
    // caption, the object name and the report.
    const MovementReportChoice choices[] = {MovementReportChoice::AllByBand, MovementReportChoice::AllByName};
    for (int i = 0; i < 2; ++i) {
        QAction *item = menu.addAction(q(captions[static_cast<std::size_t>(i)]));
        item->setObjectName(i == 0 ? "miReportAllBand" : "miReportAllName");
        item->setEnabled(logic_.outputsEnabled());
        connect(item, &QAction::triggered, this, [this, c = choices[i]] { runReport(c); });
    }
}

void TfmCompGrphNew1::runReport(MovementReportChoice choice) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        logic_.DisplayMovementReport(options_, choice, services_.movementReport);
    } catch (const std::exception &e) {
        // Override cursors are stacked, so each path takes off exactly one. Here it comes off
        // before the message, so the user does not answer it under a wait cursor, and the return
        // skips the second restore below.
        QApplication::restoreOverrideCursor();
        ui_.inform(ui::MessageKind::Error, e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TfmCompGrphNew1::outputPage(PageOutput how) {
    // Stops a request when the logic has no output to offer, whatever the state of the action that
    // sent it.
    if (!logic_.outputsEnabled()) return;
    services_.outputPage(logic_.comp1Page(options_), how);
}

// The chart's menu: the views, the reports (with the clicked bar's group's own), the outputs.
void TfmCompGrphNew1::rightClicked(int series, int index, const QPoint &globalPos) {
    // Asked before the menu is built, as it supplies the group's captions. The report choices
    // below carry no bar index, so the group comes from what the logic holds after this call. A
    // click with a negative series is passed on as -1, no bar.
    const GroupMenuItems group = logic_.DBChart1MouseUp(options_, series >= 0 ? index : -1);
    QMenu menu(this);
    menu.setObjectName("PopupActionBarEx1");
    addToMenu(menu, {"acPlotByGroup", "acPlotBySubject", nullptr, "acPercentiles", "acResults", nullptr});
    addReportItems(menu);
    if (group.shown) {
        QAction *band = menu.addAction(q(group.byBand));
        band->setObjectName("miReportGroupBand");
        connect(band, &QAction::triggered, this, [this] { runReport(MovementReportChoice::GroupByBand); });
        QAction *name = menu.addAction(q(group.byName));
        name->setObjectName("miReportGroupName");
        connect(name, &QAction::triggered, this, [this] { runReport(MovementReportChoice::GroupByName); });
    }
    addToMenu(menu, {nullptr, "acExport", "acPrint", "acSave"});
    menu.exec(globalPos);
}

void showComparisonWindow(const analysis::CompDataParts &parts, ui::UserInterface &ui,
                          ComparisonWindowServices services, QWidget *parent) {
    // Logic and window types are named because no argument reveals them; the services type is
    // deduced. The call returns once the window is closed, or at once after a message when the
    // working tables are in use.
    runAnalysisWindow<CompGrphNew1, TfmCompGrphNew1>(parts, ui, std::move(services), parent);
}

}  // namespace tarlo::graphs::qt
