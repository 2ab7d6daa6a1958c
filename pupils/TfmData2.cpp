/*
 * Builds the per-pupil window and keeps its widgets in step with Data2, which holds the state and
 * takes the decisions. User actions go to the logic through the connections made in build(), and
 * sync() copies the logic's state back into the widgets. A flag keeps signals raised by that
 * copying from being taken for user actions. Opening runs the logic's FormShow, then sync and
 * placement; closing goes through reject(), where the logic can refuse. The frames and panels come
 * from the logic, but their widgets are placed in this window's layouts.
 */
#include "pupils/TfmData2.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMargins>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "pupils/GoToMenu.h"

namespace tarlo::pupils {

namespace {

const QColor kHistoricHeader(198, 49, 61);

QLabel *centredLabel(const char *text, QWidget *parent) {
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont f = label->font();
    // Scaled from the default font, so the notice follows the user's settings: 10 points becomes
    // 13.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    label->setFont(f);
    label->setContentsMargins(0, 40, 0, 0);
    return label;
}

}  // namespace

QtResyncTimer::QtResyncTimer(std::function<void()> tick) {
    // The connection has no receiver object and lasts as long as timer_, so whatever the tick
    // function uses must live as long as the timer can fire.
    QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
}

TfmData2::TfmData2(PupilWindowData data, ui::UserInterface &ui, PupilWindowParts parts,
                   core::PupilDataHandlers *handlers, QWidget *parent)
    : QDialog(parent), ui_(ui), timer_([this] { logic_->Timer1Timer(); }) {
    // The timer's function looks logic_ up only when it fires. That matters because timer_ is
    // initialised first and is then handed to the Data2 created below.
    setObjectName(QStringLiteral("TfmData2"));
    logic_ = std::make_unique<Data2>(data, ui, std::move(parts), timer_, handlers);
    logic_->setView(this);
    // build() asks the logic for its panels and frames, so the logic must exist by now; sync()
    // needs the widgets that build() makes.
    build();
    sync();
}

TfmData2::~TfmData2() {
    // Detached first, so that FormClose below has no view to call back into while the window is
    // being destroyed.
    logic_->setView(nullptr);
    // The frames' and panels' widgets belong to the window; the logic goes first so that nothing
    // it calls on its way out reaches a widget already gone.
    if (logic_->shown()) logic_->FormClose();
}

void TfmData2::build() {
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setProperty("helpContext", kWindowHelpContext);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    root->addWidget(splitter_);

    paPanelLeft_ = new QWidget(splitter_);
    paPanelLeft_->setObjectName(QStringLiteral("paPanelLeft"));
    // The limits on this panel also limit the splitter. It starts at its maximum of 235 with 789
    // for the right side, 1024 together, and can be dragged down to 150.
    paPanelLeft_->setMinimumWidth(150);
    paPanelLeft_->setMaximumWidth(235);
    auto *left = new QVBoxLayout(paPanelLeft_);
    left->setContentsMargins(4, 4, 4, 4);
    if (QWidget *list = logic_->listPanel().widget()) left->addWidget(list);
    splitter_->addWidget(paPanelLeft_);

    auto *right = new QWidget(splitter_);
    auto *column = new QVBoxLayout(right);
    column->setContentsMargins(4, 4, 4, 4);
    splitter_->addWidget(right);
    // Only the right side has a stretch factor, so extra width goes to the pages and not to the
    // list.
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({235, 789});

    // Tool bar: Save, Cancel, the two pages, the go-to list; Close at the end. The navigator is the
    // list panel's.
    ActionToolBarMain_ = new QToolBar(right);
    ActionToolBarMain_->setObjectName(QStringLiteral("ActionToolBarMain"));
    ActionToolBarMain_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds each action to the tool bar as it is created, so the order of the calls is the order of
    // the buttons. The object name is set apart from the visible text.
    auto action = [this](const char *name, const char *text, const char *hint) {
        auto *a = new QAction(QString::fromLatin1(text), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(hint));
        ActionToolBarMain_->addAction(a);
        return a;
    };
    acPupilsPost_ = action("acPupilsPost", "Save", "Save all changes you have made to data");
    acPupilsCancel_ = action("acPupilsCancel", "Cancel", "Cancel all changes you have made to data");
    ActionToolBarMain_->addSeparator();
    acShowData_ = action("acShowData", "Data and evidence", "Show the pupil's data and evidence");
    acShowGraphs_ = action("acShowGraphs", "Graphs and reports", "Show the pupil's reports and graphs");
    acShowData_->setCheckable(true);
    acShowGraphs_->setCheckable(true);
    ActionToolBarMain_->addSeparator();
    ActionToolBarMain_->addWidget(new QLabel(QStringLiteral(" Go to: "), ActionToolBarMain_));
    cbTabPage_ = new QComboBox(ActionToolBarMain_);
    cbTabPage_->setObjectName(QStringLiteral("cbTabPage"));
    cbTabPage_->setMaxVisibleItems(40);
    // As wide as its longest place, so that none is cut.
    cbTabPage_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ActionToolBarMain_->addWidget(cbTabPage_);
    auto *stretch = new QWidget(ActionToolBarMain_);
    // An empty widget that takes up the spare width and so pushes Close, added next, to the right
    // end.
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ActionToolBarMain_->addWidget(stretch);
    acClose_ = action("acClose", "Close", "Close this form");
    column->addWidget(ActionToolBarMain_);
    // Ctrl+S saves wherever the focus is; Escape closes the window, asking first about unsaved
    // changes (QDialog's Escape is reject()). The buttons are in the Tab order, which a tool bar's
    // buttons are not by themselves.
    acPupilsPost_->setShortcut(QKeySequence::Save);
    // Reads the shortcut back in the platform's own wording, so it has to follow setShortcut; on
    // Windows the hint ends in "(Ctrl+S)".
    acPupilsPost_->setToolTip(acPupilsPost_->toolTip() + QStringLiteral(" (%1)").arg(
                                                           acPupilsPost_->shortcut().toString(QKeySequence::NativeText)));
    acClose_->setToolTip(acClose_->toolTip() + QStringLiteral(" (Esc)"));
    for (QAction *a : {acPupilsPost_, acPupilsCancel_, acShowData_, acShowGraphs_, acClose_})
        if (QWidget *button = ActionToolBarMain_->widgetForAction(a)) button->setFocusPolicy(Qt::TabFocus);

    connect(acPupilsPost_, &QAction::triggered, this, [this] { logic_->acPupilsPost(); });
    connect(acPupilsCancel_, &QAction::triggered, this, [this] { logic_->acPupilsCancel(); });
    // Goes through reject() like Escape, so the logic's close query is asked here too.
    connect(acClose_, &QAction::triggered, this, [this] { reject(); });
    connect(acShowData_, &QAction::triggered, this, [this] { logic_->acShowData(); });
    connect(acShowGraphs_, &QAction::triggered, this, [this] { logic_->acShowGraphs(); });
    // activated is raised only by the user's choice, not by setCurrentIndex, so this connection
    // needs no syncing_ test.
    connect(cbTabPage_, &QComboBox::activated, this, [this](int i) { logic_->StaticListAction1ItemSelected(i); });

    if (QWidget *header = logic_->headerPanel().widget()) column->addWidget(header);

    // The two main pages.
    PageControlMain_ = new QStackedWidget(right);
    PageControlMain_->setObjectName(QStringLiteral("PageControlMain"));
    auto *tsData = new QWidget(PageControlMain_);
    tsData->setObjectName(QStringLiteral("tsData"));
    auto *dataColumn = new QVBoxLayout(tsData);
    dataColumn->setContentsMargins(0, 0, 0, 0);
    auto *tabRow = new QHBoxLayout;
    tcPupilData_ = new QTabBar(tsData);
    tcPupilData_->setObjectName(QStringLiteral("tcPupilData"));
    tcPupilData_->setExpanding(false);
    tcPupilData_->setUsesScrollButtons(true);
    tabRow->addWidget(tcPupilData_, 1);
    lblYearHdg_ = new QLabel(tsData);
    lblYearHdg_->setObjectName(QStringLiteral("lblYearHdg"));
    QFont big = lblYearHdg_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    lblYearHdg_->setFont(big);
    tabRow->addWidget(lblYearHdg_);
    dataColumn->addLayout(tabRow);
    dataStack_ = new QStackedWidget(tsData);
    // Shown whenever there is no frame to show, so the stack does not keep a page that no longer
    // applies.
    emptyPage_ = new QWidget(dataStack_);
    dataStack_->addWidget(emptyPage_);
    lblNoHistoricDataToShow_ = centredLabel(kPupilTooYoung, dataStack_);
    lblNoHistoricDataToShow_->setObjectName(QStringLiteral("lblNoHistoricDataToShow"));
    dataStack_->addWidget(lblNoHistoricDataToShow_);
    lblPupilBelowKS4_ = centredLabel(kPupilNotInKs4, dataStack_);
    lblPupilBelowKS4_->setObjectName(QStringLiteral("lblPupilBelowKS4"));
    dataStack_->addWidget(lblPupilBelowKS4_);
    // Slots are taken by number from 0 up to and including YearData. A slot without a frame, or a
    // frame without a widget, is passed over, so positions in the stack do not match slot numbers;
    // sync() selects pages by widget instead.
    for (int s = 0; s <= static_cast<int>(FrameSlot::YearData); ++s)
        if (PupilFrame *f = logic_->frame(static_cast<FrameSlot>(s)))
            if (QWidget *w = f->widget()) dataStack_->addWidget(w);
    dataColumn->addWidget(dataStack_, 1);
    PageControlMain_->addWidget(tsData);

    auto *tsGraphs = new QWidget(PageControlMain_);
    tsGraphs->setObjectName(QStringLiteral("tsGraphs"));
    auto *graphColumn = new QVBoxLayout(tsGraphs);
    graphColumn->setContentsMargins(0, 0, 0, 0);
    graphTabs_ = new QTabBar(tsGraphs);
    graphTabs_->setObjectName(QStringLiteral("PageControlGraphs"));
    graphTabs_->setExpanding(false);
    // The order must agree with graphSlot: the tab at position p shows the frame in graphSlot(p),
    // and its visibility comes from graphPageVisible(p).
    static const char *const pages[kGraphPageCount] = {"'End of year' progress report",
                                                       "Current-year progress report",
                                                       "Target vs. actual report",
                                                       "Current data graph",
                                                       "Progress by aspect",
                                                       "Progress by subject",
                                                       "Progress vs. percentiles"};
    for (const char *p : pages) graphTabs_->addTab(QString::fromLatin1(p));
    graphColumn->addWidget(graphTabs_);
    graphStack_ = new QStackedWidget(tsGraphs);
    graphEmpty_ = new QWidget(graphStack_);
    graphStack_->addWidget(graphEmpty_);
    for (int p = 0; p < kGraphPageCount; ++p)
        if (PupilFrame *f = logic_->frame(graphSlot(p)))
            if (QWidget *w = f->widget()) graphStack_->addWidget(w);
    graphColumn->addWidget(graphStack_, 1);
    PageControlMain_->addWidget(tsGraphs);
    column->addWidget(PageControlMain_, 1);

    // QTabBar raises currentChanged for changes made by code as well, even when tabs are added or
    // removed. Without the flag, sync() would report its own changes to the logic as the user's
    // choice.
    connect(tcPupilData_, &QTabBar::currentChanged, this, [this](int t) {
        if (!syncing_) logic_->tcPupilDataChange(t);
    });
    connect(graphTabs_, &QTabBar::currentChanged, this, [this](int p) {
        if (!syncing_) logic_->PageControlGraphsChange(p);
    });

    // The paging keys move through the pupils wherever the focus is; exactly Ctrl goes to the
    // first or last pupil, any other shift state moves one pupil.
    struct Key {
        QKeySequence keys;
        PagingKey move;
    };
    // A key sequence matches its modifiers exactly, so each combination needs its own entry.
    // Ctrl+PageDown goes to the last pupil, while Ctrl+Shift+PageDown moves on by one.
    const Key keys[] = {
        {QKeySequence(Qt::Key_PageDown), PagingKey::Next},
        {QKeySequence(Qt::SHIFT | Qt::Key_PageDown), PagingKey::Next},
        {QKeySequence(Qt::ALT | Qt::Key_PageDown), PagingKey::Next},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown), PagingKey::Next},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), PagingKey::Last},
        {QKeySequence(Qt::Key_PageUp), PagingKey::Prior},
        {QKeySequence(Qt::SHIFT | Qt::Key_PageUp), PagingKey::Prior},
        {QKeySequence(Qt::ALT | Qt::Key_PageUp), PagingKey::Prior},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp), PagingKey::Prior},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), PagingKey::First},
    };
    for (const Key &k : keys) {
        auto *shortcut = new QShortcut(k.keys, this);
        // Copied for the lambda, because k and the array end with this function while the
        // shortcuts live on with the window.
        const PagingKey move = k.move;
        connect(shortcut, &QShortcut::activated, this, [this, move] {
            // While the list is hidden the paging keys do nothing, so the user cannot leave a
            // pupil without a list to show it.
            if (logic_->leftPanelVisible()) logic_->listPanel().page(move);
        });
    }
}

