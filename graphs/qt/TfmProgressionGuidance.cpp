#include "graphs/qt/TfmProgressionGuidance.h"

#include <QAction>
#include <QActionGroup>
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
#include "graphs/qt/AnalysisWindow.h"
#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/CohortWindowParts.h"
#include "graphs/qt/ViewText.h"
#include "graphs/qt/ToolBarActions.h"

namespace tarlo::graphs::qt {

namespace {

struct TabDef {
    const char *name;
    const char *caption;
    const char *hint;
};
constexpr TabDef kTabs[] = {
    // Mnemonics reach every tab from the keyboard.
    {"tsProgress", "Number of &whole levels progress", "Analyze progress based on the number of whole levels of progress"},
    {"tsQuartiles", "Progression &Materials quartiles", "Analyse progress based on Progression Materials quartiles"},
    {"tsTarloPercentiles", "TARLO perc&entile rankings", "Analyse progress based on change in TARLO percentile rankings"},
    {"tsTarloLevels", "TARLO po&int scores",
     "Analyse progress based on differences between actual and expected TARLO point scores"},
};
const char *const kChartNames[] = {"DBChart1", "DBChart2", "DBChart3", "DBChart4"};

}  // namespace

QPoint guidanceWindowPosition(const QRect &available, int screenHeight, const QSize &window) {
    const int x = available.left() + (available.width() - window.width()) / 2;
    int y = 88;
    if (screenHeight <= 864)
        y = available.top() + (available.height() - window.height()) / 2;
    else if (screenHeight >= 1024)
        y = (screenHeight - window.height()) / 3;
    return {std::max(available.left(), x), std::max(available.top(), y)};
}

TfmProgressionGuidance::TfmProgressionGuidance(ProgressionGuidance &logic, ui::UserInterface &ui,
                                               GuidanceWindowServices services, QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui), services_(std::move(services)) {
    setObjectName("TfmProgressionGuidance");
    setProperty("helpContext", ProgressionGuidance::helpContext());
    setWindowTitle(q(logic_.windowCaption()));
    setMinimumSize(900, 640);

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
    auto *ofsted = makeAction("acOfstedFilter", "&Ofsted filter",
                              "Display quartiles only for prior P Levels and progress only for prior NC Levels");
    auto *tarlo = makeAction("acShowTarlo", "Show TARL&O", "Display TARLO analysis alongside Progression Materials analysis");
    toolBar->addSeparator();
    auto *report = makeAction("acReport", "Rep&ort", "Display report listing the pupil-level data on which graphs are based");
    auto *exportAction = makeAction("acExport", "&Export",
                                    "Export the pupil-level data on which graphs are based to an Excel spreadsheet");
    toolBar->addSeparator();
    auto *print = makeAction("acPrint", "&Print", "Create a printed copy of this graph");
    auto *save = makeAction("acSave", "&Save", "Save this graph to an external file");
    print->setShortcut(QKeySequence::Print);
    save->setShortcut(QKeySequence::Save);
    toolBar->addSeparator();
    auto *close = makeAction("acClose", "&Close", "");
    auto *group = new QActionGroup(this);
    for (QAction *a : {byGroup, bySubject}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    byGroup->setChecked(true);
    ofsted->setCheckable(true);
    // Tool-bar buttons show no mnemonics: the two a user reaches most often have keys of their own.
    tarlo->setShortcut(QKeySequence("Ctrl+T"));
    report->setShortcut(QKeySequence("Ctrl+R"));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(byGroup, &QAction::triggered, this, [this] {
        logic_.acPlotByGroupExecute();
        syncFromLogic();
    });
    connect(bySubject, &QAction::triggered, this, [this] {
        logic_.acPlotBySubjectExecute();
        syncFromLogic();
    });
    connect(ofsted, &QAction::triggered, this, [this](bool on) {
        logic_.acOfstedFilterExecute(on);
        syncFromLogic();
    });
    connect(tarlo, &QAction::triggered, this, [this] {
        logic_.acShowTarloExecute();
        syncFromLogic();
    });
    connect(exportAction, &QAction::triggered, this, [this] { logic_.acExportExecute(); });
    // The page of the active tab's chart.
    auto output = [this](PageOutput how) {
        if (!logic_.outputsEnabled()) return;
        services_.outputPage(logic_.chartPage(pages_->currentIndex()), how);
    };
    connect(print, &QAction::triggered, this, [output] { output(PageOutput::Print); });
    connect(save, &QAction::triggered, this, [output] { output(PageOutput::Save); });
    connect(report, &QAction::triggered, this, [this, toolBar, report] {
        QMenu menu(this);
        menu.setObjectName("PopupActionBarEx2");
        addReportItems(menu, false);
        QWidget *button = toolBar->widgetForAction(report);
        menu.exec(button ? button->mapToGlobal(QPoint(0, button->height() - 4)) : QCursor::pos());
    });

    // ---- options
    auto *options = new QWidget(this);
    options->setObjectName("paTop");
    auto *grid = new QGridLayout(options);
    auto label = [options](const char *text, QWidget *buddy) {
        auto *l = new QLabel(QString::fromUtf8(text), options);
        l->setBuddy(buddy);
        return l;
    };
    auto combo = [options](const char *name, int width = 260) {
        auto *c = new QComboBox(options);
        c->setObjectName(name);
        c->setMinimumWidth(width);
        c->setMaxVisibleItems(25);
        return c;
    };
    cbKeyStage_ = combo("cbKeyStage");
    cbNcYear_ = combo("cbNcYear", 80);
    cbAnalyzeProgress_ = combo("cbAnalyzeProgress", 330);
    cbFilterDescription_ = combo("cbFilterDescription", 220);
    cbCondition1_ = combo("cbCondition1", 91);
    sbSelect_ = new QPushButton("Select pupils", options);
    sbSelect_->setObjectName("sbSelect");
    cbGroupCondition_ = combo("cbGroupCondition", 220);
    cbSubjectGraphType_ = combo("cbSubjectGraphType", 220);
    cbSubjectGraphType_->addItems({"Subject", "Aspect"});
    cbSubject_ = combo("cbSubject", 220);
    cbSubject_->setMaxVisibleItems(40);
    cbBasisNeed_ = combo("cbBasisNeed", 120);
    // Mnemonics let the keyboard (and the end-to-end run) reach every box.
    optionLabels_[0] = label("&Key Stage transition", cbKeyStage_);
    optionLabels_[1] = label("Current NC &Year", cbNcYear_);
    optionLabels_[2] = label("&Analyze progress from", cbAnalyzeProgress_);
    auto *lblSelectPupils = label("Select &pupils", cbFilterDescription_);
    lblGroupBy_ = label("&Group pupils by", cbGroupCondition_);
    lblSubjectGraphType_ = label("Plot graph &by", cbSubjectGraphType_);
    lblSubject_ = label("S&ubject", cbSubject_);
    lblBasisNeed_ = label("Basis &need", cbBasisNeed_);
    grid->addWidget(optionLabels_[0], 0, 0);
    grid->addWidget(cbKeyStage_, 0, 1, 1, 2);
    grid->addWidget(optionLabels_[1], 1, 0);
    grid->addWidget(cbNcYear_, 1, 1);
    grid->addWidget(optionLabels_[2], 2, 0);
    grid->addWidget(cbAnalyzeProgress_, 2, 1, 1, 2);
    grid->addWidget(lblSelectPupils, 0, 3);
    grid->addWidget(cbFilterDescription_, 0, 4);
    grid->addWidget(cbCondition1_, 0, 5);
    grid->addWidget(sbSelect_, 0, 5);
    grid->addWidget(lblGroupBy_, 1, 3);
    grid->addWidget(cbGroupCondition_, 1, 4);
    grid->addWidget(lblSubjectGraphType_, 1, 3);
    grid->addWidget(cbSubjectGraphType_, 1, 4);
    grid->addWidget(lblSubject_, 2, 3);
    grid->addWidget(cbSubject_, 2, 4);
    grid->addWidget(lblBasisNeed_, 3, 3);
    grid->addWidget(cbBasisNeed_, 3, 4);
    grid->setColumnStretch(6, 1);
    optionLabels_[0]->setProperty("selectPupilsLabel", false);
    lblSelectPupils->setObjectName("lblSelectPupils");

    // ---- summary counts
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
    for (int i = 0; i < 5; ++i) {
        auto *mark = new components::TvtkTeeChartMark(paInfo_);
        mark->setObjectName(countNames[i]);
        counts_[static_cast<std::size_t>(i)] = mark;
        auto *caption = new QLabel(paInfo_);
        caption->setObjectName(captionNames[i]);
        countCaptions_[static_cast<std::size_t>(i)] = caption;
        info->addWidget(mark, i + 1, 0);
        info->addWidget(caption, i + 1, 1);
    }
    summaryMarks_[0] = lblSelectedPupilCount_;
    for (std::size_t i = 0; i < 5; ++i) summaryMarks_[i + 1] = counts_[i];
    auto *markEvents = new MarkEvents(
        this, [this](QObject *mark) { summaryMarkHover(mark->property("summaryMark").toInt()); },
        [this](QObject *mark) { summaryMarkDblClick(mark->property("summaryMark").toInt()); });
    for (std::size_t i = 0; i < summaryMarks_.size(); ++i) {
        summaryMarks_[i]->setProperty("summaryMark", static_cast<int>(i));
        summaryMarks_[i]->installEventFilter(markEvents);
    }
    // Over the panel itself no count is hinted.
    paInfo_->installEventFilter(new MarkEvents(
        this,
        [this](QObject *) {
            if (hint_) {
                hint_->release();
                hint_->setMarkIndex(-1);
            }
        },
        nullptr));
    lblTotalResultCount_ = new QLabel(paInfo_);
    lblTotalResultCount_->setObjectName("lblTotalResultCount");
    info->addWidget(lblTotalResultCount_, 1, 2, 5, 1);
    auto *highHdg = new QLabel("High percentile movement threshold", paInfo_);
    auto *lowHdg = new QLabel("Low percentile movement threshold", paInfo_);
    // The thresholds in force are read-only value boxes.
    for (auto [label, name] : {std::pair{&lblHighThreshold_, "lblHighThreshold"}, std::pair{&lblLowThreshold_, "lblLowThreshold"}}) {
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
    thresholdWidgets_ = {highHdg, lowHdg, lblHighThreshold_, lblLowThreshold_, change};
    connect(change, &QPushButton::clicked, this, [this] {
        logic_.sbChangeThresholdsClick(
            [this](analysis::ThresholdDlg &dialog) { return analysis::showThresholdDlg(dialog, this); });
        syncFromLogic();
    });

    // ---- the four charts
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    hint_ = new ChartHintWindow(this);
    auto *hintEvents = new MarkEvents(
        this, [this](QObject *box) { helpHintHover(box->property("chart").toInt(), static_cast<QWidget *>(box)); },
        nullptr);
    for (int i = 0; i < 4; ++i) {
        auto *tab = new QWidget(pages_);
        tab->setObjectName(kTabs[i].name);
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *chart = new ChartView(tab);
        chart->setObjectName(kChartNames[i]);
        chart->setHintWindow(hint_);
        layout->addWidget(chart);
        if (i == ChartQuartiles) {
            lblQuartileWarning_ = new QLabel(tab);
            lblQuartileWarning_->setObjectName("lblQuartileWarning");
            lblQuartileWarning_->setAlignment(Qt::AlignCenter);
            lblQuartileWarning_->setStyleSheet("color: red");
            layout->addWidget(lblQuartileWarning_);
        }
        auto *hintBox = new QLabel("Hover here for hints on using this graph", tab);
        hintBox->setObjectName(QString("lblHintBox%1").arg(i + 1));
        hintBox->setProperty("chart", i);
        hintBox->installEventFilter(hintEvents);
        layout->addWidget(hintBox);
        tabs_[static_cast<std::size_t>(i)] = tab;
        charts_[static_cast<std::size_t>(i)] = chart;
        pages_->addTab(tab, kTabs[i].caption);
        pages_->setTabToolTip(i, kTabs[i].hint);
        chart->hintText = [this, i](const Hit &hit) {
            return hit.kind == Hit::Kind::Mark ? q(logic_.markHint(i, hit.series, hit.index)) : QString();
        };
        connect(chart, &ChartView::markDoubleClicked, this,
                [this, i](int series, int index) { chartMarkDblClick(i, series, index); });
        connect(chart, &ChartView::barDoubleClicked, this, [this, i](int, int index) { barSeriesDblClick(i, index); });
        connect(chart, &ChartView::rightClicked, this, [this, i](int series, int index, const QPoint &at) {
            rightClicked(i, series, index, at);
        });
    }

    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(toolBar);
    outer->addWidget(options);
    outer->addWidget(paInfo_);
    outer->addWidget(pages_, 1);

    // ---- the handlers: a box the window fills itself never refreshes
    auto byUser = [this] { return !filling_; };
    connect(cbKeyStage_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbKeyStageChange(i);
        syncFromLogic();
    });
    connect(cbNcYear_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbNcYearChange(i);
        syncFromLogic();
    });
    connect(cbAnalyzeProgress_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbAnalyzeProgressChange(i);
        syncFromLogic();
    });
    auto wire = [this, byUser](QComboBox *box, void (ProgressionGuidance::*handler)(int, bool)) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, byUser, handler](int i) {
            if (!byUser()) return;
                (logic_.*handler)(i, true);
            syncFromLogic();
        });
    };
    wire(cbFilterDescription_, &ProgressionGuidance::cbFilterDescriptionChange);
    wire(cbCondition1_, &ProgressionGuidance::cbCondition1Change);
    wire(cbGroupCondition_, &ProgressionGuidance::cbGroupConditionChange);
    wire(cbSubject_, &ProgressionGuidance::cbSubjectSelectionChange);
    wire(cbBasisNeed_, &ProgressionGuidance::cbBasisNeedChange);
    connect(cbSubjectGraphType_, &QComboBox::currentTextChanged, this, [this, byUser](const QString &t) {
        if (!byUser()) return;
        logic_.cbSubjectGraphTypeChange(t.toStdString(), true);
        syncFromLogic();
    });
    connect(sbSelect_, &QPushButton::clicked, this, [this] {
        logic_.sbSelectClick([this](const std::string &base) {
            services_.selectPupils(base);
        });
        syncFromLogic();
    });

    syncFromLogic();
    resize(1010, 720);
    if (QScreen *screen = QApplication::primaryScreen())
        move(guidanceWindowPosition(screen->availableGeometry(), screen->geometry().height(), size()));
}

