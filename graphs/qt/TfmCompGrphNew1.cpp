#include "graphs/qt/TfmCompGrphNew1.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "analysis/TfmThresholdDlg.h"
#include "core/components/TvtkTeeChartMark.h"
#include "core/ui/UserInterface.h"
#include "graphs/qt/AnalysisWindow.h"
#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/CohortWindowParts.h"
#include "graphs/qt/ViewText.h"
#include "graphs/qt/ToolBarActions.h"

namespace tarlo::graphs::qt {

TfmCompGrphNew1::TfmCompGrphNew1(CompGrphNew1 &logic, ui::UserInterface &ui, ComparisonWindowServices services,
                                 QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui), services_(std::move(services)) {
    setObjectName("TfmCompGrphNew1");
    setWindowTitle(q(logic_.windowCaption()));
    setMinimumSize(840, 638);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName("ActionToolBar1");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto makeAction = [this, toolBar](const char *name, const char *text, const char *hint) {
        return addToolBarAction(this, toolBar, actions_, name, QString::fromUtf8(text), QString::fromUtf8(hint));
    };
    auto *byGroup = makeAction("acPlotByGroup", "P&lot by group",
                               "Analyse progress for a single subject for different groups of pupils");
    auto *bySubject =
        makeAction("acPlotBySubject", "Plo&t by subject", "Analyse progress by subject for a selected group of pupils");
    toolBar->addSeparator();
    auto *pctl = makeAction("acPercentiles", "Perce&ntiles",
                            "Analyse progress based on change in TARLO percentile rankings");
    auto *points = makeAction("acResults", "Po&ints",
                              "Analyse progress based on differences between actual and expected TARLO point scores");
    toolBar->addSeparator();
    auto *report = makeAction("acMovementReport", "Rep&ort",
                              "Display report listing the pupil-level data on which this graph is based");
    auto *exportAction = makeAction("acExport", "&Export", "Export the data used to make this graph to an Excel file");
    toolBar->addSeparator();
    auto *print = makeAction("acPrint", "&Print", "Create a printed copy of this graph");
    auto *save = makeAction("acSave", "&Save", "Save this graph to an external file");
    toolBar->addSeparator();
    auto *close = makeAction("acClose", "&Close", "");
    print->setShortcut(QKeySequence::Print);
    save->setShortcut(QKeySequence::Save);
    for (auto [group, a, b] : {std::tuple{new QActionGroup(this), byGroup, bySubject},
                               std::tuple{new QActionGroup(this), pctl, points}}) {
        a->setCheckable(true);
        b->setCheckable(true);
        group->addAction(a);
        group->addAction(b);
    }
    byGroup->setChecked(true);
    pctl->setChecked(true);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(report, &QAction::triggered, this, [this, toolBar, report] {
        QMenu menu(this);
        addReportItems(menu);
        QWidget *button = toolBar->widgetForAction(report);
        const QPoint at = button ? button->mapToGlobal(QPoint(0, toolBar->height() - 4)) : QCursor::pos();
        menu.exec(at);
    });
    connect(exportAction, &QAction::triggered, this, [this] { logic_.acExportExecute(); });
    connect(print, &QAction::triggered, this, [this] { outputPage(PageOutput::Print); });
    connect(save, &QAction::triggered, this, [this] { outputPage(PageOutput::Save); });

    // ---- options
    auto *options = new QWidget(this);
    options->setObjectName("paOptions");
    auto *grid = new QGridLayout(options);
    int row = 0;
    auto label = [options](const char *text) { return new QLabel(QString::fromUtf8(text), options); };
    auto combo = [options](const char *name) {
        auto *c = new QComboBox(options);
        c->setObjectName(name);
        c->setMinimumWidth(155);
        return c;
    };
    cbFilterDescription_ = combo("cbFilterDescription");
    cbCondition1_ = combo("cbCondition1");
    cbCondition2_ = combo("cbCondition2");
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
    cbGroupCondition_ = combo("cbGroupCondition");
    grid->addWidget(lblGroupBy_, row, 0);
    grid->addWidget(cbGroupCondition_, row++, 1, 1, 3);
    lblSubjectGraphType_ = label("Plot by");
    cbSubjectGraphType_ = combo("cbSubjectGraphType");
    cbSubjectGraphType_->addItems({"Subject", "Aspect"});
    grid->addWidget(lblSubjectGraphType_, row, 0);
    grid->addWidget(cbSubjectGraphType_, row++, 1, 1, 3);
    cbBasisNeed_ = combo("cbBasisNeed");
    grid->addWidget(label("Basis need"), row, 0);
    grid->addWidget(cbBasisNeed_, row++, 1, 1, 3);
    // Mnemonics reach the boxes from the keyboard.
    lblSubject_ = label("S&ubject");
    cbSubject_ = combo("cbSubject");
    lblSubject_->setBuddy(cbSubject_);
    grid->addWidget(lblSubject_, row, 0);
    grid->addWidget(cbSubject_, row++, 1, 1, 3);
    cbStartYear_ = combo("cbStartYear");
    cbEndYear_ = combo("cbEndYear");
    QLabel *from = label("Analyse progress &from");
    from->setBuddy(cbStartYear_);
    grid->addWidget(from, row, 0);
    grid->addWidget(cbStartYear_, row++, 1, 1, 3);
    QLabel *to = label("t&o");
    to->setBuddy(cbEndYear_);
    grid->addWidget(to, row, 0);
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

    // ---- summary marks
    auto *summary = new QWidget(this);
    summary->setObjectName("paRepSpec2");
    auto *summaryGrid = new QGridLayout(summary);
    const char *markNames[] = {"lblQueryRecCount", "lblMissingDataCount", "lblOutOfRangeCount",
                               "lblComparisonPossibleCount"};
    auto *events = new MarkEvents(
        this,
        [this](QObject *watched) {
            const int mark = watched->property("summaryMark").toInt();
            const std::string text = logic_.summaryHint(mark);
            if (hint_ && !text.empty()) {
                QWidget *w = summaryMarks_[static_cast<std::size_t>(mark)];
                hint_->showForMark(q(text), QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
            }
        },
        [this](QObject *watched) {
            if (hint_) hint_->release();
            if (auto d = logic_.summaryDrillDown(watched->property("summaryMark").toInt())) {
                addPopupReports(*d);
                afterDrillDown(services_.showPupilList(*d));
            }
        });
    for (int i = 0; i < 4; ++i) {
        auto *mark = new components::TvtkTeeChartMark(summary);
        // The grid sizes the four boxes alike; sized to its text, a box would shrink to its figure
        // whenever the counts are written again (after every drill-down).
        mark->setAutoSize(false);
        mark->setObjectName(markNames[i]);
        mark->setProperty("summaryMark", i);
        mark->installEventFilter(events);
        summaryMarks_[static_cast<std::size_t>(i)] = mark;
        summaryCaptions_[static_cast<std::size_t>(i)] = new QLabel(summary);
        summaryGrid->addWidget(mark, i, 0);
        summaryGrid->addWidget(summaryCaptions_[static_cast<std::size_t>(i)], i, 1);
    }
    summaryCaptions_[0]->setText("Pupils selected");
    lblTotalResultCount_ = new QLabel(summary);
    lblTotalResultCount_->setObjectName("lblTotalResultCount");
    summaryGrid->addWidget(lblTotalResultCount_, 1, 2, 3, 1);
    auto *hintBox = new QLabel("Hover here for hints on using this graph", summary);
    hintBox->setObjectName("lblHintBox1");
    hintBox->setToolTip("Hover over a chart or summary mark to pop up pupil details\n"
                        "Double-click a chart or summary mark to drill down to pupil data\n"
                        "Double-click a chart bar to display 'spread of differences' graph\n"
                        "Right-click a chart bar to report for clicked group only\nPress F1 for further help");
    summaryGrid->addWidget(hintBox, 4, 0, 1, 3);

    auto *left = new QVBoxLayout;
    left->addWidget(options);
    left->addWidget(summary);
    left->addStretch();

    chart_ = new ChartView(this);
    chart_->setObjectName("DBChart1");
    hint_ = new ChartHintWindow(this);
    chart_->setHintWindow(hint_);
    chart_->hintText = [this](const Hit &hit) {
        return hit.kind == Hit::Kind::Mark ? q(logic_.markHint(hit.series, hit.index)) : QString();
    };
    connect(chart_, &ChartView::markDoubleClicked, this, &TfmCompGrphNew1::chartMarkDblClick);
    connect(chart_, &ChartView::barDoubleClicked, this, [this](int, int index) { barSeriesDblClick(index); });
    connect(chart_, &ChartView::rightClicked, this, &TfmCompGrphNew1::rightClicked);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 0);
    body->addWidget(chart_, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(toolBar);
    outer->addLayout(body);

    // ---- the options' handlers: a box the window fills itself never refreshes
    auto byUser = [this] { return !filling_; };
    connect(cbFilterDescription_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbFilterDescriptionChange(i, true);
        syncFromLogic();
    });
    connect(cbCondition1_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbCondition1Change(i, true);
        syncFromLogic();
    });
    connect(cbCondition2_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbCondition2Change(i, true);
        syncFromLogic();
    });
    connect(cbGroupCondition_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbGroupConditionChange(i, true);
        syncFromLogic();
    });
    connect(cbBasisNeed_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbBasisNeedChange(i, true);
        syncFromLogic();
    });
    connect(cbSubject_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbSubjectSelectionChange(i, true);
        syncFromLogic();
    });
    connect(cbSubjectGraphType_, &QComboBox::currentTextChanged, this, [this, byUser](const QString &t) {
        if (!byUser()) return;
        logic_.cbSubjectGraphTypeChange(t.toStdString(), true);
        syncFromLogic();
    });
    for (auto [box, start] : {std::pair{cbStartYear_, true}, std::pair{cbEndYear_, false}})
        connect(box, &QComboBox::currentIndexChanged, this, [this, byUser, start = start](int i) {
            if (!byUser()) return;
            logic_.YearComboChange(start, i, true);
            syncFromLogic();
        });
    connect(byGroup, &QAction::triggered, this, [this] {
        logic_.acPlotByGroupExecute();
        syncFromLogic();
    });
    connect(bySubject, &QAction::triggered, this, [this] {
        logic_.acPlotBySubjectExecute();
        syncFromLogic();
    });
    connect(pctl, &QAction::triggered, this, [this] {
        logic_.acPercentilesExecute();
        syncFromLogic();
    });
    connect(points, &QAction::triggered, this, [this] {
        logic_.acResultsExecute();
        syncFromLogic();
    });
    connect(sbChangeThresholds_, &QPushButton::clicked, this, [this] {
        logic_.sbChangeThresholdsClick(
            [this](analysis::ThresholdDlg &dialog) { return analysis::showThresholdDlg(dialog, this); });
        syncFromLogic();
    });
    connect(sbSelect_, &QPushButton::clicked, this, [this] {
        if (services_.selectPupils) services_.selectPupils();
        logic_.customSelectionMade();
        syncFromLogic();
    });

    syncFromLogic();
    resize(1000, 680);
}

