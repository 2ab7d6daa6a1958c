// The audit history window on screen: its size, its red cells, the scheme conversion, the cell
// hint with a timer the test fires, closing by double-click, and pictures of it.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "audithistory/TfmAuditHistory.h"
#include "tests/core/components/ComponentsTestSupport.h"
#include "tests/core/components/WidgetTestSupport.h"

namespace tarlo::audithistory {
namespace {

namespace test = components::test;
using test::HistoryRow;

// The form takes ownership of its timer, so a test could not otherwise see its state. This one
// keeps the state in a bool that belongs to the test. It ignores the interval and never fires by
// itself; the test calls timerFired() when the delay should be over.
class ManualTimer : public HintTimer {
public:
    explicit ManualTimer(bool &running) : running_(running) {}
    void start(int) override { running_ = true; }
    void stop() override { running_ = false; }
    bool running() const override { return running_; }

private:
    bool &running_;
};

// Each test describes its history as rows, newest first, and open() turns them into a table and a
// shown window. The table, lookups and timer flag live here because the form works with them until
// the test drops it.
class HistoryWindow : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, not in the order written here, so
    // lookups must stay declared after the three tables it is built from.
    HistoryWindow()
        : audit(test::auditGlobals()), levels(test::levelTable("PData.csv")),
          oldLevels(test::levelTable("PDataOld.csv")), lookups{audit, levels, oldLevels} {}

    // Writes the rows to a history table, opens it and returns the window already shown, so that
    // sizes, visibility and pictures can be checked at once. The caller owns the form and must
    // drop it before calling open() again, since the form was given a pointer to the same table.
    std::unique_ptr<TfmAuditHistory> open(std::vector<HistoryRow> rows,
                                          AuditHistoryMode mode = AuditHistoryMode::Summary,
                                          std::string kind = "Targets1") {
        // A test may call open() several times, as the size test does, so the cursor lets go of
        // the previous history before a new one is made.
        table.close();
        test::openHistory(table, test::makeHistory(dir, std::move(rows)));
        AuditHistoryRequest request{.mode = mode,
                                    .targetKind = std::move(kind),
                                    .table = &table,
                                    .top = 100,
                                    .left = 200,
                                    .caption = "History for READ_T1 target for Summer 2011"};
        auto form =
            std::make_unique<TfmAuditHistory>(request, lookups, nullptr, std::make_unique<ManualTimer>(timerRunning));
        form->show();
        return form;
    }
    // The method is given by its audit name and looked up in audit, so the tests do not depend on
    // the numeric ids.
    HistoryRow row(int from, int to, const char *method, int user = 1) const {
        return {
            .oldValue = double(from), .newValue = double(to), .method = test::methodId(audit, method), .user = user};
    }
    // Some of the cell's text is drawn in red (smoothed edges are lighter reds).
    static bool hasRed(const QImage &image, const QRect &cell) {
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90) return true;
            }
        return false;
    }
    // visualRect() answers in viewport coordinates, but the pictures are of the whole form, header
    // included, so the corner is mapped to the form before its pixels are read.
    static QRect cellOnForm(const TfmAuditHistory &form, int row, int column) {
        QTableView *v = form.stringGrid();
        const QRect r = v->visualRect(v->model()->index(row, column));
        return QRect(v->viewport()->mapTo(&form, r.topLeft()), r.size());
    }

    test::Scratch dir;
    // The request carries a pointer to this cursor, so it has to outlive the forms; being a
    // fixture member, it does.
    dbf::Cursor table;
    core::AuditGlobals audit;
    // levels names the codes of the current scheme, oldLevels those of the scheme before a
    // conversion.
    core::LevelTable levels, oldLevels;
    AuditHistoryLookups lookups;
    bool timerRunning = false;
};

// The header and each row are 19 high, and at most ten rows show below the header: three rows give
// 4 * 19 = 76, eleven give 11 * 19 = 209. The eleventh row brings the scroll bar, which adds 18 to
// the width: 324 becomes 342.
TEST_F(HistoryWindow, SizeIsTheHeaderAndUpToElevenRows) {
    const struct {
        int rows;
        AuditHistoryMode mode;
        QSize size;
        const char *picture;
    } cases[] = {
        {0, AuditHistoryMode::Summary, {324, 19}, "history-empty"},
        {3, AuditHistoryMode::Summary, {324, 76}, "history-three"},
        {11, AuditHistoryMode::Summary, {342, 209}, "history-eleven"},
        {11, AuditHistoryMode::Detail, {584, 209}, "history-eleven-detail"},
    };
    for (const auto &c : cases) {
        std::vector<HistoryRow> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back(row(10 + i, 11 + i, i % 3 ? "AUD_ManualEdit" : "AUD_ImportSIMSAM7"));
        // The form is local to the loop body, so it is gone before the next case closes and
        // refills the table.
        auto form = open(rows, c.mode);
        EXPECT_EQ(form->size(), c.size) << c.picture;
        QTableView *v = form->stringGrid();
        EXPECT_EQ(v->horizontalHeader()->height(), 19) << c.picture;
        if (c.rows > 0) {
            EXPECT_EQ(v->rowHeight(0), 19) << c.picture;
            // The columns fill the viewport exactly, so the scroll bar's room comes from the wider
            // window and not from the last column.
            EXPECT_EQ(v->viewport()->width(), form->grid().gridWidth()) << c.picture;
        }
        EXPECT_EQ(v->verticalScrollBar()->isVisible(), c.rows > 10) << c.picture;
        test::savePicture(form.get(), c.picture);
    }
}