TfmProgressionGuidance::~TfmProgressionGuidance() {
    if (hint_) hint_->release();
}

QAction *TfmProgressionGuidance::action(const QString &name) const { return findAction(actions_, name); }

void TfmProgressionGuidance::syncFromLogic() {
    filling_ = true;
    fillCombo(cbKeyStage_, logic_.transitionItems(), logic_.transitionIndex());
    fillCombo(cbNcYear_, logic_.ncYearItems(), logic_.ncYearIndex());
    // A box of one item reads blue; it holds its only choice.
    cbNcYear_->setEnabled(logic_.ncYearEnabled());
    cbNcYear_->setStyleSheet(logic_.ncYearReadOnly() ? "color: blue" : "");
    optionLabels_[1]->setEnabled(logic_.ncYearEnabled());
    std::vector<std::string> periods;
    for (const GuidancePeriod &p : logic_.periodItems()) periods.push_back(p.text);
    fillCombo(cbAnalyzeProgress_, periods, logic_.periodIndex());
    cbAnalyzeProgress_->setEnabled(logic_.periodEnabled());
    cbAnalyzeProgress_->setStyleSheet(logic_.periodReadOnly() ? "color: blue" : "");
    optionLabels_[2]->setEnabled(logic_.periodEnabled());

    const bool selection = logic_.selectionEnabled();
    fillCombo(cbFilterDescription_, logic_.filterItems(), logic_.filterIndex());
    cbFilterDescription_->setEnabled(selection);
    fillCombo(cbCondition1_, logic_.condition1Items(), logic_.condition1());
    cbCondition1_->setVisible(logic_.condition1Visible());
    cbCondition1_->setMinimumWidth(logic_.condition1Width());
    cbCondition1_->setEnabled(selection);
    sbSelect_->setVisible(logic_.selectButtonVisible());
    sbSelect_->setEnabled(selection);
    std::vector<std::string> groups;
    for (const GroupChoice &g : logic_.groupItems()) groups.push_back(g.caption);
    fillCombo(cbGroupCondition_, groups, logic_.groupIndex());
    cbGroupCondition_->setEnabled(logic_.groupingEnabled());
    lblGroupBy_->setEnabled(logic_.groupingEnabled());
    const bool byGroup = logic_.plotByGroup();
    for (QWidget *w : std::initializer_list<QWidget *>{lblGroupBy_, cbGroupCondition_, lblSubject_, cbSubject_})
        w->setVisible(byGroup);
    lblSubjectGraphType_->setVisible(!byGroup);
    cbSubjectGraphType_->setVisible(!byGroup);
    cbSubjectGraphType_->setCurrentText(q(logic_.subjectGraphType()));
    fillCombo(cbSubject_, logic_.subjectItems(), logic_.subjectIndex());
    fillCombo(cbBasisNeed_, logic_.basisNeedItems(), logic_.basisNeedIndex());
    cbBasisNeed_->setEnabled(!logic_.basisNeedReadOnly());
    cbBasisNeed_->setStyleSheet(logic_.basisNeedReadOnly() ? "color: blue" : "");
    const bool tarlo = logic_.tarloShown();
    lblBasisNeed_->setVisible(tarlo);
    cbBasisNeed_->setVisible(tarlo);
    if (QAction *a = action("acShowTarlo")) a->setText(q(logic_.showTarloCaption()));
    filling_ = false;

    paInfo_->setEnabled(logic_.infoEnabled());
    lblSelectedPupilCount_->setVisible(logic_.infoEnabled());
    lblSelectedPupilCount_->setText(q(logic_.selectedPupilCountText()));
    const auto counts = logic_.countTexts();
    const auto labels = logic_.summaryLabels();
    for (std::size_t i = 0; i < 5; ++i) {
        counts_[i]->setText(q(counts[i]));
        counts_[i]->setVisible(!counts[i].empty());
        countCaptions_[i]->setText(q(labels[i]));
        countCaptions_[i]->setVisible(i < 3 || tarlo);
    }
    for (QWidget *w : thresholdWidgets_) w->setVisible(tarlo);
    lblHighThreshold_->setText(q(logic_.highThresholdText()));
    lblLowThreshold_->setText(q(logic_.lowThresholdText()));
    const std::string total = logic_.totalResultText();
    lblTotalResultCount_->setText(q(total).replace('\r', '\n'));
    lblTotalResultCount_->setVisible(!total.empty());
    lblQuartileWarning_->setText(q(logic_.quartileWarning()));
    lblQuartileWarning_->setVisible(!logic_.quartileWarning().empty());

    for (int i = 0; i < 4; ++i) {
        const bool visible = logic_.tabVisible(i);
        pages_->setTabVisible(i, visible);
        charts_[static_cast<std::size_t>(i)]->setChart(logic_.chart(i));
    }
    if (!logic_.tabVisible(pages_->currentIndex())) pages_->setCurrentIndex(0);
    for (const char *name : {"acReport", "acExport", "acPrint", "acSave"})
        if (QAction *a = action(name)) a->setEnabled(logic_.outputsEnabled());

    if (logic_.focus() == "cbCondition1") cbCondition1_->setFocus();
    if (logic_.focus() == "cbFilterDescription") cbFilterDescription_->setFocus();
    if (logic_.focus() == "cbNcYear") cbNcYear_->setFocus();
}

