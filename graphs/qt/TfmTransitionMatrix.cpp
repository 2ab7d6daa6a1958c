/*
 * Draws a transition matrix as two custom-painted grids in a modal window, with hints on hover and
 * a pupil list on double-click. The Matrix object holds the data and the colour mode; the window
 * keeps the table made from it and rebuilds that table whenever the mode changes. Grid signals
 * carry a column and row, with -1 for no cell, and the window adds the grid index: 0 for P, 1 for
 * Nc. showTransitionMatrix loads and colours the matrix before the window exists, and reports
 * afterwards whether pupil data changed.
 */
#include "graphs/qt/TfmTransitionMatrix.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "analysis/CompData.h"
#include "core/LookupLists.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmTemporary.h"
#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

namespace {

using Matrix = analysis::TransitionMatrix;

// Unpacks a colour with red in the high byte: 0xFF8000 gives red 255, green 128, blue 0.
QColor colourOf(analysis::Rgb24 rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
QColor colourOf(table::Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

}  // namespace

// ---------------------------------------------------------------- the grids

TransitionGrid::TransitionGrid(const Matrix &matrix, const table::ReportTable &table, Matrix::Grid grid,
                               QWidget *parent)
    : QWidget(parent), matrix_(matrix), table_(table), grid_(grid) {
    setObjectName(grid == Matrix::P ? "StringGrid1" : "StringGrid2");
    // Without tracking, move events arrive only while a button is held, and the window ignores
    // hovering in that state, so no cell hint would appear.
    setMouseTracking(true);
    setFixedSize(sizeHint());
}

// The NC grid's columns 12 and 13 (levels 1 and 2) span the three sub-levels above them.
int TransitionGrid::columnWidth(int column) const {
    // Three columns plus the two lines between them keep the edges in step with the grid above.
    // With W for a column and L for a line, column 12 starts at 12(W+L) and column 13 at 15(W+L),
    // just where column 15 starts in a grid of plain columns.
    if (grid_ == Matrix::Nc && (column == 12 || column == 13)) return 3 * kColumnWidth + 2 * kLine;
    return kColumnWidth;
}

QRect TransitionGrid::cellRect(int column, int row) const {
    int x = 0;
    // The widths are summed rather than multiplied because two Nc columns are wider than the rest.
    for (int c = 0; c < column; ++c) x += columnWidth(c) + kLine;
    return {x, row * (kRowHeight + kLine), columnWidth(column), kRowHeight};
}

QSize TransitionGrid::sizeHint() const {
    int w = 0;
    for (int c = 0; c < matrix_.columnCount(grid_); ++c) w += columnWidth(c) + kLine;
    return {w, matrix_.rowCount(grid_) * (kRowHeight + kLine)};
}

QPoint TransitionGrid::cellAt(const QPoint &pos) const {
    // Each cell also takes the line on its right and below it, so the pointer never falls between
    // two cells. A position outside the grid gives (-1, -1).
    for (int r = 0; r < matrix_.rowCount(grid_); ++r)
        for (int c = 0; c < matrix_.columnCount(grid_); ++c)
            if (cellRect(c, r).adjusted(0, 0, kLine, kLine).contains(pos)) return {c, r};
    return {-1, -1};
}

// The NC grid's rows follow the P grid's in the table; its levels 1 and 2 each span three columns.
const table::Cell &TransitionGrid::cell(int column, int row) const {
    // The result is a reference, so positions outside the table need an empty cell that outlives
    // the call.
    static const table::Cell none;
    // Both grids share one table. If the P grid has 5 rows, row 2 of the Nc grid is table row 7.
    const std::size_t at = std::size_t(grid_ == Matrix::P ? row : matrix_.rowCount(Matrix::P) + row);
    if (column < 0 || row < 0 || at >= table_.rows().size()) return none;
    return table_.rows()[at].cell(std::size_t(grid_ == Matrix::P ? column : Matrix::ncTableColumn(column)));
}

bool TransitionGrid::selectCell(int column, int row) {
    // Refuses row 0, column 0, empty cells and the (-1, -1) that cellAt gives for a miss. A
    // refusal leaves the earlier selection in place.
    if (column <= 0 || row <= 0 || cell(column, row).isEmpty()) return false;
    selected_ = {column, row};
    update();
    return true;
}

void TransitionGrid::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The cells do not cover the gaps between them, so this window colour shows through as the
    // grid lines.
    p.fillRect(rect(), palette().color(QPalette::Window));
    QFont bold = font();
    bold.setBold(true);
    for (int r = 0; r < matrix_.rowCount(grid_); ++r)
        for (int c = 0; c < matrix_.columnCount(grid_); ++c) {
            const QRect box = cellRect(c, r);
            const table::Cell &shown = cell(c, r);
            p.fillRect(box, shown.style.background ? colourOf(*shown.style.background) : QColor(Qt::white));
            p.setFont(shown.style.bold ? bold : font());
            p.setPen(shown.style.colour ? colourOf(*shown.style.colour) : palette().color(QPalette::WindowText));
            p.drawText(box.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, q(shown.display()));
            if (selected_ == QPoint(c, r)) {
                p.setPen(QPen(Qt::black, 1, Qt::DotLine));
                // A one-pixel pen draws the right and bottom edges of a rectangle one pixel beyond
                // its size, so it is shrunk to stay inside the cell.
                p.drawRect(box.adjusted(0, 0, -1, -1));
            }
        }
}

void TransitionGrid::mouseMoveEvent(QMouseEvent *event) {
    const QPoint cell = cellAt(event->position().toPoint());
    // Sent for every move, even within one cell; TfmTransitionMatrix::cellHovered drops the
    // repeats.
    emit cellHovered(cell.x(), cell.y());
}

void TransitionGrid::mousePressEvent(QMouseEvent *event) {
    const QPoint cell = cellAt(event->position().toPoint());
    selectCell(cell.x(), cell.y());
}

void TransitionGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    const QPoint cell = cellAt(event->position().toPoint());
    emit cellDoubleClicked(cell.x(), cell.y());
}