TfmCompGrphNew1::~TfmCompGrphNew1() {
    if (hint_) hint_->release();
}

QAction *TfmCompGrphNew1::action(const QString &name) const { return findAction(actions_, name); }

// Puts the logic's choices into the boxes (without running their handlers) and draws.
void TfmCompGrphNew1::syncFromLogic() {
    filling_ = true;
    fillCombo(cbFilterDescription_, logic_.filterItems(), logic_.filterIndex());
    fillCombo(cbCondition1_, logic_.condition1Items(), logic_.condition1());
    fillCombo(cbCondition2_, logic_.condition2Items(), logic_.condition2());
    cbCondition1_->setVisible(logic_.condition1Visible());
    cbCondition2_->setVisible(logic_.condition2Visible());
    lblTo_->setVisible(logic_.condition2Visible());
    sbSelect_->setVisible(logic_.selectButtonVisible());
    std::vector<std::string> groups;
    for (const GroupChoice &g : logic_.groupItems()) groups.push_back(g.caption);
    fillCombo(cbGroupCondition_, groups, logic_.groupIndex());
    cbGroupCondition_->setEnabled(logic_.groupingEnabled());
    lblGroupBy_->setEnabled(logic_.groupingEnabled());
    fillCombo(cbBasisNeed_, logic_.basisNeedItems(), logic_.basisNeedIndex());
    cbBasisNeed_->setEnabled(!logic_.basisNeedReadOnly());
    cbBasisNeed_->setStyleSheet(logic_.basisNeedReadOnly() ? "color: blue" : "");
    fillCombo(cbSubject_, logic_.subjectItems(), logic_.subjectIndex());
    std::vector<std::string> years;
    for (const analysis::YearChoice &y : logic_.yearItems()) years.push_back(y.text);
    fillCombo(cbStartYear_, years, logic_.startIndex());
    fillCombo(cbEndYear_, years, logic_.endIndex());
    const bool byGroup = logic_.plotByGroup();
    for (QWidget *w : std::initializer_list<QWidget *>{lblGroupBy_, cbGroupCondition_, lblSubject_, cbSubject_})
        w->setVisible(byGroup);
    lblSubjectGraphType_->setVisible(!byGroup);
    cbSubjectGraphType_->setVisible(!byGroup);
    cbSubjectGraphType_->setCurrentText(q(logic_.subjectGraphType()));
    lblLowThreshold_->setText(q(logic_.lowThresholdText()));
    lblHighThreshold_->setText(q(logic_.highThresholdText()));
    for (QWidget *w : std::initializer_list<QWidget *>{lblLowThreshold_, lblHighThreshold_, sbChangeThresholds_})
        w->setEnabled(logic_.thresholdControlsEnabled());
    filling_ = false;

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
    const bool outputs = logic_.outputsEnabled();
    for (const char *name : {"acMovementReport", "acExport", "acPrint", "acSave"})
        if (QAction *a = action(name)) a->setEnabled(outputs);
    const auto menu = logic_.reportMenuCaptions();
    if (QAction *a = action("acMovementReport")) a->setToolTip(q(menu[0]) + "\n" + q(menu[1]));
    showChart();
    if (logic_.focus() == "cbStartYear") cbStartYear_->setFocus();
    if (logic_.focus() == "cbEndYear") cbEndYear_->setFocus();
    if (logic_.focus() == "cbCondition1") cbCondition1_->setFocus();
    if (logic_.focus() == "cbCondition2") cbCondition2_->setFocus();
    if (logic_.focus() == "cbFilterDescription") cbFilterDescription_->setFocus();
}