void TfmProgressionGuidance::afterDrillDown(bool changed) {
    logic_.drillDownClosed(changed);
    syncFromLogic();
}

void TfmProgressionGuidance::chartMarkDblClick(int chart, int series, int index) {
    if (hint_) hint_->release();
    MarkDrillDown d = logic_.markDrillDown(chart, series, index);
    addPopupReports(d);
    afterDrillDown(services_.showPupilList(d));
}

void TfmProgressionGuidance::summaryMarkHover(int mark) {
    if (!hint_ || hint_->markIndex() == mark) return;
    hint_->release();
    const std::string text = logic_.summaryHint(mark);
    if (text.empty()) return;
    QWidget *w = summaryMarks_[static_cast<std::size_t>(mark)];
    QToolTip::hideText();
    hint_->showForMark(q(text), QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    hint_->setMarkIndex(mark);
}

void TfmProgressionGuidance::summaryMarkDblClick(int mark) {
    if (hint_) {
        hint_->release();
        hint_->setMarkIndex(-1);
    }
    auto d = logic_.summaryDrillDown(mark);
    if (!d) return;
    addPopupReports(*d);
    afterDrillDown(services_.showPupilList(*d));
}

void TfmProgressionGuidance::helpHintHover(int chart, QWidget *box) {
    if (!hint_ || hint_->isShowing()) return;
    QToolTip::hideText();
    // Beside the box's right edge, below it by a tab caption's height and 12 pixels.
    const int tabHeight = pages_->tabBar()->height();
    const QPoint corner = box->mapToGlobal(QPoint(box->width() + 4, box->height() + tabHeight + 12));
    hint_->showForMark(q(logic_.helpHint(chart)), QRect(corner - QPoint(2, 2), QSize(0, 0)));
}

void TfmProgressionGuidance::barSeriesDblClick(int chart, int index) {
    if (hint_) hint_->release();
    const QRect geometry = this->geometry();
    try {
        logic_.BarSeriesDblClick(
            chart, index,
            [this, geometry](const analysis::TransitionParams &p) { return services_.showMatrix(p, geometry); },
            services_.showSpread);
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, e.what());
    }
    syncFromLogic();
}

