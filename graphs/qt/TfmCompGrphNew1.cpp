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
#include <QToolBar>

#include <string>
#include <vector>
#include <QVBoxLayout>

#include "analysis/TfmThresholdDlg.h"
#include "core/components/TvtkTeeChartMark.h"
#include "core/ui/UserInterface.h"
#include "graphs/qt/RunAnalysisWindow.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

namespace {

template <class Item>
std::vector<std::string> texts(const std::vector<Item> &items, std::string Item::*text) {
    std::vector<std::string> out;
    for (const Item &i : items) out.push_back(i.*text);
    return out;
}

}  // namespace

TfmCompGrphNew1::TfmCompGrphNew1(CompGrphNew1 &logic, ui::UserInterface &ui, ComparisonWindowServices services,
                                 QWidget *parent)
    : AnalysisWindow("TfmCompGrphNew1", logic.windowCaption(), parent), logic_(logic), ui_(ui),
      services_(std::move(services)) {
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
    onAction("acPlotByGroup", [this] { logic_.acPlotByGroupExecute(); });
    onAction("acPlotBySubject", [this] { logic_.acPlotBySubjectExecute(); });
    onAction("acPercentiles", [this] { logic_.acPercentilesExecute(); });
    onAction("acResults", [this] { logic_.acResultsExecute(); });
    connect(action("acExport"), &QAction::triggered, this, [this] { logic_.acExportExecute(); });
    connect(action("acMovementReport"), &QAction::triggered, this, [this] {
        QMenu menu(this);
        addReportItems(menu);
        QWidget *button = toolBar()->widgetForAction(action("acMovementReport"));
        menu.exec(button ? button->mapToGlobal(QPoint(0, toolBar()->height() - 4)) : QCursor::pos());
    });

    // ---- options
    auto *options = new QWidget(this);
    options->setObjectName("paOptions");
    auto *grid = new QGridLayout(options);
    int row = 0;
    auto label = [options](const char *text, QWidget *buddy = nullptr) {
        auto *l = new QLabel(QString::fromUtf8(text), options);
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    auto box = [this, options](const char *name, Binding binding) {
        return addOptionBox(options, name, 155, std::move(binding));
    };
    cbFilterDescription_ = box("cbFilterDescription", {[this] { return logic_.filterItems(); },
                                                       [this] { return logic_.filterIndex(); },
                                                       [this](int i) { logic_.cbFilterDescriptionChange(i, true); }});
    cbCondition1_ = box("cbCondition1", {[this] { return logic_.condition1Items(); },
                                         [this] { return logic_.condition1(); },
                                         [this](int i) { logic_.cbCondition1Change(i, true); }});
    cbCondition2_ = box("cbCondition2", {[this] { return logic_.condition2Items(); },
                                         [this] { return logic_.condition2(); },
                                         [this](int i) { logic_.cbCondition2Change(i, true); }});
    cbGroupCondition_ =
        box("cbGroupCondition", {[this] { return texts(logic_.groupItems(), &GroupChoice::caption); },
                                 [this] { return logic_.groupIndex(); },
                                 [this](int i) { logic_.cbGroupConditionChange(i, true); }});
    cbSubjectGraphType_ =
        box("cbSubjectGraphType", {[] { return std::vector<std::string>{"Subject", "Aspect"}; },
                                   [this] { return logic_.subjectGraphType() == "Aspect" ? 1 : 0; },
                                   [this](int i) { logic_.cbSubjectGraphTypeChange(i == 1 ? "Aspect" : "Subject", true); }});
    cbBasisNeed_ = box("cbBasisNeed", {[this] { return logic_.basisNeedItems(); },
                                       [this] { return logic_.basisNeedIndex(); },
                                       [this](int i) { logic_.cbBasisNeedChange(i, true); }});
    cbSubject_ = box("cbSubject", {[this] { return logic_.subjectItems(); }, [this] { return logic_.subjectIndex(); },
                                   [this](int i) { logic_.cbSubjectSelectionChange(i, true); }});
    auto years = [this] { return texts(logic_.yearItems(), &analysis::YearChoice::text); };
    cbStartYear_ = box("cbStartYear", {years, [this] { return logic_.startIndex(); },
                                       [this](int i) { logic_.YearComboChange(true, i, true); }});
    // The "to" box lists only the years after the "from" year: its rows are the items from
    // firstEndItem on.
    auto laterYears = [this, years] {
        std::vector<std::string> all = years();
        const auto first = static_cast<std::ptrdiff_t>(std::min<std::size_t>(logic_.firstEndItem(), all.size()));
        return std::vector<std::string>(all.begin() + first, all.end());
    };
    cbEndYear_ = box("cbEndYear", {laterYears,
                                   [this] {
                                       const int first = logic_.firstEndItem();
                                       return logic_.endIndex() < first ? -1 : logic_.endIndex() - first;
                                   },
                                   [this](int i) { logic_.YearComboChange(false, i < 0 ? i : i + logic_.firstEndItem(), true); }});
    lblTo_ = label("to");
    sbSelect_ = new QPushButton("Select pupils", options);
    sbSelect_->setObjectName("sbSelect");
    grid->addWidget(label("Select pupils"), row, 0);
    grid->addWidget(cbFilterDescription_, row++, 1, 1, 3);
    grid->addWidget(cbCondition1_, row, 1);
    grid->addWidget(lblTo_, row, 2);
    grid->addWidget(cbCondition2_, row, 3);
    grid->addWidget(sbSelect_, row++, 1);
    lblGroupBy_ = label("Group pupils by");
    grid->addWidget(lblGroupBy_, row, 0);
    grid->addWidget(cbGroupCondition_, row++, 1, 1, 3);
    lblSubjectGraphType_ = label("Plot by");
    grid->addWidget(lblSubjectGraphType_, row, 0);
    grid->addWidget(cbSubjectGraphType_, row++, 1, 1, 3);
    grid->addWidget(label("Basis need"), row, 0);
    grid->addWidget(cbBasisNeed_, row++, 1, 1, 3);
    // Mnemonics reach the boxes from the keyboard.
    lblSubject_ = label("S&ubject", cbSubject_);
    grid->addWidget(lblSubject_, row, 0);
    grid->addWidget(cbSubject_, row++, 1, 1, 3);
    grid->addWidget(label("Analyse progress &from", cbStartYear_), row, 0);
    grid->addWidget(cbStartYear_, row++, 1, 1, 3);
    grid->addWidget(label("t&o", cbEndYear_), row, 0);
    grid->addWidget(cbEndYear_, row++, 1, 1, 3);
    grid->addWidget(label("Percentile movement thresholds"), row++, 0, 1, 4);
    lblLowThreshold_ = new QLabel(options);
    lblLowThreshold_->setObjectName("lblLowThreshold");
    lblHighThreshold_ = new QLabel(options);
    lblHighThreshold_->setObjectName("lblHighThreshold");
    sbChangeThresholds_ = new QPushButton("C&hange", options);
    sbChangeThresholds_->setObjectName("sbChangeThresholds");
    grid->addWidget(label("Low"), row, 0);
    grid->addWidget(lblLowThreshold_, row++, 1);
    grid->addWidget(label("High"), row, 0);
    grid->addWidget(lblHighThreshold_, row, 1);
    grid->addWidget(sbChangeThresholds_, row++, 3);
    connect(sbChangeThresholds_, &QPushButton::clicked, this, [this] {
        logic_.sbChangeThresholdsClick(
            [this](analysis::ThresholdDlg &dialog) { return analysis::showThresholdDlg(dialog, this); });
        refresh();
    });
    connect(sbSelect_, &QPushButton::clicked, this, [this] {
        if (services_.selectPupils) services_.selectPupils();
        logic_.customSelectionMade();
        refresh();
    });

    // ---- summary marks
    auto *summary = new QWidget(this);
    summary->setObjectName("paRepSpec2");
    auto *summaryGrid = new QGridLayout(summary);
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
                          if (auto d = logic_.summaryDrillDown(mark)) {
                              addPopupReports(*d);
                              afterDrillDown(services_.showPupilList(*d));
                          }
                      });
    summaryCaptions_[0]->setText("Pupils selected");
    lblTotalResultCount_ = new QLabel(summary);
    lblTotalResultCount_->setObjectName("lblTotalResultCount");
    summaryGrid->addWidget(lblTotalResultCount_, 1, 2, 3, 1);
    summaryGrid->addWidget(
        addHintBox(summary, "lblHintBox1",
                   "Hover over a chart or summary mark to pop up pupil details\n"
                   "Double-click a chart or summary mark to drill down to pupil data\n"
                   "Double-click a chart bar to display 'spread of differences' graph\n"
                   "Right-click a chart bar to report for clicked group only\nPress F1 for further help"),
        4, 0, 1, 3);

    auto *left = new QVBoxLayout;
    left->addWidget(options);
    left->addWidget(summary);
    left->addStretch();

    chart_ = addChart(this, "DBChart1", [this](const Hit &hit) {
        return hit.kind == Hit::Kind::Mark ? logic_.markHint(hit.series, hit.index) : std::string();
    });
    connect(chart_, &ChartView::markDoubleClicked, this, &TfmCompGrphNew1::chartMarkDblClick);
    connect(chart_, &ChartView::barDoubleClicked, this, [this](int, int index) { barSeriesDblClick(index); });
    connect(chart_, &ChartView::rightClicked, this, &TfmCompGrphNew1::rightClicked);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 0);
    body->addWidget(chart_, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(toolBar());
    outer->addLayout(body);

    refresh();
    resize(1000, 680);
}

