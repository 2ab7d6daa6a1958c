/*
 * Shows the rows, colours and sizes of an AuditHistoryGrid in a Qt table inside a small tool
 * window. Model and delegate ask the grid for each cell when it is needed and keep only a
 * reference to it. Grid row 0 is the header, so table row r is grid row r + 1, and every passage
 * between the two shifts by one. Mouse moves over the cells go through the event filter to
 * CellHint, whose onChange callback brings showHint to show or hide the label that carries the
 * full text.
 */
#include "audithistory/TfmAuditHistory.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tarlo::audithistory {

namespace {

QColor colourOf(CellColour c, const QPalette &p) {
    switch (c) {
    case CellColour::Window: return p.color(QPalette::Base);
    case CellColour::WindowText: return p.color(QPalette::Text);
    case CellColour::Red: return QColor(255, 0, 0);
    case CellColour::Highlight: return p.color(QPalette::Highlight);
    case CellColour::HighlightText: return p.color(QPalette::HighlightedText);
    }
    // Reached only by a value outside the enum; it gives an invalid colour.
    return {};
}

// The data rows of the grid; its fixed row is the header.
class HistoryModel : public QAbstractTableModel {
public:
    explicit HistoryModel(const AuditHistoryGrid &grid, QObject *parent) : QAbstractTableModel(parent), grid_(grid) {}
    // A table model has no rows below a cell, so a valid parent must give 0.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : grid_.rowCount(); }
    int columnCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : grid_.columnCount();
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return QString::fromStdString(grid_.cell(index.row() + 1, index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        return QString::fromStdString(grid_.cell(0, section));
    }

private:
    const AuditHistoryGrid &grid_;
};

// Cells drawn as the grid draws them: text 2 pixels in from the top left, the colours the
// grid's rules give (a selected red cell is red with the window colour as its text).
class HistoryDelegate : public QStyledItemDelegate {
public:
    HistoryDelegate(const AuditHistoryGrid &grid, QObject *parent) : QStyledItemDelegate(parent), grid_(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const CellLook look = grid_.look(index.row() + 1, index.column(), selected);
        painter->save();
        painter->fillRect(option.rect, colourOf(look.background, option.palette));
        painter->setPen(colourOf(look.text, option.palette));
        painter->setFont(option.font);
        const int inset = AuditHistoryGrid::kTextInset;
        // Only the left and top edges move in, so a long text is cut off at the cell's right edge;
        // the cell hint is what shows the rest.
        painter->drawText(option.rect.adjusted(inset, inset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data().toString());
        painter->restore();
    }

private:
    const AuditHistoryGrid &grid_;
};

// The fixed row: exactly one grid row high.
class FixedRowHeader : public QHeaderView {
public:
    explicit FixedRowHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}
    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        // 18 pixels and 1 for the grid line, the same 19 that the data rows get.
        s.setHeight(AuditHistoryGrid::kRowHeight + 1);
        return s;
    }
};

// The scroll bar takes the 18 pixels the window leaves for it.
class ScrollBarRoom : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        if (metric == PM_ScrollBarExtent) return AuditHistoryGrid::kScrollBarRoom;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

class QtHintTimer : public HintTimer {
public:
    explicit QtHintTimer(std::function<void()> fired) {
        // The timer repeats until stop() is called, so firing once does not make running() false.
        timer_.setSingleShot(false);
        QObject::connect(&timer_, &QTimer::timeout, std::move(fired));
    }
    void start(int ms) override {
        // QTimer::start on a running timer would begin the interval again; the check keeps the
        // first start's deadline.
        if (!timer_.isActive()) timer_.start(ms);
    }
    void stop() override { timer_.stop(); }
    bool running() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

// The grid reads the table's rows in the initializer list, so all sizes below can be taken from
// it. The request is copied because placeWindow needs its position again when the window is shown.
TfmAuditHistory::TfmAuditHistory(const AuditHistoryRequest &request, const AuditHistoryLookups &lookups,
                                 QWidget *parent, std::unique_ptr<HintTimer> timer)
    : QDialog(parent, Qt::Tool), grid_(request, lookups), request_(request), timer_(std::move(timer)) {
    // The callback uses hint_ and view_, which do not exist yet. That works because the timer is
    // not started here and can fire only from the event loop.
    if (!timer_)
        timer_ = std::make_unique<QtHintTimer>([this] {
            hint_->timerFired();
            view_->viewport()->update();
        });
    // CellHint keeps a reference to the timer, so the timer has to be made first and has to
    // outlive it; the order of the two members sees to the second.
    hint_ = std::make_unique<CellHint>(*timer_);
    hint_->onChange = [this] { showHint(); };

    setObjectName(QStringLiteral("fmAuditHistory"));
    setWindowTitle(QString::fromStdString(request.caption));
    setProperty("helpContext", AuditHistoryGrid::kHelpContext);

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("StringGrid1"));
    view_->setModel(new HistoryModel(grid_, view_));
    view_->setItemDelegate(new HistoryDelegate(grid_, view_));
    // The view drops its old header here, so this must come before the header settings below,
    // which would otherwise be lost with it.
    view_->setHorizontalHeader(new FixedRowHeader(view_));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setShowGrid(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->setToolTip(QString::fromStdString(AuditHistoryGrid::kGridHint));
    // The grid's small font: a whole time stamp fits its column, narrowed where it would not.
    QFont font = QApplication::font();
    font.setPointSize(8);
    const QString stamp = QStringLiteral("00/00/0000 00:00:00");
    // Column 2 is 110 pixels wide and its text starts 2 pixels in, so a stamp wider than 108
    // pixels switches to the narrower font.
    if (QFontMetrics(font).horizontalAdvance(stamp) > grid_.columnWidth(2) - AuditHistoryGrid::kTextInset)
        font.setStretch(QFont::SemiCondensed);
    view_->setFont(font);
    view_->verticalHeader()->hide();
    // The style's own minimum can be larger than the 19 pixels of a row, so it is lowered before
    // the row height is set.
    view_->verticalHeader()->setMinimumSectionSize(1);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(AuditHistoryGrid::kRowHeight + 1);
    QHeaderView *header = view_->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < grid_.columnCount(); ++c)
        header->resizeSection(c, grid_.columnWidth(c) + 1);  // the column and its grid line
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The policy is fixed either way so that the bar agrees with the room clientWidth() leaves: 10
    // rows have no bar, 11 rows have one.
    view_->setVerticalScrollBarPolicy(grid_.scrolls() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    auto *room = new ScrollBarRoom;
    // setStyle does not take ownership, so the view is made the parent that deletes the style.
    room->setParent(view_);
    view_->verticalScrollBar()->setStyle(room);
    // Without tracking, moves arrive only while a button is held down, and the hint would not
    // follow the mouse.
    view_->viewport()->setMouseTracking(true);
    view_->viewport()->installEventFilter(this);
    header->installEventFilter(this);
    // The newest row starts selected; an empty history has no row to select.
    if (grid_.rowCount() > 0) view_->selectRow(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFixedSize(grid_.clientWidth(), grid_.clientHeight());

    // The ToolTip flag makes the label a window of its own, so it may reach beyond this small
    // dialog, while the dialog still owns it.
    hintWindow_ = new QLabel(this, Qt::ToolTip);
    hintWindow_->setObjectName(QStringLiteral("CellHint"));
    hintWindow_->setAutoFillBackground(true);
    QPalette p = hintWindow_->palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    hintWindow_->setPalette(p);
    hintWindow_->setWordWrap(true);
    hintWindow_->setMaximumWidth(200);
    hintWindow_->setMargin(2);
    hintWindow_->hide();

    placeWindow();
}

// The callback is cleared before release(), so that giving up the hint cannot call showHint on a
// half-destroyed dialog. The label itself goes with the dialog as its child.
TfmAuditHistory::~TfmAuditHistory() {
    // As the hint's timer would on firing: nothing may be left on screen.
    hint_->onChange = nullptr;
    timer_->stop();
    hint_->release();
}

void TfmAuditHistory::placeWindow() {
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The work area is the screen without parts reserved by the system, such as a task bar.
    const QRect s = screen->geometry(), work = screen->availableGeometry();
    // Takes the larger of framed and plain size in each direction, so the frame counts as soon as
    // it is known.
    const QSize size = frameGeometry().size().expandedTo(this->size());
    const WindowPlace place = placeAuditHistory(request_.top, request_.left, size.width(), size.height(),
                                                {s.left(), s.top(), s.width(), s.height()},
                                                {work.left(), work.top(), work.width(), work.height()});
    move(place.left, place.top);
}

void TfmAuditHistory::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Placed again although the constructor did so, because the frame's size may not be known
    // until the window is shown.
    placeWindow();
}

void TfmAuditHistory::showHint() {
    if (!hint_->visible()) {
        hintWindow_->hide();
        return;
    }
    const CellHint::Cell cell = hint_->cell();
    // As wide as the text needs, at most 200 pixels, wrapping beyond that.
    const QString text = QString::fromStdString(hint_->text());
    hintWindow_->setText(text);
    // With a margin of 2 and no frame this is 6, so a text of 150 pixels gives a label 156 wide,
    // and one of 300 gives 200 and wraps.
    const int margins = 2 * (hintWindow_->margin() + hintWindow_->frameWidth()) + 2;
    const int width = std::min(200, hintWindow_->fontMetrics().horizontalAdvance(text) + margins);
    hintWindow_->setFixedWidth(width);
    // The height depends on how the text wraps, so it is worked out from the width just chosen.
    hintWindow_->setFixedHeight(hintWindow_->heightForWidth(width));
    // The hint's cell counts grid rows, so the header row is taken off again. The rectangle is
    // relative to the viewport and must be mapped, since the label is placed in screen
    // coordinates.
    const QRect r = view_->visualRect(view_->model()->index(cell.row - 1, cell.column));
    hintWindow_->move(view_->viewport()->mapToGlobal(r.topLeft()));
    hintWindow_->show();
}

// Closes the dialog on a double-click and swallows that event; all others go on to their target
// after the hint has been told.
bool TfmAuditHistory::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        accept();
        return true;
    }
    if (watched == view_->viewport() && event->type() == QEvent::MouseMove) {
        const QModelIndex index = view_->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (!index.isValid()) {
            hint_->mouseMove(std::nullopt, {}, false);
        } else {
            const std::string &text = grid_.cell(index.row() + 1, index.column());
            const int width = view_->fontMetrics().horizontalAdvance(QString::fromStdString(text));
            // The text is measured in the view's own font. In a column of 120 pixels a text of 130
            // counts as wider and one of 90 does not.
            hint_->mouseMove(CellHint::Cell{index.row() + 1, index.column()}, text,
                             width > grid_.columnWidth(index.column()));
        }
    } else if (watched == view_->viewport() && event->type() == QEvent::Leave) {
        // No further moves arrive once the mouse has left, so the hint is told here that no cell
        // is under it.
        hint_->mouseMove(std::nullopt, {}, false);
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarlo::audithistory
