/*
 * Builds the widgets of one chart page and keeps them in step with the options and the page's
 * logic. A choice travels in a circle: a handler changes the options or logic_, refresh() has
 * logic_ bring itself up to date, syncActions() copies the result back to ticks, combos and
 * labels, and the view is handed the chart. A handler therefore does not set other widgets itself.
 * The basis need belongs to the host given in initialise(); until then the page draws with
 * "Ignore" and its basis combo does nothing.
 */
#include "pupils/graphpages/QtChartPage.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ChartView.h"
#include "core/GlobalVariables.h"
#include "pupils/GoToMenu.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::pupils {

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

}  // namespace

QtChartPage::QtChartPage(GraphPagesShared &shared, ChartPageKind kind, graphs::qt::ProgressOptionsDialog customize,
                         QWidget *parent)
    : QWidget(parent), logic_(shared, kind), customize_(std::move(customize)) {
    build();
}

QtChartPage::~QtChartPage() = default;

// The object name is the key by which action() finds the action again, and the page as parent puts
// it within reach of that search. The action appears nowhere until build() adds it to the tool bar
// or the pop-up menu.
QAction *QtChartPage::addAction(const char *name, const char *caption, const char *hint, bool checkable) {
    auto *a = new QAction(QString::fromLatin1(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QString::fromLatin1(hint));
    a->setStatusTip(QString::fromLatin1(hint));
    a->setCheckable(checkable);
    return a;
}

// Gives null for a name this kind of page did not create; syncActions() counts on that to use one
// list of names for all kinds.
QAction *QtChartPage::action(const QString &name) const { return findChild<QAction *>(name); }

// Runs once, from the constructor. The handlers connected here use members such as view_ that are
// created further down, so none of them may run before this method has finished.
void QtChartPage::build() {
    setObjectName(QString::fromLatin1(logic_.kind() == ChartPageKind::CurrentData         ? "tsPGraph2"
                                      : logic_.kind() == ChartPageKind::ProgressByAspect  ? "tsPGraph4"
                                      : logic_.kind() == ChartPageKind::ProgressBySubject ? "tsPGraph7"
                                                                                          : "tsPercentileGraph"));
    setToolTip(q(logic_.hint()));
    setProperty("helpContext", logic_.helpContext());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // "Basis need" stands beside the tool bar, not in it: a tool bar outside a main window hides
    // what does not fit behind a button that shows nothing, and the percentile page's subject
    // and actions do not fit one row of a 1366-pixel screen. That page has its subject and the
    // basis need on a row of their own above the actions.
    auto *basisLabel = new QLabel(QStringLiteral("Basis need"), this);
    basisCombo_ = new QComboBox(this);
    basisCombo_->setObjectName(QStringLiteral("cbBasisNeed"));
    basisCombo_->setMinimumContentsLength(8);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(6);
    column->addLayout(controls);

    popup_ = new QMenu(this);
    const ChartPageKind kind = logic_.kind();
    const bool results = kind == ChartPageKind::CurrentData;
    const bool progress = kind == ChartPageKind::ProgressByAspect || kind == ChartPageKind::ProgressBySubject;
    const bool percentiles = kind == ChartPageKind::Percentiles;

    // Fixed and Scaled form a pair without an action group. Clicking the one already ticked makes
    // Qt untick it, and the refresh() in the handler puts the tick back from the options. The
    // handlers listen to triggered, which setChecked() does not emit, so syncActions() can set
    // ticks without starting them.
    QAction *fixed = addAction("acFixed", progress ? "Fixed axes" : "Fixed",
                               "Display using fixed axes covering the whole outcome range, P1(i) to A*-C", true);
    QAction *scaled =
        addAction("acScaled", "Scaled",
                  "Display using axes that scale automatically to accommodate the highest result or target", true);
    connect(fixed, &QAction::triggered, this, [this] {
        // Passing the progress options along keeps the Customize dialog on the same scale, even
        // when the choice is made on the results or percentile page. refresh() draws this page
        // alone; another page shows the change when it is next refreshed.
        logic_.options().setScaled(false, &logic_.shared().progressOptions());
        refresh();
    });
    connect(scaled, &QAction::triggered, this, [this] {
        logic_.options().setScaled(true, &logic_.shared().progressOptions());
        refresh();
    });
    // Stays null on the progress pages; the two branches that put it in a list run only for the
    // kinds that create it.
    QAction *showTargets = nullptr;
    if (results || percentiles) {
        showTargets = addAction(results ? "acShowTargetsPGraph2" : "acShowTargetsPercentileGraph", "Show targets",
                                "Display current targets for the ends of this year and next year, where set", true);
        connect(showTargets, &QAction::triggered, this, [this](bool on) {
            logic_.options().setShowTargets(on);
            refresh();
        });
    }
    if (results) {
        QAction *comparison =
            addAction("acComparison", "Comparison",
                      "Comparison against average attainment for age and basis category of need", true);
        QAction *resultsMode =
            addAction("acResults", "Results", "Display current assessment results (and targets, where selected)", true);
        connect(comparison, &QAction::triggered, this, [this] {
            logic_.options().acComparison();
            refresh();
        });
        connect(resultsMode, &QAction::triggered, this, [this] {
            logic_.options().acResults();
            refresh();
        });
        for (QAction *a : {fixed, scaled, comparison, resultsMode, showTargets}) {
            toolBar_->addAction(a);
            popup_->addAction(a);
        }
    }
    if (progress) {
        toolBar_->addAction(fixed);
        toolBar_->addAction(scaled);
        QAction *customize = addAction(
            "acCustomizeProgressGraph", "Customize",
            "Customize your progress graph to choose, for example, the years for which data is to be displayed", false);
        // The two flags are set before every showing because the options object is shared, and so
        // may still hold what an earlier use of the dialog left in it.
        connect(customize, &QAction::triggered, this, [this] {
            graphs::ProgressGraphOptions &p = logic_.shared().progressOptions();
            p.ProgressDialogForReport = false;
            p.ProgressDialogShowsDisplay = false;
            // When the dialog reports false, or no dialog was supplied, the page is not redrawn
            // and the shared scale stays as it was.
            if (customize_ && customize_(p, this)) {
                // The dialog's scale choice is the pages' too.
                logic_.options().setScaled(p.scaled, &p);
                refresh();
            }
        });
        toolBar_->addAction(customize);
        display_ = new QComboBox(this);
        display_->setObjectName(
            QString::fromLatin1(kind == ChartPageKind::ProgressByAspect ? "cbDisplayPGraph4" : "cbDisplayPGraph7"));
        // The items go in before the signal is connected. The first item moves the index from -1
        // to 0, and a handler connected by then would call refresh() while view_ is still null.
        display_->addItems({QStringLiteral("All"), QStringLiteral("Core"), QStringLiteral("Non-core")});
        connect(display_, &QComboBox::currentIndexChanged, this, [this](int i) {
            // currentIndexChanged also fires when the program sets the index. If "Core" was chosen
            // on the other progress page, syncActions() moves this combo from 0 to 1, and without
            // this test that would store the choice again and start a second redraw inside the
            // first.
            if (syncing_) return;
            logic_.options().setDisplay(i, &logic_.shared().progressOptions());
            refresh();
        });
        toolBar_->addWidget(new QLabel(QStringLiteral(" Display "), this));
        toolBar_->addWidget(display_);
        for (QAction *a : {fixed, scaled, customize}) popup_->addAction(a);
    }
    if (percentiles) {
        subject_ = new QComboBox(this);
        subject_->setObjectName(QStringLiteral("cbPercentileSubject"));
        subject_->setToolTip(QStringLiteral("Select the subject for which to compare progress against percentiles"));
        subject_->setMinimumContentsLength(24);
        // activated fires for the user's choice only, so filling the combo or selecting an item
        // from syncActions() does not come back here.
        connect(subject_, &QComboBox::activated, this, [this](int i) {
            // The text is trimmed before it is passed on, so spaces around a node in the list do
            // not become part of the subject. This path updates the actions and the chart directly
            // and does not go through redraw(), so the basis need is not read again.
            logic_.chooseSubject(subject_->itemText(i).trimmed().toStdString(), true);
            syncActions();
            view_->setChart(logic_.chart());
        });
        controls->addWidget(subject_);
        QAction *trend = addAction("acTrendLines", "Trend", "Display percentile date as 'best fit' trend lines", true);
        QAction *smoothed = addAction("acSmoothedLines", "Smoothed",
                                      "Display percentile data as smoothed lines fitted to percentile points", true);
        QAction *points = addAction("acShowPoints", "Pctl. points",
                                    "Display the 5th, 25th, 50th, 75th and 95th percentile points for each year", true);
        // Trend and Smoothed exclude each other: each handler sets both flags, so exactly one is
        // on after a click, whereas the points can be shown with either.
        connect(trend, &QAction::triggered, this, [this] {
            logic_.options().trendLines = true;
            logic_.options().smoothedLines = false;
            refresh();
        });
        connect(smoothed, &QAction::triggered, this, [this] {
            logic_.options().trendLines = false;
            logic_.options().smoothedLines = true;
            refresh();
        });
        connect(points, &QAction::triggered, this, [this](bool on) {
            logic_.options().percentilePoints = on;
            refresh();
        });
        for (QAction *a : {trend, smoothed, points, showTargets, fixed, scaled}) {
            toolBar_->addAction(a);
            popup_->addAction(a);
        }
    }
    QAction *print = addAction("acPrint", "Print", "Print this report to your chosen printer", false);
    QAction *save = addAction("acSave", "Save", "Save this report in your chosen electronic format", false);
    connect(print, &QAction::triggered, this, [this] { printOrSave(reports::PupilOutputAction::Print); });
    connect(save, &QAction::triggered, this, [this] { printOrSave(reports::PupilOutputAction::Save); });
    toolBar_->addAction(print);
    toolBar_->addAction(save);
    popup_->addAction(print);
    popup_->addAction(save);
    // The tool bar's place depends on the kind: beside the basis need on three pages, on a second
    // row on the percentile page. The stretch that follows pushes the basis need to the right
    // edge.
    if (!percentiles) controls->addWidget(toolBar_);
    controls->addStretch(1);
    controls->addWidget(basisLabel);
    controls->addWidget(basisCombo_);
    if (percentiles) column->addWidget(toolBar_);
    connect(basisCombo_, &QComboBox::activated, this, [this](int i) {
        // Only the host is told. The combo's index is stored nowhere on the page, and
        // fillBasisCombo() later shows whatever the host then holds.
        if (host_) host_->chooseBasisNeed(i);
    });

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 1);
    title_->setFont(bold);
    basis_ = new QLabel(this);
    basis_->setObjectName(QStringLiteral("lblBasisNeed"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("lblNote"));
    note_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(basis_);
    column->addWidget(note_);

    view_ = new graphs::qt::ChartView(this);
    view_->setObjectName(QString::fromLatin1(results                                    ? "Chart1"
                                             : kind == ChartPageKind::ProgressByAspect  ? "Chart2"
                                             : kind == ChartPageKind::ProgressBySubject ? "Chart3"
                                                                                        : "DBChart1"));
    // The stretch factor of 1 gives the chart the height that the rows above leave over.
    column->addWidget(view_, 1);
    if (percentiles) {
        // The percentile chart's marks tip: the text of the mark under the mouse.
        view_->setHintWindow(new graphs::qt::ChartHintWindow(this));
        view_->hintText = [this](const graphs::Hit &hit) {
            const graphs::ChartSpec &c = logic_.chart();
            // A hit outside the series gives an empty text; the test has to come before c.at().
            // Carriage returns in a mark's text become line feeds, so that the hint breaks its
            // lines there.
            if (hit.series < 0 || hit.series >= c.count()) return QString();
            return q(graphs::markText(c.at(hit.series), hit.index)).replace('\r', '\n');
        };
    }
    // A right click on a bar or point offers its evidence, help and exemplars; elsewhere the
    // page's own menu.
    connect(view_, &graphs::qt::ChartView::rightClicked, this, [this](int series, int index, const QPoint &global) {
        if (QMenu *m = clickMenu(series, index)) {
            m->popup(global);
            return;
        }
        // The Go to submenu is put in at each opening, from the host, and is left out while the
        // page has none.
        if (host_) insertGoToSubmenu(*popup_, *host_);
        popup_->popup(global);
    });
    auto twice = [this](int series, int index) { logic_.doubleClick(series, index); };
    connect(view_, &graphs::qt::ChartView::barDoubleClicked, this, twice);
    connect(view_, &graphs::qt::ChartView::markDoubleClicked, this, twice);
}

// Asks logic_ what lies at the point and returns null when there is nothing to offer, which sends
// the right click on to the page's own menu. The menu is created at the first hit and reused, so
// the returned pointer stays the page's property and its items last only until the next call.
QMenu *QtChartPage::clickMenu(int series, int index) {
    const auto click = logic_.clickAt(series, index);
    if (!click) return nullptr;
    if (!click_) {
        click_ = new QMenu(this);
        click_->setObjectName(logic_.kind() == ChartPageKind::ProgressBySubject ? QStringLiteral("pmSubjectClick")
                              : logic_.kind() == ChartPageKind::Percentiles     ? QStringLiteral("pmPercentileClick")
                                                                                : QStringLiteral("pmAspectClick"));
    }
    // Clearing deletes the actions the menu owns and their connections with them, so a request
    // from an earlier click cannot be started from the new menu.
    click_->clear();
    for (const ClickMenuItem &item : clickMenuItems(*click)) {
        if (item.kind == ClickMenuItem::Kind::Separator) {
            click_->addSeparator();
            continue;
        }
        QAction *a = click_->addAction(q(item.caption));
        if (item.kind == ClickMenuItem::Kind::Evidence) {
            // Copied into the handler because `click` is local and gone by the time the user picks
            // an item. An Evidence item requires that click->evidence is set.
            const EvidenceRequest request = *click->evidence;
            connect(a, &QAction::triggered, this, [this, request] { logic_.openEvidence(request); });
        } else {
            const int context = item.helpContext;
            connect(a, &QAction::triggered, this, [this, context] { logic_.openHelp(context); });
        }
    }
    return click_;
}

// Writes the current state to the widgets, in one direction only. syncing_ is raised for the whole
// method so that the display combo's signal is ignored, and it must be lowered again on every way
// out; an early return added here would leave that combo dead.
void QtChartPage::syncActions() {
    syncing_ = true;
    const GraphPageOptions &o = logic_.options();
    auto set = [this](const char *name, bool checked, bool enabled = true) {
        if (QAction *a = action(QString::fromLatin1(name))) {
            a->setChecked(checked);
            a->setEnabled(enabled);
        }
    };
    // On the results page Fixed and Scaled are disabled during Comparison; the other kinds keep
    // them enabled whatever the shared mode is.
    const bool resultsEnabled = logic_.kind() != ChartPageKind::CurrentData || o.resultsActionsEnabled();
    set("acFixed", !o.scaled(), resultsEnabled);
    set("acScaled", o.scaled(), resultsEnabled);
    set("acShowTargetsPGraph2", o.showTargetsTicked(), o.resultsActionsEnabled());
    set("acShowTargetsPercentileGraph", o.showTargetsTicked());
    set("acComparison", o.comparison());
    set("acResults", !o.comparison());
    // Until a subject is chosen on the percentile page, its line and point actions and both output
    // actions are disabled. For the other kinds this is true from the start.
    const bool subject = logic_.kind() != ChartPageKind::Percentiles || logic_.subjectChosen();
    set("acTrendLines", o.trendLines, subject);
    set("acSmoothedLines", o.smoothedLines, subject);
    set("acShowPoints", o.percentilePoints, subject);
    if (QAction *a = action(QStringLiteral("acPrint"))) a->setEnabled(subject);
    if (QAction *a = action(QStringLiteral("acSave"))) a->setEnabled(subject);
    if (display_) display_->setCurrentIndex(o.display());
    if (subject_) {
        const int i = subject_->findText(q(logic_.subjectNode()));
        // A subject that is not in the list leaves the present selection alone; passing on the -1
        // from findText() would blank the combo.
        if (i >= 0) subject_->setCurrentIndex(i);
    }
    const PageHeader &h = logic_.header();
    title_->setText(q(h.title));
    basis_->setText(q(h.basis));
    basis_->setVisible(!h.basis.empty());
    // The empty style sheet is needed as well, to take the red away when percentiles are available
    // again.
    basis_->setStyleSheet(h.basisRed ? QStringLiteral("color: red;") : QString());
    note_->setText(q(h.note));
    syncing_ = false;
}

// Rebuilds the list at each redraw, since both the needs and the index belong to the host. The
// combo is disabled when the host marks the basis need as read-only.
void QtChartPage::fillBasisCombo() {
    if (!host_) return;
    const BasisNeed &b = host_->basisNeed();
    syncing_ = true;
    basisCombo_->clear();
    for (const std::string &n : b.needs) basisCombo_->addItem(q(n));
    basisCombo_->setCurrentIndex(b.index);
    basisCombo_->setEnabled(!b.readOnly);
    syncing_ = false;
}

void QtChartPage::printOrSave(reports::PupilOutputAction action) {
    GraphPagesShared &s = logic_.shared();
    reports::DialogReportPrinting printing(this, s.ui);
    reports::PupilOutputServices services{s.ui, printing, s.parts.folders.SavedReportsFolder, {}, {}};
    // Resync is held off while the output runs, which can include dialogs, and is started again
    // afterwards. The two calls must stay paired: a return between them would leave resync
    // stopped.
    if (host_) host_->stopResync();
    reports::runPupilOutput(action, logic_.output(), logic_.forename(), logic_.surname(), services);
    if (host_) host_->startResync();
    // Hands the chart to the view again once the output is done, without a full redraw.
    view_->setChart(logic_.chart());
}

// The order matters: logic_ is refreshed first because syncActions() reads its header and subject,
// and the view takes the chart last.
void QtChartPage::redraw() {
    logic_.refresh(host_ ? host_->basisNeed().choice : std::string("Ignore"));
    fillBasisCombo();
    syncActions();
    view_->setChart(logic_.chart());
}

void QtChartPage::initialise(PupilWindowHost &host) {
    // Only the address is kept, so the host must stay alive for as long as the page may use it.
    host_ = &host;
    if (subject_) {
        // Items are appended to what is there, so a second call would list the subjects twice.
        // Adding them selects the first one on screen, but that does not choose it in logic_.
        for (const std::string &node : logic_.subjectNodes()) subject_->addItem(q(node));
    }
}

// Brings the widgets up to date but hands no chart to the view; drawing is left to refresh().
void QtChartPage::prepare(const PupilWindowModes &) {
    logic_.prepare();
    syncActions();
}

void QtChartPage::showTab(int, YearPage) {}

void QtChartPage::refresh() { redraw(); }

void QtChartPage::release() { logic_.release(); }

}  // namespace tarlo::pupils