// Reports no cell, so the window takes down the hint when the pointer leaves the grid.
void TransitionGrid::leaveEvent(QEvent *) { emit cellHovered(-1, -1); }

void RotatedLabel::setText(const QString &text) {
    text_ = text;
    // The text runs upwards, so the height of its font becomes the width the label needs.
    setMinimumWidth(fontMetrics().height() + 4);
    update();
}

void RotatedLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Moving the origin to the bottom left and turning by -90 degrees makes x run up the widget
    // and y run to the right. That is why the rectangle below takes height() as its width.
    p.translate(0, height());
    p.rotate(-90);
    p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text_);
}

// ---------------------------------------------------------------- the window

TfmTransitionMatrix::TfmTransitionMatrix(Matrix &matrix, MatrixWindowServices services, QWidget *parent)
    : QDialog(parent), matrix_(matrix), table_(matrix.table(matrix.quartileMode())), services_(std::move(services)) {
    setObjectName("TfmTransitionMatrix");
    setProperty("helpContext", 3650);
    const analysis::TransitionParams &params = matrix_.params();
    setWindowTitle(q(params.caption));

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName("ActionToolBar1");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto makeAction = [this, toolBar](const char *name, const char *text, const std::string &hint) {
        auto *a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(name);
        a->setToolTip(q(hint));
        toolBar->addAction(a);
        // action() searches this list by object name, so a name given here must match the strings
        // used in showEvent and applyMode.
        actions_.push_back(a);
        return a;
    };
    auto *progress = makeAction("acProgress", "P&rogress", params.progressHint);
    auto *quartiles = makeAction("acQuartiles", "&Quartiles", params.quartilesHint);
    toolBar->addSeparator();
    auto *print = makeAction("acPrint", "&Print", "Create a printed copy of this transition matrix");
    auto *save = makeAction("acSave", "&Save", "Save this transition matrix to an external file");
    auto *close = makeAction("acClose", "&Close", "");
    // Tool-bar buttons show no mnemonics: the two colourings have keys of their own.
    progress->setShortcut(QKeySequence("Alt+R"));
    quartiles->setShortcut(QKeySequence("Alt+Q"));
    print->setShortcut(QKeySequence::Print);
    save->setShortcut(QKeySequence::Save);
    // The group is exclusive by default, so choosing one colouring unchecks the other.
    auto *group = new QActionGroup(this);
    for (QAction *a : {progress, quartiles}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    progress->setEnabled(params.progressEnabled);
    quartiles->setEnabled(params.quartilesEnabled);
    connect(progress, &QAction::triggered, this, &TfmTransitionMatrix::acProgressExecute);
    connect(quartiles, &QAction::triggered, this, &TfmTransitionMatrix::acQuartilesExecute);
    auto output = [this](PageOutput how) {
        // The output service may be left empty; Print and Save then do nothing.
        if (services_.output) services_.output(matrix_, how);
    };
    connect(print, &QAction::triggered, this, [output] { output(PageOutput::Print); });
    connect(save, &QAction::triggered, this, [output] { output(PageOutput::Save); });
    connect(close, &QAction::triggered, this, &QDialog::reject);

    paMain_ = new QWidget(this);
    paMain_->setObjectName("paMain");
    auto label = [this](const char *name, const QString &text = {}) {
        auto *l = new QLabel(text, paMain_);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignHCenter);
        l->setWordWrap(true);
        return l;
    };
    // Carriage returns become line feeds so that the label breaks its lines there. Trimming drops
    // blank lines at either end, which would push the grids down.
    lblHeader_ = label("lblHeader", q(params.header).replace('\r', '\n').trimmed());
    lblHeader_->installEventFilter(this);
    lblQuartileWarning_ = label("lblQuartileWarning");
    lblQuartileWarning_->setStyleSheet("color: red");
    lblQuartileWarning_->setWordWrap(true);
    lblColourCoding_ = label("lblColourCoding");
    lblTopAxisInfo_ = label("lblTopAxisInfo", q(params.topAxisInfo));
    lblNumberOfLearners_ = label("lblNumberOfLearners", "Number of learners");
    lblHintBox1_ = new QLabel("Hover here for hints on using this graph", paMain_);
    lblHintBox1_->setObjectName("lblHintBox1");
    lblHintBox1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblHintBox1_->installEventFilter(this);
    lblLeftAxisInfo_ = new RotatedLabel(paMain_);
    lblLeftAxisInfo_->setObjectName("lblLeftAxisInfo");
    lblLeftAxisInfo_->setText(q(params.leftAxisInfo));

    hint_ = new ChartHintWindow(this);
    for (int i = 0; i < 2; ++i) {
        auto *g = new TransitionGrid(matrix_, table_, i == 0 ? Matrix::P : Matrix::Nc, paMain_);
        // The index ties things together: grids_[0] is the P grid and grids_[1] the Nc grid, and
        // the same number is passed to both handlers.
        grids_[static_cast<std::size_t>(i)] = g;
        connect(g, &TransitionGrid::cellHovered, this, [this, i](int c, int r) { cellHovered(i, c, r); });
        connect(g, &TransitionGrid::cellDoubleClicked, this, [this, i](int c, int r) { cellDblClick(i, c, r); });
    }

    // The two legends at the top right, one shown at a time, on a shadow.
    legendShadow_ = new QWidget(paMain_);
    legendShadow_->setObjectName("paLegendShadow");
    legendShadow_->setStyleSheet("background: black");
    for (int i = 0; i < 2; ++i) {
        auto *panel = new QWidget(paMain_);
        panel->setObjectName(i == 0 ? "paProgressLegend" : "paQuartileLegend");
        panel->setAutoFillBackground(true);
        auto *rows = new QVBoxLayout(panel);
        rows->setContentsMargins(6, 4, 6, 4);
        rows->setSpacing(2);
        for (const analysis::LegendItem &item : matrix_.legend(i == 1)) {
            auto *row = new QHBoxLayout;
            auto *shape = new QLabel(panel);
            shape->setFixedSize(14, 10);
            const QColor c = colourOf(item.colour);
            // A white shape has a medium-grey outline.
            shape->setStyleSheet(QString("background: %1; border: 1px solid %2")
                                     .arg(c.name(), item.colour == analysis::matrix_colours::kWhite ? "#808080"
                                                                                                   : c.name()));
            row->addWidget(shape);
            row->addWidget(new QLabel(q(item.caption), panel));
            rows->addLayout(row);
        }
        legends_[static_cast<std::size_t>(i)] = panel;
    }

    auto *outer = new QVBoxLayout(this);
    // A QDialog has no tool-bar area of its own; the layout's menu-bar slot keeps the bar across
    // the top. Only paMain_ is managed by the layout, and placeGrids() positions its children by
    // hand.
    outer->setMenuBar(toolBar);
    outer->addWidget(paMain_, 1);
    setMinimumSize(640, 480);
}

