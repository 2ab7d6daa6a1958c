/*
 * Lays out the list of pupils behind a chart mark, places it beside the mouse and passes clicks
 * and menu choices to the ChartMarksPopup logic. The constructor builds the list and the menu
 * once; prepare then fills the list, measures it and has placeChartMarksPopup work out size and
 * position, so it must run before the dialog is shown. The selected line is held both by the list
 * box and by the logic, and the handlers bring the two into step before and after acting on it.
 */
#include "graphs/qt/TfmChartMarksPopup.h"

#include <map>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

namespace {

// The first visible main window among the top-level widgets, or null, in which case prepare leaves
// the menu bar and toolbar heights unset.
QMainWindow *mainWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMainWindow *>(w); m && m->isVisible()) return m;
    return nullptr;
}

}  // namespace

// The caption and the report items are read here and not again, so the caller must set them on the
// logic before making the dialog. The logic is kept by reference and must outlive it.
TfmChartMarksPopup::TfmChartMarksPopup(ChartMarksPopup &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName("TfmChartMarksPopup");
    setWindowTitle(q(logic_.caption));
    setProperty("helpContext", 3610);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ListBox1_ = new QListWidget(this);
    ListBox1_->setObjectName("ListBox1");
    ListBox1_->setUniformItemSizes(true);
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // miss the clicks.
    ListBox1_->viewport()->installEventFilter(this);
    layout->addWidget(ListBox1_);

    PopupActionBarEx1_ = new QMenu(this);
    PopupActionBarEx1_->setObjectName("PopupActionBarEx1");
    acDisplay_ = PopupActionBarEx1_->addAction(kDisplayItem);
    acDisplay_->setObjectName("acDisplay");
    acEditHistoric_ = PopupActionBarEx1_->addAction(kEditItem);
    acEditHistoric_->setObjectName("acEditHistoric");
    connect(acDisplay_, &QAction::triggered, this, &TfmChartMarksPopup::miDisplayClick);
    connect(acEditHistoric_, &QAction::triggered, this, &TfmChartMarksPopup::miEditHistoricClick);
    if (!logic_.reportItems.empty()) PopupActionBarEx1_->addSeparator();
    std::map<std::string, QMenu *> submenus;
    for (const PopupReportItem &item : logic_.reportItems) {
        QMenu *into = PopupActionBarEx1_;
        if (!item.menu.empty()) {
            // The reference is to the map's own slot, null on first use, so items naming the same
            // menu share one submenu, placed where the first of them stood.
            QMenu *&sub = submenus[item.menu];
            if (!sub) sub = PopupActionBarEx1_->addMenu(q(item.menu));
            into = sub;
        }
        QAction *a = into->addAction(q(item.caption));
        connect(a, &QAction::triggered, this, [run = item.run] {
            if (run) run();
        });
    }
    connect(ListBox1_, &QListWidget::itemDoubleClicked, this, [this] { miDisplayClick(); });
    // Also fires when code changes the current row, so syncSelection reports back to the logic as
    // well; it ends there because an unchanged row sends no signal.
    connect(ListBox1_, &QListWidget::currentRowChanged, this, [this](int row) { logic_.select(row); });
}