TEST_F(HistoryWindow, AutomaticTargetIsRedInItsToCellAndTheNewerRowsFrom) {
    // Newest first: the automatic target set 24, so the To cell of row 1 is red, and so is the
    // From cell of row 0, where the same 24 was replaced.
    auto form = open({row(24, 25, "AUD_ManualEdit"), row(0, 24, "AUD_AutoTargets"), row(0, 0, "AUD_ManualEdit")},
                     AuditHistoryMode::Detail);
    // A selected cell is painted in other colours, and a selected red cell gets a red background,
    // so the selection is cleared to let hasRed() judge the text alone.
    form->stringGrid()->clearSelection();
    const QImage image = test::savePicture(form.get(), "history-auto-target");
    const struct {
        int row, column;
        bool red;
    } cells[] = {{0, 0, true}, {0, 1, false}, {1, 0, false}, {1, 1, true}, {2, 0, false}, {2, 1, false}, {1, 3, false}};
    for (const auto &c : cells)
        EXPECT_EQ(hasRed(image, cellOnForm(*form, c.row, c.column)), c.red) << c.row << "," << c.column;

    form->stringGrid()->selectRow(1);
    const QImage selected = test::savePicture(form.get(), "history-auto-target-selected");
    const QRect to = cellOnForm(*form, 1, 1);
    // The pixel is just inside the bottom right corner, away from the text, so it shows the
    // background.
    EXPECT_EQ(selected.pixelColor(to.right() - 1, to.bottom() - 1), QColor(255, 0, 0));  // a red cell stays red
}

// The model counts data rows from 0, so row 1 is the conversion. Its From, code 3, is named by the
// old scheme and its To, code 7, by the current one; the older row 2 is named by the old scheme
// too.
TEST_F(HistoryWindow, ScoreConversionShowsItsFromThroughThePreviousScheme) {
    auto form = open({row(7, 9, "AUD_ManualEdit"), row(3, 7, "AUD_ScoreConversion"), row(2, 3, "AUD_ManualEdit")},
                     AuditHistoryMode::Summary, "Results");
    QAbstractItemModel *m = form->stringGrid()->model();
    EXPECT_EQ(m->data(m->index(1, 0)).toString().toStdString(), core::LevelNameOfCode(oldLevels, 3));
    EXPECT_EQ(m->data(m->index(1, 1)).toString().toStdString(), core::LevelNameOfCode(levels, 7));
    EXPECT_EQ(m->data(m->index(2, 1)).toString().toStdString(), core::LevelNameOfCode(oldLevels, 3));
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), "Type of change");
    test::savePicture(form.get(), "history-score-conversion");
}

TEST_F(HistoryWindow, HintShowsALongCellUntilTheTimerFires) {
    auto form = open({row(5, 6, "AUD_ImportSIMSAM7"), row(4, 5, "AUD_ManualEdit")}, AuditHistoryMode::Detail);
    QWidget *viewport = form->stringGrid()->viewport();
    // Sends the move straight to the viewport, where a table view gets its mouse events.
    // sendEvent() returns after the event is handled, so the hint can be checked on the next line.
    auto moveTo = [&](int row, int column) {
        const QRect r = form->stringGrid()->visualRect(form->stringGrid()->model()->index(row, column));
        QMouseEvent move(QEvent::MouseMove, r.center(), viewport->mapToGlobal(r.center()), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    moveTo(0, 3);  // "Import from SIMS .net Assessment Manager 7 file" is wider than 130
    ASSERT_TRUE(form->hintWindow()->isVisible());
    EXPECT_EQ(form->hintWindow()->text(), "Import from SIMS .net Assessment Manager 7 file");
    EXPECT_LE(form->hintWindow()->width(), 200);
    EXPECT_TRUE(timerRunning);
    test::savePicture(form->hintWindow(), "history-cell-hint");
    // Stands in for the end of the delay, so the test neither waits nor depends on the clock.
    form->cellHint().timerFired();
    EXPECT_FALSE(form->hintWindow()->isVisible());
    moveTo(1, 3);  // "Manual edit" fits
    EXPECT_FALSE(form->hintWindow()->isVisible());
}

TEST_F(HistoryWindow, DoubleClickCloses) {
    auto form = open({row(5, 6, "AUD_ManualEdit")});
    EXPECT_EQ(form->property("helpContext").toInt(), 5450);
    EXPECT_EQ(form->stringGrid()->toolTip(), "Double-click to close audit history window");
    EXPECT_EQ(form->windowTitle(), "History for READ_T1 target for Summer 2011");
    // The click goes to the viewport because the cells are drawn there; a click sent to the table
    // view itself would not take the same path.
    QTest::mouseDClick(form->stringGrid()->viewport(), Qt::LeftButton);
    // Closing only hides the window here: the unique_ptr still owns it, so result() can be read
    // afterwards.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// Centring applies to screens up to 1024 wide, so the test skips itself on a wider one. The
// frame's size is used, not the client area's, because pos() is the corner of the frame.
TEST_F(HistoryWindow, CentredOnASmallScreen) {
    auto form = open({row(5, 6, "AUD_ManualEdit")});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (screen.width() > 1024) GTEST_SKIP() << "the offscreen screen is " << screen.width() << " wide";
    EXPECT_EQ(form->pos(), QPoint(screen.left() + (screen.width() - form->frameGeometry().width()) / 2,
                                  screen.top() + (screen.height() - form->frameGeometry().height()) / 2));
}

}  // namespace
}  // namespace tarlo::audithistory