TfmTransitionMatrix::~TfmTransitionMatrix() {
    if (hint_) hint_->release();
}

QAction *TfmTransitionMatrix::action(const QString &name) const {
    for (QAction *a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

void TfmTransitionMatrix::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only the first showing picks the colouring and fixes the minimum size. Quartile colouring is
    // used at the start only if the matrix is in that mode and its action is enabled; otherwise
    // progress colouring is applied.
    if (sized_) return;
    sized_ = true;
    if (matrix_.quartileMode() && action("acQuartiles")->isEnabled())
        acQuartilesExecute();
    else
        acProgressExecute();
    // The window never shrinks below the size it opened at.
    setMinimumSize(size().boundedTo(QSize(1010, 720)).expandedTo(minimumSizeHint()));
}

void TfmTransitionMatrix::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    placeGrids();
}

// Top to bottom: the header lines, the quartile warning, the colour coding, the top axis, the
// count caption, the two grids centred, the left axis beside them; the hint box below and the
// legend at the top right.
void TfmTransitionMatrix::placeGrids() {
    const int w = paMain_->width();
    // The wider of the two legends sets the text margins, so the texts keep their place when the
    // colouring changes. With a panel 900 wide and a widest legend of 150, the texts start at 170
    // and are 560 wide.
    int legendWidth = 0;
    for (QWidget *legend : legends_) {
        legend->adjustSize();
        legendWidth = std::max(legendWidth, legend->width());
        legend->move(w - legend->width() - 10, 4);
    }
    const QWidget *shown = legends_[matrix_.quartileMode() ? 1 : 0];
    legendShadow_->setGeometry(shown->geometry().translated(1, 1));
    legendShadow_->lower();
    // The texts are centred between the legend and its mirror on the left.
    const int textLeft = legendWidth + 20, textWidth = std::max(200, w - 2 * textLeft);
    int y = 4;
    for (QLabel *l : {lblHeader_, lblQuartileWarning_, lblColourCoding_, lblTopAxisInfo_, lblNumberOfLearners_}) {
        // An empty label takes no height and no gap, so the lines below it move up. The size hint
        // serves when no height for the width is available.
        const int h = l->text().isEmpty() ? 0 : l->heightForWidth(textWidth) > 0 ? l->heightForWidth(textWidth)
                                                                                 : l->sizeHint().height();
        l->setGeometry(textLeft, y, textWidth, h);
        y += h + (h ? 2 : 0);
    }
    // The grids start below both the texts and the visible legend, whichever reaches lower.
    y = std::max(y, shown->y() + shown->height() + 6);
    TransitionGrid *g1 = grids_[0], *g2 = grids_[1];
    // Both grids share this left edge so that their columns line up. The shift of 12 makes room
    // for the left axis text: with a panel 900 wide and an Nc grid 700 wide, the grids start at
    // 112 and the text fills 88 to 108.
    const int left = (w - g2->width()) / 2 + 12;
    g1->move(left, y);
    g2->move(left, y + g1->height() + 4);
    // The axis text starts below the first row of the P grid and runs to the bottom of the Nc
    // grid.
    const int top = y + TransitionGrid::kRowHeight + TransitionGrid::kLine;
    lblLeftAxisInfo_->setGeometry(left - 24, top, 20, g2->y() + g2->height() - top);
    lblHintBox1_->adjustSize();
    lblHintBox1_->move(10, g2->y() + g2->height() + 10);
    const int needed = lblHintBox1_->y() + lblHintBox1_->height() + 8;
    // A new minimum can resize the window and so lead back here through resizeEvent; setting it
    // only when it differs lets that settle.
    if (paMain_->minimumHeight() != needed) paMain_->setMinimumHeight(needed);
    const int wide = g1->width() + 2 * 60;
    if (paMain_->minimumWidth() < wide) paMain_->setMinimumWidth(wide);
}