// The band reports on the pupil list's menu: every report under the list's "all" menu, and the
// group's own under its group menu.
void TfmProgressionGuidance::addPopupReports(MarkDrillDown &d) {
    const auto captions = logic_.SetReportMenuCaptions();
    const int count = logic_.tarloShown() ? 5 : 3;
    for (int i = 0; i < count; ++i)
        d.reports.push_back({d.reportAllMenu, captions[static_cast<std::size_t>(i)], [this, i] { runReport(i, false); }});
    if (d.groupReports && !d.reportGroupMenu.empty())
        for (int i = 0; i < count; ++i)
            d.reports.push_back(
                {d.reportGroupMenu, captions[static_cast<std::size_t>(i)], [this, i] { runReport(i, true); }});
}

void TfmProgressionGuidance::addReportItems(QMenu &menu, bool oneGroup) {
    const auto captions = logic_.SetReportMenuCaptions();
    const char *names[] = {"miReportToolBarName", "miReportToolbarProgress", "miReportToolbarQuartile",
                           "miReportToolbarPercentile", "miReportToolbarPoints"};
    for (int i = 0; i < 5; ++i) {
        if (i >= 3 && !logic_.tarloShown()) continue;
        QAction *item = menu.addAction(q(captions[static_cast<std::size_t>(i)]));
        item->setObjectName(names[i]);
        item->setEnabled(logic_.outputsEnabled());
        connect(item, &QAction::triggered, this, [this, i, oneGroup] { runReport(i, oneGroup); });
    }
}

void TfmProgressionGuidance::runReport(int order, bool oneGroup) {
    // No hourglass: the preview is modal and would show it over its pages.
    try {
        services_.report(logic_, order, oneGroup);
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, e.what());
    }
}

void TfmProgressionGuidance::rightClicked(int, int series, int index, const QPoint &globalPos) {
    const std::string group = logic_.DBChartMouseUp(series >= 0 ? index : -1);
    QMenu menu(this);
    menu.setObjectName("PopupActionBarEx1");
    for (const char *name : {"acPlotByGroup", "acPlotBySubject", "acOfstedFilter", "acShowTarlo"})
        menu.addAction(action(name));
    menu.addSeparator();
    for (const char *name : {"acExport", "acPrint", "acSave"}) menu.addAction(action(name));
    if (!logic_.outputsEnabled()) {
        QAction *dummy = menu.addAction("Report for all selected pupils");
        dummy->setObjectName("miReportAllDummy");
        dummy->setEnabled(false);
    } else {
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
    runAnalysisWindow<ProgressionGuidance, TfmProgressionGuidance>(parts, ui, std::move(services), parent);
}

}  // namespace tarlo::graphs::qt