void TfmChartMarksPopup::prepare(QPoint at) {
    logic_.FormShow();
    ListBox1_->clear();
    const QFontMetrics fm = ListBox1_->fontMetrics();
    int widest = 0;
    for (const std::string &line : logic_.shownLines()) {
        ListBox1_->addItem(q(line));
        widest = std::max(widest, fm.horizontalAdvance(q(line)));
    }
    // The list is never narrower than the drill-down lead plus 8 pixels: with lines up to 90 wide
    // and a lead of 120, the width is 128.
    widest = std::max(widest, fm.horizontalAdvance(QString::fromLatin1(kDrillDownLead)) + 8);
    ListBox1_->setToolTip(q(logic_.listHint()));
    acEditHistoric_->setVisible(logic_.editAllowed());

    PopupPlacementInput in;
    QScreen *screen = QApplication::screenAt(at);
    // A point that lies on no screen falls back to the primary one, and without any screen a fixed
    // area is used.
    if (!screen) screen = QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    in.workArea = {area.left(), area.top(), area.width(), area.height()};
    in.left = at.x();
    in.top = at.y();
    in.textWidth = widest;
    in.lineCount = ListBox1_->count();
    // An empty list has no row to ask for its height, so the font's height stands in; otherwise
    // row 0 speaks for all, as the items are of uniform size.
    in.itemHeight = ListBox1_->count() > 0 ? std::max(ListBox1_->sizeHintForRow(0), fm.height()) : fm.height();
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    in.frameWidth = 2 * border;
    in.frameHeight = titleBar + 2 * border;
    if (QMainWindow *m = mainWindow()) {
        in.menuBarHeight = m->menuBar() ? m->menuBar()->height() : 0;
        int bottom = in.menuBarHeight;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a menu bar 20
        // high and a toolbar at 20 that is 30 high, bottom() is 49, the edge 50 and the toolbar
        // height 30.
        for (QToolBar *t : m->findChildren<QToolBar *>())
            if (t->isVisible() && m->toolBarArea(t) == Qt::TopToolBarArea)
                bottom = std::max(bottom, t->geometry().bottom() + 1);
        in.toolBarHeight = bottom - in.menuBarHeight;
    }
    QFont captionFont = QApplication::font("QMdiSubWindowTitleBar");
    in.captionWidth =
        QFontMetrics(captionFont).horizontalAdvance(windowTitle()) + titleBar + 2 * border;
    in.markWidth = logic_.fields().MarkWidth;
    const PopupPlacement p = placeChartMarksPopup(in);
    setFixedSize(p.clientWidth, p.clientHeight);
    ListBox1_->setVerticalScrollBarPolicy(p.scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    move(p.frame.left, p.frame.top);
    syncSelection();
}

void TfmChartMarksPopup::syncSelection() {
    if (logic_.selectedLine() >= 0) ListBox1_->setCurrentRow(logic_.selectedLine());
}

QMenu *TfmChartMarksPopup::menuFor(int row) {
    if (row >= 0) {
        ListBox1_->setCurrentRow(row);
        // Told directly as well, since setCurrentRow sends no signal when the row was already
        // current.
        logic_.select(row);
    }
    const ChartMarksPopup::Menu m = logic_.menuFor(row);
    acDisplay_->setText(q(m.display));
    acEditHistoric_->setText(q(m.edit));
    acDisplay_->setEnabled(m.enabled);
    acEditHistoric_->setEnabled(m.enabled && logic_.editAllowed());
    return PopupActionBarEx1_;
}

bool TfmChartMarksPopup::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ListBox1_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        // A click below the last line finds no item and gives row -1, which leaves the selection
        // alone but still opens the menu on a right-click.
        const int row = ListBox1_->row(ListBox1_->itemAt(e->position().toPoint()));
        if (row >= 0) {
            ListBox1_->setCurrentRow(row);
            logic_.select(row);
        }
        if (e->button() == Qt::RightButton) {
            menuFor(row)->popup(e->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmChartMarksPopup::miDisplayClick() {
    logic_.select(ListBox1_->currentRow());
    try {
        // While this runs the logic may settle on another line, which syncSelection then shows. If
        // it throws, the dialog is still brought back to the front before the exception goes on.
        logic_.miDisplayClick();
    } catch (...) {
        activateWindow();
        throw;
    }
    syncSelection();
    activateWindow();
    ListBox1_->setFocus();
}

void TfmChartMarksPopup::miEditHistoricClick() {
    logic_.select(ListBox1_->currentRow());
    const bool changed = logic_.miEditHistoricClick();
    activateWindow();
    // A change closes the list, because its lines were filled from the data before the edit.
    if (changed) accept();
}

bool showChartMarksPopup(const ChartMarksParts &parts, ui::UserInterface &ui, ChartMarksRequest request,
                         const PupilDataOpener &opener, QWidget *parent) {
    ChartMarksPopup logic(parts, ui, std::move(request.fields), opener, std::move(request.texts));
    logic.caption = std::move(request.caption);
    logic.reportItems = std::move(request.reports);
    // Declared after the logic, so the window that refers to it is destroyed first.
    TfmChartMarksPopup window(logic, parent);
    window.prepare(QCursor::pos() + QPoint(12, 0));
    window.exec();
    return logic.PupilDataChanged();
}

}  // namespace tarlo::graphs::qt
