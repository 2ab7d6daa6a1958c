// The transition matrix on SYN: F5's pupils counted by start and end result, rows whose indexes
// fall outside the grids left out (this program is built with AddressSanitizer, so a write
// outside the arrays fails it), both colourings, the grid sizes of each transition, the pupil
// lines behind a cell and their hint.

#include <gtest/gtest.h>

#include <set>

#include "analysis/CompData.h"
#include "analysis/CompResults.h"
#include "analysis/TransitionMatrix.h"
#include "core/dbf/Value.h"
#include "tests/analysis/SynTree.h"

namespace tarlo::analysis::test {
namespace {

using G = TransitionMatrix::Grid;
using namespace matrix_colours;

// F5 from Key Stage 1 to Key Stage 2 on NUMBER, CompData.dbf left as the window leaves it.
struct F5Matrix {
    explicit F5Matrix(std::vector<SynPupil> pupils = SynTree::f5()) : t(std::move(pupils)) {
        t.openForAnalysis();
        CompDataRequest r;
        r.subject = "NUMBER";
        BuildCompData(t.parts(), t.ui, SynTree::points(-4, 0), r);
        BuildCompResults(compResultsParts(t.parts()), SynTree::points(-4, 0).end, {});
        data().setOrder("GRPGCSENAM");
    }
    core::TableComponent &data() { return t.ctx.dmTemporary.taCompData; }
    TransitionMatrix make(TransitionParams p = {}) {
        p.Subject = "NUMBER";
        p.SubjectName = "Number";
        TransitionMatrix m(t.ctx.lookups, p);
        m.LoadData(data());
        m.CalculateGridCellColors(G::P, t.ctx.dmLookup.taPgQuartiles);
        m.CalculateGridCellColors(G::Nc, t.ctx.dmLookup.taPgQuartiles);
        return m;
    }
    // Rewrites the indexes of record `recno`.
    void setIndexes(std::uint32_t recno, int start, int end) {
        data().goTo(recno);
        data().edit();
        data().setField("PG_IDX_1", dbf::Value::number(start));
        data().setField("PG_IDX_2", dbf::Value::number(end));
        data().post();
    }
    SynTree t;
};

std::set<std::pair<int, int>> filledCells(const TransitionMatrix &m, G g) {
    std::set<std::pair<int, int>> out;
    for (int r = 0; r < m.rowCount(g); ++r)
        for (int c = 0; c < m.columnCount(g); ++c)
            if (m.hasPupils(g, c, r)) out.insert({r, c});
    return out;
}

TEST(TransitionMatrix, F5IsCountedCellByCell) {
    F5Matrix f;
    const TransitionMatrix m = f.make();
    EXPECT_EQ(filledCells(m, G::P), (std::set<std::pair<int, int>>{{3, 14}, {4, 12}, {5, 6}, {6, 7}}));
    EXPECT_EQ(filledCells(m, G::Nc), (std::set<std::pair<int, int>>{{2, 4}}));
    for (auto [r, c] : filledCells(m, G::P)) EXPECT_EQ(m.cellText(G::P, c, r), "1");
    // Case, Cy has no start: nowhere. Every other data cell is empty, not "0".
    EXPECT_EQ(m.total(), 5);
    EXPECT_EQ(m.cellText(G::P, 13, 3), "");
    EXPECT_FALSE(m.hasPupils(G::P, 0, 3)) << "a caption is not a pupil cell";
    EXPECT_EQ(m.cellText(G::P, 0, 3), "P03");
    EXPECT_EQ(m.cellText(G::P, 14, 0), "14");
    EXPECT_EQ(m.cellText(G::Nc, 0, 2), "13");
    EXPECT_EQ(m.cellText(G::Nc, 4, 0), "15");
    EXPECT_EQ(m.cellCaption(G::P, 14, 3), "P03 to 14");
}

TEST(TransitionMatrix, IndexesOutsideTheGridsAreNotCounted) {
    // (start, end): no index, a column past its grid, a start between the grids' rows, an NC
    // row past the NC grid's columns, the largest indexes the arrays hold and beyond them.
    const std::pair<int, int> cases[] = {{-1, 14}, {3, -1}, {3, 21}, {3, 25}, {18, 2}, {13, 17},
                                         {22, 25}, {23, 26}, {0, 0},  {3, 1000}, {1000, 3}};
    F5Matrix f;
    for (auto [s, e] : cases) {
        SCOPED_TRACE(std::to_string(s) + ">" + std::to_string(e));
        f.setIndexes(1, s, e);
        const TransitionMatrix m = f.make();
        EXPECT_EQ(m.total(), 4) << "Able, Ann left out";
        EXPECT_FALSE(m.hasPupils(G::P, 14, 3));
    }
    // The last column and row of each grid still count.
    f.setIndexes(1, 11, 20);
    f.setIndexes(2, 17, 16);
    const TransitionMatrix m = f.make();
    EXPECT_EQ(m.total(), 5);
    EXPECT_TRUE(m.hasPupils(G::P, 20, 11));
    EXPECT_TRUE(m.hasPupils(G::Nc, 16, 6));
}

TEST(TransitionMatrix, ColoursOfBothModes) {
    F5Matrix f;
    const TransitionMatrix m = f.make();
    EXPECT_EQ(m.colour(G::P, 14, 3, false), 0xF493A4u) << "(244, 147, 164): 3 or more levels";
    EXPECT_EQ(m.colour(G::Nc, 4, 2, false), 0xC6A2F2u) << "(198, 162, 242): 2 levels";
    EXPECT_EQ(m.colour(G::P, 4, 3, false), kLevel1);
    EXPECT_EQ(m.colour(G::P, 3, 3, false), kWhite);
    EXPECT_EQ(m.colour(G::P, 14, 3, true), 0x8AB5B4u) << "P03 x 14: upper quartile (138, 181, 180)";
    EXPECT_EQ(m.colour(G::P, 12, 4, true), 0xB1C199u) << "P04 x 12: median (177, 193, 153)";
    EXPECT_EQ(m.colour(G::P, 8, 4, true), kLq);
    EXPECT_EQ(m.colour(G::P, 7, 4, true), kWhite);
    for (int row : {5, 6})
        for (int c = 1; c < m.columnCount(G::P); ++c) EXPECT_EQ(m.colour(G::P, c, row, true), kWhite) << row << " " << c;
    // NC start 13: quartiles 14, 15, 17 on the NC end indexes 3, 4, 6.
    EXPECT_EQ(m.colour(G::Nc, 6, 2, true), kUq);
    EXPECT_EQ(m.colour(G::Nc, 4, 2, true), kMed);
    EXPECT_EQ(m.colour(G::Nc, 3, 2, true), kLq);
    // Captions are teal in both.
    for (bool q : {false, true}) {
        EXPECT_EQ(m.colour(G::P, 5, 0, q), kTeal);
        EXPECT_EQ(m.colour(G::Nc, 0, 3, q), kTeal);
    }
}

TEST(TransitionMatrix, GridsOfEachTransition) {
    SynTree t({});
    struct Case {
        const char *start, *end, *subject;
        int rows1, cols1, rows2, cols2;
        std::size_t legendRows;
    } cases[] = {
        {"KS1", "KS2", "NUMBER", 12, 21, 7, 17, 4},
        {"KS2", "KS3", "NUMBER", 12, 24, 6, 20, 4},
        {"KS3", "KS4", "LL", 12, 26, 9, 22, 4},
        {"KS3", "KS4", "SC", 12, 24, 9, 20, 4},
        {"KS2", "KS4", "MA", 12, 26, 6, 22, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + c.end + c.subject);
        TransitionParams p;
        p.StartKeyStage = c.start;
        p.EndKeyStage = c.end;
        p.Subject = c.subject;
        TransitionMatrix m(t.ctx.lookups, p);
        EXPECT_EQ(m.rowCount(G::P), c.rows1);
        EXPECT_EQ(m.columnCount(G::P), c.cols1);
        EXPECT_EQ(m.rowCount(G::Nc), c.rows2);
        EXPECT_EQ(m.columnCount(G::Nc), c.cols2);
        EXPECT_EQ(m.legend(false).size(), c.legendRows);
        EXPECT_EQ(m.legend(false).front().caption, c.legendRows == 5 ? "4 or more levels" : "3 or more levels");
    }
    // A GCSE end of "LL" or "MA" shows the GCSE captions.
    TransitionParams p;
    p.StartKeyStage = "KS3";
    p.EndKeyStage = "KS4";
    p.Subject = "LL";
    t.ctx.lookups.TransitionPGcseResults.assign(25, "x");
    t.ctx.lookups.TransitionPGcseResults[17] = "G";
    TransitionMatrix gcse(t.ctx.lookups, p);
    EXPECT_EQ(gcse.cellText(G::P, 18, 0), "G");
    EXPECT_EQ(TransitionMatrix(t.ctx.lookups, {}).legend(false, true)[2].caption, "1 levels");
}

TEST(TransitionMatrix, TheTableHoldsBothGridsAsTheyPrint) {
    F5Matrix f;
    const TransitionMatrix m = f.make();
    for (bool quartiles : {false, true}) {
        SCOPED_TRACE(quartiles ? "quartiles" : "progress");
        const table::ReportTable t = m.table(quartiles);
        ASSERT_EQ(t.columns.size(), 21u);
        ASSERT_EQ(t.rows().size(), 12u + 7u) << "the P grid's rows, then the NC grid's";
        auto at = [&t](int row, int column) -> const table::Cell & {
            return t.rows().at(std::size_t(row)).cell(std::size_t(column));
        };
        // Counts are integers; captions are bold white text on teal; an empty data cell keeps its colour.
        EXPECT_EQ(at(3, 14).type(), table::CellType::Integer);
        EXPECT_EQ(at(3, 14).number(), 1);
        EXPECT_EQ(at(3, 0).textValue(), "P03");
        EXPECT_TRUE(at(3, 0).style.bold);
        EXPECT_EQ(at(3, 0).style.colour, (table::Rgb{255, 255, 255}));
        EXPECT_EQ(at(0, 14).style.background, (table::Rgb{0, 128, 128}));
        EXPECT_TRUE(at(3, 13).isEmpty());
        EXPECT_EQ(at(3, 14).style.background,
                  quartiles ? (table::Rgb{0x8A, 0xB5, 0xB4}) : (table::Rgb{0xF4, 0x93, 0xA4}));
        EXPECT_TRUE(at(0, 0).isEmpty() && !at(0, 0).style.background) << "the corner is blank";
        // NC levels 1 and 2 span three columns each under the P sub-levels; what follows moves right.
        EXPECT_EQ(at(12, 12).span(), 3);
        EXPECT_EQ(at(12, 15).span(), 3);
        for (int covered : {13, 14, 16, 17}) EXPECT_TRUE(at(12, covered).isEmpty()) << covered;
        EXPECT_EQ(at(12, 4).textValue(), "15");
        EXPECT_EQ(at(14, 4).number(), 1) << "NC 13 to 15";
        EXPECT_EQ(at(12, 19).textValue(), m.cellText(G::Nc, 15, 0)) << "NC column 15 prints four columns further right";
        // Every cell of both grids stands where it prints, with the window's text and colour.
        for (G g : {G::P, G::Nc})
            for (int r = 0; r < m.rowCount(g); ++r)
                for (int c = 0; c < m.columnCount(g); ++c) {
                    const int row = g == G::P ? r : r + m.rowCount(G::P);
                    const int column = g == G::P ? c : TransitionMatrix::ncTableColumn(c);
                    const table::Cell &cell = at(row, column);
                    EXPECT_EQ(cell.display(), m.cellText(g, c, r)) << g << " " << r << " " << c;
                    if (r > 0 || c > 0) {
                        const Rgb24 rgb = m.colour(g, c, r, quartiles);
                        EXPECT_EQ(cell.style.background,
                                  (table::Rgb{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)}));
                    }
                }
    }
}

TEST(TransitionMatrix, PupilLinesAndHint) {
    F5Matrix f;
    const TransitionMatrix m = f.make();
    const std::string hint = m.cellHint(G::P, 14, 3);
    EXPECT_EQ(hint, "Double-click chart mark to drill down to pupil results\r===============================\r"
                    "Able, Ann (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ");
    EXPECT_EQ(m.pupilLines(G::P, 14, 3), (std::vector<std::string>{
                                             "1=Able, Ann (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ"}));
    EXPECT_EQ(m.cellHint(G::P, 13, 3), "") << "an empty cell gives no hint";
    // Dale, Di (P05 to P06, QTLSTATUS "X"): N/A; a difference of one level is singular.
    EXPECT_EQ(m.pupilLines(G::P, 6, 5).at(0), "4=Dale, Di (No needs recorded):     PM: P05 to P06, +1 Lvl, N/A");
}

TEST(TransitionMatrix, QuartileWordsAndTheOfstedFilter) {
    F5Matrix f;
    // QTLSTATUS "Y": no word and no comma; a fall of one level keeps its sign and is singular.
    f.data().goTo(5);
    f.data().edit();
    f.data().setField("QTLSTATUS", dbf::Value::text("Y"));
    f.data().setField("PG_LVL_2", dbf::Value::number(3));
    f.data().post();
    // Ofsted filter in progress mode: PROGSTATUS "Y" rows are not counted.
    f.data().goTo(1);
    f.data().edit();
    f.data().setField("PROGSTATUS", dbf::Value::text("Y"));
    f.data().post();
    {
        const TransitionMatrix m = f.make();
        EXPECT_EQ(m.pupilLines(G::P, 12, 4).at(0), "5=Eyre, Ed (No needs recorded):     PM: P04 to 12, -1 Lvl");
        EXPECT_EQ(m.total(), 5) << "no filter";
    }
    TransitionParams p;
    p.OfstedFilter = true;
    const TransitionMatrix progress = f.make(p);
    EXPECT_EQ(progress.total(), 4);
    EXPECT_FALSE(progress.hasPupils(G::P, 14, 3));
    p.ColourMode = "Quartiles";
    const TransitionMatrix quartiles = f.make(p);
    EXPECT_EQ(quartiles.total(), 4) << "the quartile filter drops Eyre, Ed (QTLSTATUS Y) instead";
    EXPECT_TRUE(quartiles.hasPupils(G::P, 14, 3));
    EXPECT_EQ(quartiles.dataExistsText(), "Prior P Levels for which PM quartiles exist");
    EXPECT_EQ(progress.ofstedFilterText(), "Transitions displayed only where prior attainment is an NC Level");
}

TEST(TransitionMatrix, SplitCellsListByResultBasisAndLaSchools) {
    F5Matrix f;
    TransitionParams p;
    p.SplitByGcse = true;
    p.laModule = true;
    const TransitionMatrix m = f.make(p);
    // End 14 of a P start is no GCSE-capable column: no heading, no indent; the LA's school first.
    EXPECT_EQ(m.pupilLines(G::P, 14, 3).at(0).substr(0, 11), "1=9991234, ");
    f.setIndexes(1, 3, 18);
    const TransitionMatrix split = f.make(p);
    EXPECT_EQ(split.pupilLines(G::P, 18, 3),
              (std::vector<std::string>{
                  "ResultType=Pupils for whom KS4 result based on P Level or NC Level",
                  "1=    9991234, Able, Ann (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ"}));
    // The drill-down's caption.
    p.PopupHeading = "All pupils";
    p.PopupDescription = "Number, Key Stage 1 to Key Stage 2";
    p.OfstedFilter = true;
    EXPECT_EQ(f.make(p).dataWindowCaption(G::P, 18, 3),
              "All pupils, P03 to 18, prior NC Levels only: Number, Key Stage 1 to Key Stage 2");
}

}  // namespace
}  // namespace tarlo::analysis::test
