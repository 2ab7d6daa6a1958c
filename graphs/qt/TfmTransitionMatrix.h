#pragma once
// "Transition matrix for ...": the pupils behind one bar by start result (rows) and end result
// (columns), in a grid of P-scale starts above a grid of NC starts, coloured by whole levels of
// progress or by quartile band; a hover over a cell lists its pupils, a double-click opens them
// in the chart-mark pupil list. A view of analysis::TransitionMatrix.

#include <array>
#include <functional>

#include <QDialog>
#include <QWidget>

#include "analysis/TransitionMatrix.h"
#include "graphs/kinds/ChartMarksPopup.h"
#include "graphs/kinds/ChartPageRequest.h"

namespace tarlo::analysis {
struct CompDataParts;
}

class QAction;
class QLabel;

namespace tarlo::graphs::qt {

class ChartHintWindow;

// One of the two grids, painted from the matrix's report table (the one the printed matrix lays
// out): captions white bold on teal, counts centred on the cell's colour; only a data cell with
// pupils can be selected.
class TransitionGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 28, kRowHeight = 16, kLine = 1;

    // `table` is the matrix's table of the colouring shown; the grid reads it while it paints.
    TransitionGrid(const analysis::TransitionMatrix &matrix, const table::ReportTable &table,
                   analysis::TransitionMatrix::Grid grid, QWidget *parent = nullptr);

    analysis::TransitionMatrix::Grid grid() const { return grid_; }
    int columnWidth(int column) const;
    QRect cellRect(int column, int row) const;
    // The cell under a point; column -1 off the cells.
    QPoint cellAt(const QPoint &pos) const;
    QPoint selected() const { return selected_; }
    // StringGridSelectCell: only a data cell with text.
    bool selectCell(int column, int row);
    QSize sizeHint() const override;
    // The table's cell shown at a grid cell.
    const table::Cell &cell(int column, int row) const;

signals:
    void cellHovered(int column, int row);
    void cellDoubleClicked(int column, int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    const analysis::TransitionMatrix &matrix_;
    const table::ReportTable &table_;
    analysis::TransitionMatrix::Grid grid_;
    QPoint selected_{-1, -1};
};

// A label that reads bottom to top.
class RotatedLabel : public QWidget {
    Q_OBJECT
public:
    explicit RotatedLabel(QWidget *parent = nullptr) : QWidget(parent) {}
    void setText(const QString &text);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
};

struct MatrixWindowServices {
    // The chart-mark pupil list of a cell; true when pupil data changed from it.
    std::function<bool(const ChartMarksFields &fields, const std::string &caption)> showPupilList;
    // The printed matrix, printed or saved.
    std::function<void(const analysis::TransitionMatrix &, PageOutput)> output;
};

class TfmTransitionMatrix : public QDialog {
    Q_OBJECT
public:
    TfmTransitionMatrix(analysis::TransitionMatrix &matrix, MatrixWindowServices services, QWidget *parent = nullptr);
    ~TfmTransitionMatrix() override;

    QAction *action(const QString &name) const;
    TransitionGrid *grid(int index) const { return grids_[static_cast<std::size_t>(index)]; }
    // The hint a hover over a cell shows (empty for none).
    QString hintFor(int gridIndex, int column, int row) const;
    // StringGridDblClick; true when pupil data changed (the window then closes).
    bool cellDblClick(int gridIndex, int column, int row);
    bool pupilDataChanged() const { return changed_; }
    ChartHintWindow *hintWindow() const { return hint_; }

    void acProgressExecute();
    void acQuartilesExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMode();
    void placeGrids();
    void cellHovered(int gridIndex, int column, int row);

    analysis::TransitionMatrix &matrix_;
    // Both grids as the matrix returns them for the colouring shown.
    table::ReportTable table_;
    MatrixWindowServices services_;
    bool changed_ = false;
    QList<QAction *> actions_;
    QWidget *paMain_ = nullptr;
    QLabel *lblHeader_ = nullptr;
    QLabel *lblQuartileWarning_ = nullptr;
    QLabel *lblColourCoding_ = nullptr;
    QLabel *lblTopAxisInfo_ = nullptr;
    QLabel *lblNumberOfLearners_ = nullptr;
    QLabel *lblHintBox1_ = nullptr;
    RotatedLabel *lblLeftAxisInfo_ = nullptr;
    std::array<TransitionGrid *, 2> grids_{};
    std::array<QWidget *, 2> legends_{};
    QWidget *legendShadow_ = nullptr;
    ChartHintWindow *hint_ = nullptr;
    bool sized_ = false;
    std::array<int, 3> lastHovered_{-1, -1, -1};
};

// Makes the matrix of CompData.dbf as the caller left it and shows the window modally at
// `geometry`; true when pupil data were changed from it.
bool showTransitionMatrix(const analysis::CompDataParts &parts, const analysis::TransitionParams &params,
                          MatrixWindowServices services, const QRect &geometry, QWidget *parent);

}  // namespace tarlo::graphs::qt