// Brings the window into line with the matrix's current mode, so the mode must be set first. The
// texts are filled before placeGrids() because it measures them. The setChecked calls do not emit
// triggered, so the two execute slots are not called again.
void TfmTransitionMatrix::applyMode() {
    const bool quartiles = matrix_.quartileMode();
    action("acProgress")->setChecked(!quartiles);
    action("acQuartiles")->setChecked(quartiles);
    legends_[0]->setVisible(!quartiles);
    legends_[1]->setVisible(quartiles);
    lblColourCoding_->setText(q(matrix_.colourCodingText()));
    lblQuartileWarning_->setText(q(matrix_.quartileWarningText()));
    table_ = matrix_.table(quartiles);
    for (TransitionGrid *g : grids_) g->update();
    placeGrids();
}

void TfmTransitionMatrix::acProgressExecute() {
    matrix_.setColourMode(false);
    applyMode();
}

void TfmTransitionMatrix::acQuartilesExecute() {
    matrix_.setColourMode(true);
    applyMode();
}

QString TfmTransitionMatrix::hintFor(int gridIndex, int column, int row) const {
    const Matrix::Grid g = gridIndex == 0 ? Matrix::P : Matrix::Nc;
    return q(matrix_.cellHint(g, column, row));
}

void TfmTransitionMatrix::cellHovered(int gridIndex, int column, int row) {
    // Hints stay away while a mouse button is held. The cell is not recorded either, so the next
    // move after release can still show its hint.
    if (QApplication::mouseButtons() != Qt::NoButton) return;
    const std::array<int, 3> now{gridIndex, column, row};
    // Movement within one cell keeps the hint as it is. After a double-click has released the
    // hint, it returns only once the pointer has been on another cell or off the grid.
    if (now == lastHovered_) return;
    lastHovered_ = now;
    hint_->release();
    const QString text = column >= 0 ? hintFor(gridIndex, column, row) : QString();
    if (text.isEmpty()) return;
    TransitionGrid *g = grids_[static_cast<std::size_t>(gridIndex)];
    const QRect cell = g->cellRect(column, row);
    hint_->showForMark(text, QRect(g->mapToGlobal(cell.topLeft()), cell.size()));
}