void TfmCompGrphNew1::updateView() {
    cbCondition1_->setVisible(logic_.condition1Visible());
    cbCondition2_->setVisible(logic_.condition2Visible());
    lblTo_->setVisible(logic_.condition2Visible());
    sbSelect_->setVisible(logic_.selectButtonVisible());
    cbGroupCondition_->setEnabled(logic_.groupingEnabled());
    lblGroupBy_->setEnabled(logic_.groupingEnabled());
    cbBasisNeed_->setEnabled(!logic_.basisNeedReadOnly());
    cbBasisNeed_->setStyleSheet(logic_.basisNeedReadOnly() ? "color: blue" : "");
    const bool byGroup = logic_.plotByGroup();
    for (QWidget *w : std::initializer_list<QWidget *>{lblGroupBy_, cbGroupCondition_, lblSubject_, cbSubject_})
        w->setVisible(byGroup);
    lblSubjectGraphType_->setVisible(!byGroup);
    cbSubjectGraphType_->setVisible(!byGroup);
    lblLowThreshold_->setText(q(logic_.lowThresholdText()));
    lblHighThreshold_->setText(q(logic_.highThresholdText()));
    for (QWidget *w : std::initializer_list<QWidget *>{lblLowThreshold_, lblHighThreshold_, sbChangeThresholds_})
        w->setEnabled(logic_.thresholdControlsEnabled());

    const auto labels = logic_.summaryLabels();
    summaryMarks_[0]->setText(q(logic_.queryRecCountText()));
    const std::string counts[] = {logic_.missingDataText(), logic_.outOfRangeText(), logic_.comparisonPossibleText()};
    for (int i = 0; i < 3; ++i) {
        summaryMarks_[static_cast<std::size_t>(i + 1)]->setText(q(counts[i]));
        summaryMarks_[static_cast<std::size_t>(i + 1)]->setVisible(!counts[i].empty());
        summaryCaptions_[static_cast<std::size_t>(i + 1)]->setText(q(labels[static_cast<std::size_t>(i)]));
    }
    const std::string total = logic_.totalResultText();
    lblTotalResultCount_->setText(q(total).replace('\r', '\n'));
    lblTotalResultCount_->setVisible(!total.empty());
    enableActions({"acMovementReport", "acExport", "acPrint", "acSave"}, logic_.outputsEnabled());
    const auto menu = logic_.reportMenuCaptions();
    if (QAction *a = action("acMovementReport")) a->setToolTip(q(menu[0]) + "\n" + q(menu[1]));
    chart_->setChart(logic_.chart());
    for (QComboBox *box : {cbStartYear_, cbEndYear_, cbCondition1_, cbCondition2_, cbFilterDescription_})
        if (logic_.focus() == box->objectName().toStdString()) box->setFocus();
}