// Brings every widget into line with the logic's present state and can be called at any time after
// build(). It works out nothing about pupils itself; it reads the logic and sets what differs or
// may differ.
void TfmData2::sync() {
    // A call that arrives while the widgets are being set, for instance through a signal, returns
    // at once instead of starting over.
    if (syncing_) return;
    syncing_ = true;
    const Data2 &d = *logic_;
    setWindowTitle(qt::toQString(d.caption()));
    setMinimumSize(d.minimumWidth(), Data2::minimumHeight());
    setProperty("helpContext", d.helpContext());

    acPupilsPost_->setEnabled(d.saveEnabled());
    acPupilsCancel_->setEnabled(d.cancelEnabled());
    acClose_->setEnabled(d.closeEnabled());
    // A click toggles a checkable action by itself, so both marks are set again from the page the
    // logic is on: 0 for data, 1 for graphs.
    acShowData_->setChecked(d.mainPage() == 0);
    acShowGraphs_->setChecked(d.mainPage() == 1);
    acShowGraphs_->setVisible(d.graphsAvailable());
    acShowData_->setEnabled(d.pupilsListed());
    acShowGraphs_->setEnabled(d.pupilsListed());
    PageControlMain_->setEnabled(d.pupilsListed());
    cbTabPage_->setEnabled(d.pupilsListed() && !d.goToList().empty());
    paPanelLeft_->setVisible(d.leftPanelVisible());

    // Go-to list.
    QStringList items;
    for (const auto &e : d.goToList()) items << qt::toQString(e.caption);
    QStringList shown;
    for (int i = 0; i < cbTabPage_->count(); ++i) shown << cbTabPage_->itemText(i);
    // The box is refilled only when its texts differ from the list, so an ordinary sync does not
    // clear and rebuild it.
    if (shown != items) {
        cbTabPage_->clear();
        cbTabPage_->addItems(items);
    }
    cbTabPage_->setCurrentIndex(d.goToIndex());

    // Data tabs.
    const auto &tabs = d.tabs();
    while (tcPupilData_->count() > static_cast<int>(tabs.size())) tcPupilData_->removeTab(tcPupilData_->count() - 1);
    for (int t = 0; t < static_cast<int>(tabs.size()); ++t) {
        const QString text = qt::toQString(tabs[static_cast<std::size_t>(t)].caption);
        if (t >= tcPupilData_->count())
            tcPupilData_->addTab(text);
        else if (tcPupilData_->tabText(t) != text)
            tcPupilData_->setTabText(t, text);
        // An unwanted tab is hidden and not removed, so that a tab's position remains its index in
        // the logic's list, the number tcPupilDataChange receives.
        tcPupilData_->setTabVisible(t, tabs[static_cast<std::size_t>(t)].visible);
        tcPupilData_->setTabToolTip(t, qt::toQString(d.tabHint(t)));
    }
    tcPupilData_->setCurrentIndex(d.currentTab());
    // A window without frames shows no tab at all; otherwise the bar keeps the height of a tab,
    // which it does not work out again itself when tabs come and go after it was laid out.
    const bool anyTab = std::any_of(tabs.begin(), tabs.end(), [](const DataTab &t) { return t.visible; });
    tcPupilData_->setVisible(anyTab);
    // The current tab may be -1, for which tabRect gives an empty rectangle, so the first tab is
    // measured instead.
    if (anyTab) tcPupilData_->setMinimumHeight(tcPupilData_->tabRect(std::max(0, d.currentTab())).height());
    lblYearHdg_->setVisible(d.yearHeadingVisible() && d.mainPage() == 0);
    lblYearHdg_->setText(qt::toQString(d.yearHeading()));
    QPalette pal = lblYearHdg_->palette();
    // The other colour is read from the window's palette, not the label's own, which may still
    // hold the blue of an earlier sync.
    pal.setColor(QPalette::WindowText, d.yearHeadingBlue() ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
    lblYearHdg_->setPalette(pal);

    switch (d.dataContent()) {
    case DataContent::TooYoung: dataStack_->setCurrentWidget(lblNoHistoricDataToShow_); break;
    case DataContent::NotInKeyStage4: dataStack_->setCurrentWidget(lblPupilBelowKS4_); break;
    case DataContent::Frame: {
        // The frame and its widget may each be missing; either way the empty page is shown. The
        // widget must be the one build() put in the stack, as setCurrentWidget accepts only pages
        // already there.
        QWidget *w = d.frame(d.shownSlot()) ? d.frame(d.shownSlot())->widget() : nullptr;
        dataStack_->setCurrentWidget(w ? w : emptyPage_);
        break;
    }
    case DataContent::Nothing: dataStack_->setCurrentWidget(emptyPage_); break;
    }

    for (int p = 0; p < kGraphPageCount; ++p) graphTabs_->setTabVisible(p, d.graphPageVisible(p));
    graphTabs_->setCurrentIndex(d.graphPage());
    graphTabs_->setMinimumHeight(graphTabs_->tabRect(std::max(0, d.graphPage())).height());
    // A graph page that is current but not visible counts as having no frame, so the empty page is
    // shown instead of a report that does not apply.
    PupilFrame *page = d.graphPageVisible(d.graphPage()) ? d.frame(graphSlot(d.graphPage())) : nullptr;
    QWidget *pageWidget = page ? page->widget() : nullptr;
    graphStack_->setCurrentWidget(pageWidget ? pageWidget : graphEmpty_);
    // The numbers are the order in which build() added the pages: tsData first, tsGraphs second.
    PageControlMain_->setCurrentIndex(d.mainPage());
    // Cleared last, after the changes above have raised their signals.
    syncing_ = false;
}

void TfmData2::freezePainting(bool frozen) { setUpdatesEnabled(!frozen); }

// Works out the area inside the window's frame, which is what setGeometry expects, from plain
// rectangles. Take a 1920 by 1080 screen, a work area 1040 high, a frame of 8 at the sides and
// bottom and 31 on top, and a usual size of 1000 by 700. The room is 1904 by 1001, so the window
// fits and goes to 460, 126. On a 1366 by 768 screen it would fill the room.
QRect pupilWindowPlace(const QRect &screen, const QRect &workArea, const QMargins &frame, const QSize &usual) {
    const QRect room = workArea.marginsRemoved(frame);
    // A school laptop's screen (768 lines or fewer) or one too small for the usual size: the window
    // takes the whole work area, its title bar and borders within it, so that its bottom (Save, the
    // pages' ends) can be reached and its year tabs have the whole width.
    if (screen.height() <= 768 || room.height() < usual.height() || room.width() < usual.width()) return room;
    // A larger screen: the usual size, centred across and a third of the way down.
    const int left = screen.left() + (screen.width() - usual.width()) / 2;
    // Not above the room, so that the title bar stays on the screen. With a usual height of 1000
    // in the example above, a third of the spare height is 26, and 31 is used.
    const int top = std::max(room.top(), screen.top() + (screen.height() - usual.height()) / 3);
    return QRect(QPoint(left, top), usual);
}

void TfmData2::place() {
    // The window opens on the screen of its opener: the parent's top-level window, or the active
    // window when there is no parent. With neither, the primary screen is used.
    const QWidget *opener = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    const QScreen *screen = opener ? opener->screen() : QApplication::primaryScreen();
    if (!screen) return;
    // The title bar and borders the window system adds: this window's once it has been shown, or
    // else its opener's, as this one has none yet.
    const QWidget *decorated = isVisible() ? this : opener;
    QMargins frame;
    if (decorated && decorated->isVisible()) {
        // The frame's thickness is the outer rectangle less the inner one, side by side. An outer
        // left of 100 and an inner left of 108 give 8. If no shown window can be measured, the
        // margins stay 0.
        const QRect outer = decorated->frameGeometry(), inner = decorated->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    setGeometry(pupilWindowPlace(screen->geometry(), screen->availableGeometry(), frame,
                                 QSize(logic_->minimumWidth(), Data2::usualHeight())));
}

void TfmData2::showWithModes(const PupilWindowModes &modes) {
    // The modes are handed over before FormShow, so that they are in place when the logic prepares
    // the window.
    logic_->openerModes() = modes;
    // Painting is off while FormShow fills the window, which keeps half-prepared states off the
    // screen.
    setUpdatesEnabled(false);
    logic_->FormShow();
    setUpdatesEnabled(true);
    sync();
    // Placed after FormShow and sync(), because the size comes from the logic's minimum width and
    // sync() sets the window's minimum size. As the window is not yet shown the first time,
    // place() then measures the opener's frame.
    place();
    show();
    // The pupil list has the keyboard focus from the start (not in chart drill-down edit).
    if (logic_->leftPanelVisible())
        if (QWidget *list = logic_->listPanel().widget()) list->setFocus();
}

void TfmData2::showModal(const PupilWindowModes &modes) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        showWithModes(modes);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        // FormClose is called only if the logic counts as shown, since the error may have come
        // before that point. The caller still gets the error.
        if (logic_->shown()) logic_->FormClose();
        hide();
        throw;
    }
    // Restored before exec(), which returns only when the window closes; otherwise the hourglass
    // would stay up throughout.
    QApplication::restoreOverrideCursor();
    exec();
}

void TfmData2::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Synchronised again now that the window is being shown, so that the tab heights are measured
    // afresh.
    sync();
}

void TfmData2::reject() {
    // The logic is asked first, and a refusal leaves the window as it was. Once it agrees,
    // FormClose runs before the dialog is hidden. If the logic is not shown there is nothing to
    // ask or close, and the dialog just ends.
    if (logic_->shown()) {
        if (!logic_->FormCloseQuery()) return;
        logic_->FormClose();
    }
    QDialog::reject();
}

void TfmData2::contextMenuEvent(QContextMenuEvent *event) {
    // Without places to go to there would be only an empty menu, so none is opened.
    if (logic_->goToList().empty()) return;
    QMenu pmGoToOnly(this);
    fillGoToMenu(pmGoToOnly, *logic_);
    // exec() waits for the choice, so the menu can be a local that ends with this call.
    pmGoToOnly.exec(event->globalPos());
}

}  // namespace tarlo::pupils