bool TfmTransitionMatrix::cellDblClick(int gridIndex, int column, int row) {
    const Matrix::Grid g = gridIndex == 0 ? Matrix::P : Matrix::Nc;
    // A cell without pupils opens nothing and counts as no change.
    if (!matrix_.hasPupils(g, column, row)) return false;
    hint_->release();
    grids_[static_cast<std::size_t>(gridIndex)]->selectCell(column, row);
    ChartMarksFields f;
    f.IsChartMark = true;
    f.CallerName = "TransitionMatrix";
    f.PupilFilter = matrix_.params().pupilFilter;
    f.PupilLines = matrix_.pupilLines(g, column, row);
    f.DataWindowCaption = matrix_.dataWindowCaption(g, column, row);
    bool changed = false;
    // Without a list service the double-click still selects the cell, and changed stays false.
    if (services_.showPupilList) changed = services_.showPupilList(f, matrix_.cellCaption(g, column, row));
    if (changed) {
        // The caller rebuilds its analysis; this matrix no longer shows it.
        changed_ = true;
        accept();
    }
    return changed;
}

bool TfmTransitionMatrix::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Enter && watched == lblHintBox1_ && !hint_->isShowing()) {
        // Hides any ordinary Qt tooltip so that it does not overlap the hint window.
        QToolTip::hideText();
        const QRect box(lblHintBox1_->mapToGlobal(QPoint(0, 0)), lblHintBox1_->size());
        hint_->showForMark("Hover over a transition matrix cell to pop up pupil details\n"
                           "Double-click a transition matrix cell to drill down to pupil data\n"
                           "Press F1 for further help",
                           box);
    }
    if (event->type() == QEvent::Enter && watched == lblHeader_) hint_->release();
    if (event->type() == QEvent::Leave && watched == lblHintBox1_) hint_->release();
    // The filter only watches; every event goes on to the base class, so the labels still receive
    // theirs.
    return QDialog::eventFilter(watched, event);
}

bool showTransitionMatrix(const analysis::CompDataParts &parts, const analysis::TransitionParams &params,
                          MatrixWindowServices services, const QRect &geometry, QWidget *parent) {
    // Override cursors stack, so this one needs exactly one restore on either path: in the catch
    // block when loading or colouring throws, or after it on success. The restore precedes exec(),
    // otherwise the wait cursor would stay over the open window.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Matrix matrix(parts.lookups, params);
    try {
        matrix.LoadData(parts.temporary.taCompData);
        matrix.CalculateGridCellColors(Matrix::P, parts.lookupTables.taPgQuartiles);
        matrix.CalculateGridCellColors(Matrix::Nc, parts.lookupTables.taPgQuartiles);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The window refers to matrix, which is declared earlier and is therefore destroyed after it.
    TfmTransitionMatrix window(matrix, std::move(services), parent);
    // An invalid rectangle leaves the size and position to Qt and the window's own minimum.
    if (geometry.isValid()) window.setGeometry(geometry);
    window.exec();
    return window.pupilDataChanged();
}

}  // namespace tarlo::graphs::qt