void TfmCompGrphNew1::showChart() { chart_->setChart(logic_.chart()); }

void TfmCompGrphNew1::afterDrillDown(bool changed) {
    logic_.drillDownClosed(changed);
    syncFromLogic();
}

void TfmCompGrphNew1::chartMarkDblClick(int series, int index) {
    if (hint_) hint_->release();
    MarkDrillDown d = logic_.markDrillDown(series, index);
    addPopupReports(d);
    afterDrillDown(services_.showPupilList(d));
}

void TfmCompGrphNew1::barSeriesDblClick(int index) {
    if (hint_) hint_->release();
    logic_.BarSeriesDblClick(index, services_.showSpread);
    syncFromLogic();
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
    for (const char *name : {"acPlotByGroup", "acPlotBySubject"}) menu.addAction(action(name));
    menu.addSeparator();
    for (const char *name : {"acPercentiles", "acResults"}) menu.addAction(action(name));
    menu.addSeparator();
    addReportItems(menu);
    if (group.shown) {
        QAction *band = menu.addAction(q(group.byBand));
        band->setObjectName("miReportGroupBand");
        connect(band, &QAction::triggered, this, [this] { runReport(MovementReportChoice::GroupByBand); });
        QAction *name = menu.addAction(q(group.byName));
        name->setObjectName("miReportGroupName");
        connect(name, &QAction::triggered, this, [this] { runReport(MovementReportChoice::GroupByName); });
    }
    menu.addSeparator();
    for (const char *name : {"acExport", "acPrint", "acSave"}) menu.addAction(action(name));
    menu.exec(globalPos);
}

void showComparisonWindow(const analysis::CompDataParts &parts, ui::UserInterface &ui,
                          ComparisonWindowServices services, QWidget *parent) {
    runAnalysisWindow<CompGrphNew1, TfmCompGrphNew1>(parts, ui, std::move(services), parent);
}

}  // namespace tarlo::graphs::qt