void TfmCompGrphNew1::afterDrillDown(bool changed) {
    logic_.drillDownClosed(changed);
    refresh();
}

void TfmCompGrphNew1::chartMarkDblClick(int series, int index) {
    releaseHint();
    MarkDrillDown d = logic_.markDrillDown(series, index);
    addPopupReports(d);
    afterDrillDown(services_.showPupilList(d));
}

void TfmCompGrphNew1::barSeriesDblClick(int index) {
    releaseHint();
    logic_.BarSeriesDblClick(index, services_.showSpread);
    refresh();
}

// The comparison reports on the pupil list's menu, run on this window.
void TfmCompGrphNew1::addPopupReports(MarkDrillDown &d) {
    const auto captions = logic_.reportMenuCaptions();
    auto add = [this, &d](std::string caption, MovementReportChoice choice) {
        d.reports.push_back({{}, std::move(caption), [this, choice] { runReport(choice); }});
    };
    add(captions[0], MovementReportChoice::AllByBand);
    add(captions[1], MovementReportChoice::AllByName);
    if (d.groupReports) {
        const std::string base = "Report for '" + logic_.GroupDescription + "' only, by ";
        add(base + "comparison band", MovementReportChoice::GroupByBand);
        add(base + "name", MovementReportChoice::GroupByName);
    }
}

void TfmCompGrphNew1::addReportItems(QMenu &menu) {
    const auto captions = logic_.reportMenuCaptions();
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
        logic_.DisplayMovementReport(choice, services_.movementReport);
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        ui_.inform(ui::MessageKind::Error, e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TfmCompGrphNew1::outputPage(PageOutput how) {
    if (!logic_.outputsEnabled()) return;
    services_.outputPage(logic_.comp1Page(), how);
}

// The chart's menu: the views, the reports (with the clicked bar's group's own), the outputs.
void TfmCompGrphNew1::rightClicked(int series, int index, const QPoint &globalPos) {
    const GroupMenuItems group = logic_.DBChart1MouseUp(series >= 0 ? index : -1);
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
    runAnalysisWindow<CompGrphNew1, TfmCompGrphNew1>(parts, ui, std::move(services), parent);
}

}  // namespace tarlo::graphs::qt
