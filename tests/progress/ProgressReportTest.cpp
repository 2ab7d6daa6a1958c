// The printed progress pages as the page model holds them: the hand-worked pupil's texts and
// colours, and where the columns stand for each target setting.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "TarloTestPaths.h"
#include "progress/ProgressReportTable.h"
#include "progress/TfmCurrentPupilTargetRep.h"
#include "progress/TfmPupilRep.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PictureExporter.h"
#include "tests/reports/PageTextFaults.h"
#include "tests/progress/ProgressFixture.h"

namespace tarlo::progress::test {
namespace {

using reports::Page;
using reports::TextRun;

struct Laid {
    std::vector<Page> pages;
    table::ReportTable table;  // the report's table after the layout
    ProgressView view = ProgressView::Results;
    std::vector<ProgressRow> rows;  // the table's rows, for their captions
    std::vector<int> shown;         // the columns printed, left to right
    // The first text run of a control on the first page; a progress cell's label name
    // ("lblPRepREADINGMinus2") finds the cell printed in its row and column.
    const TextRun *run(const std::string &control) const {
        for (const ProgressRow &r : rows)
            for (int c = 1; c <= columnCount(view); ++c)
                if (reports::foldName(cellLabelName(view, r, c)) == reports::foldName(control)) return cell(r, c);
        for (const TextRun &t : pages.at(0).texts)
            if (reports::foldName(t.control) == reports::foldName(control)) return &t;
        return nullptr;
    }
    // The printed cell of a row in a column of the view: the table report's cell of that column
    // in the band whose first cell is the row's caption.
    const TextRun *cell(const ProgressRow &row, int column) const {
        const auto at = std::find(shown.begin(), shown.end(), column);
        if (at == shown.end()) return nullptr;
        const std::string name = "lblCell" + std::to_string(at - shown.begin() + 2);
        const std::vector<TextRun> &texts = pages.at(0).texts;
        for (const TextRun &caption : texts) {
            if (caption.control != "lblCell1" || caption.text != row.caption) continue;
            for (const TextRun &t : texts)
                if (t.band == caption.band && t.control == name) return &t;
            return nullptr;
        }
        return nullptr;
    }
    // The heading control of a column of the view.
    std::string heading(int column) const {
        const auto at = std::find(shown.begin(), shown.end(), column);
        return "lblHeading" + std::to_string(at - shown.begin() + 2);
    }
    std::string text(const std::string &control) const {
        const TextRun *t = run(control);
        return t ? t->text : std::string();
    }
};

class ProgressReportTest : public ProgressFixture {
protected:
    template <class Form>
    Laid lay(ProgressView view, bool ct, bool ya, int pupils = 1) {
        ProgressSources s = sources();
        s.currentTargetsOn = ct;
        s.yearAheadTargetsOn = ya;
        s.ncYears = ncYears;
        s.ignoredNote = s.specifiedNote = note;
        PupilProgressReportRequest q;
        q.currentTargetsOn = ct;
        q.yearAheadTargetsOn = ya;
        q.fullSystemTitle = "Tarlo 2011";
        q.clock = [] { return reports::FooterTime{2011, 3, 1, 9, 0, 0}; };
        q.tableRows = progressRows(*levelsAndSubjects());
        std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(pupils), {"x"});
        q.data = reports::RecordRows::fromText({"ROW"}, rows);
        q.pageOfRow = [this, s, view] {
            PupilPage p = details;
            p.table = buildProgressTable(s, pupil(), view);
            return p;
        };
        Laid out;
        out.view = view;
        out.rows = q.tableRows;
        for (int c = 1; c <= columnCount(view); ++c)
            if (columnShown(view, c, ct, view == ProgressView::CurrentYear || ya)) out.shown.push_back(c);
        Form form(std::move(q));
        reports::ReportLayout layout(form.report(), reports::RenderTarget::Preview);
        EXPECT_TRUE(layout.start());
        Page p;
        while (layout.next(p)) out.pages.push_back(p);
        if (form.report().table) out.table = *form.report().table;
        return out;
    }
    static const core::SubjectTable *levelsAndSubjects() { return subjects_; }

    std::vector<std::string> ncYears;
    std::string note;
    PupilPage details = [] {
        PupilPage p;
        p.fullName = "Example, Ann";
        p.className = "5A";
        return p;
    }();
};

TEST_F(ProgressReportTest, EndOfYearPageShowsTheHandWorkedCells) {
    const Laid l = lay<TfmPupilRep>(ProgressView::Results, true, true);
    ASSERT_EQ(l.pages.size(), 1u);
    const char *reading[] = {"lblPRepREADINGMinus2", "lblPRepREADINGDiffMinus2", "lblPRepCaREADING2",
                             "lblPRepREADINGMinus1", "lblPRepREADINGDiffMinus1", "lblPRepCaREADING1",
                             "lblPRepREADING",       "lblPRepREADINGDiff",       "lblPRepCaREADING",
                             "lblPRepREADINGPlus1"};
    const char *texts[] = {"P4", "+1.00", "+1.00", "P5", "+1.00", "+1.00", "P6", "+1.00", "+1.50", "P7"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(reading[i]);
        EXPECT_EQ(l.text(reading[i]), texts[i]);
    }
    EXPECT_EQ(l.run("lblPRepREADING")->color, QColor(Qt::red));
    EXPECT_EQ(l.text("lblPRepWRITINGDiffMinus1"), "0.00");
    EXPECT_EQ(l.run("lblPRepWRITING")->color, QColor(Qt::black));
    EXPECT_EQ(l.text("lblPRepLLAvgMinus2"), "P5");
    EXPECT_EQ(l.text("lblPRepLLAvgDiffMinus2"), "+1.00");
    EXPECT_EQ(l.text("lblPRepLLAvgMinus1"), "P6");
    EXPECT_EQ(l.run("lblPRepCaLLAvg2"), nullptr);  // empty: nothing printed
    EXPECT_EQ(l.text("lblPRepNameClass"), "TARLO 'end of year' progress report for Ann Example in class 5A");
    EXPECT_TRUE(l.pages[0].hasText("Note: Target values shown in red are unverified targets based on "
                                   "TARLO-generated expected outcome levels"));
}

TEST_F(ProgressReportTest, CurrentYearPageShowsProgressToDateAndToTarget) {
    const Laid l = lay<TfmCurrentPupilTargetRep>(ProgressView::CurrentYear, true, true);
    EXPECT_EQ(l.text("lblPrgRepREADINGPrgToDate"), "+1.00");
    EXPECT_EQ(l.text("lblPrgRepREADINGProgressToTarget"), "0.00");
    // This page names the pupil by FULLNAME.
    EXPECT_EQ(l.text("lblPRepNameClass"), "TARLO current-year progress report for Example, Ann in class 5A");
}

// The pupil's details print as stored, each in its own box: class, NC year, SEN status, the
// three categories of need and the provision.
TEST_F(ProgressReportTest, PupilDetailsPrintAsStored) {
    details.ncYear = "Y5";
    details.senStatus = "Statement of SEN";
    details.learnDiff = "SLD";
    details.otherNeed1 = "ASD";
    details.otherNeed2 = "HI";
    details.provision = "Special school";
    for (ProgressView view : {ProgressView::Results, ProgressView::CurrentYear}) {
        const Laid l = view == ProgressView::Results ? lay<TfmPupilRep>(view, true, true)
                                                     : lay<TfmCurrentPupilTargetRep>(view, true, true);
        // The block's columns: class over the learning difficulty, the first other need, the NC
        // year over the second, and the SEN status over the provision.
        const std::pair<const char *, const char *> shown[] = {
            {"lblFieldCaption1_1", "Class"},  {"lblFieldValue1_1", "5A"},
            {"lblFieldCaption3_1", "NC Year"}, {"lblFieldValue3_1", "Y5"},
            {"lblFieldValue4_1", "Statement of SEN"}, {"lblFieldValue1_2", "SLD"},
            {"lblFieldValue2_2", "ASD"},       {"lblFieldValue3_2", "HI"},
            {"lblFieldValue4_2", "Special school"}};
        for (const auto &[control, text] : shown) EXPECT_EQ(l.text(control), text) << control;
        // Each under the one above it, in a row of its own.
        EXPECT_LT(l.run("lblFieldValue1_1")->rect.bottom(), l.run("lblFieldValue1_2")->rect.top() + 0.5);
        EXPECT_LT(l.run("lblFieldValue1_2")->rect.left(), l.run("lblFieldValue2_2")->rect.left());
    }
}

// Every heading reads whole on the printed page: no text is cut short, wider than its box or
// over another, whatever the target settings, with every cell and heading filled. The pages go
// to test-output/progress to look at.
TEST_F(ProgressReportTest, NoTextIsCutOrOverlapsAnother) {
    ncYears = {"N1", "N2", "R", "Y1", "Y2", "Y3", "Y4", "Y5", "Y6", "Y7", "Y8", "Y9", "Y10", "Y11", "Y12", "Y13", "Y14"};
    details.ncYear = "Y5";
    details.senStatus = "Education, Health and Care plan";
    details.learnDiff = "PMLD";
    details.otherNeed1 = "SLCN";
    details.otherNeed2 = "SEMH";
    details.provision = "Special school";
    details.className = "Class 10B East";
    note = "Expected progress values for each subject are based on percentile data for the years 2015-2019 for the "
           "specified category of need, and take account of the pupil's NC Year and prior attainment level for that "
           "year.  'OOR' indicates prior attainment out of range for category of need.";
    for (const core::AspectRow &a : subjects_->aspects) {
        codes2[a.resultField] = kP4;
        codes1[a.resultField] = kP5;
        codes0[a.resultField] = kP6;
        codes0[a.targetPrefix + "_T1"] = kP6;
        codes0[a.targetPrefix + "_T2"] = kP7;
    }
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/progress";
    std::filesystem::create_directories(dir);
    struct Case {
        ProgressView view;
        bool ct, ya;
    } cases[] = {{ProgressView::Results, true, true},      {ProgressView::Results, true, false},
                 {ProgressView::Results, false, true},     {ProgressView::Results, false, false},
                 {ProgressView::CurrentYear, true, true},  {ProgressView::CurrentYear, false, true}};
    for (const Case &c : cases) {
        const std::string name = std::string(c.view == ProgressView::Results ? "end-of-year" : "current-year") +
                                 (c.ct ? "-ct" : "") + (c.ya ? "-ya" : "");
        SCOPED_TRACE(name);
        const Laid l = c.view == ProgressView::Results ? lay<TfmPupilRep>(c.view, c.ct, c.ya)
                                                       : lay<TfmCurrentPupilTargetRep>(c.view, c.ct, c.ya);
        ASSERT_EQ(l.pages.size(), 1u);
        EXPECT_EQ(reports::test::textFaults(l.pages[0]), std::vector<std::string>{});
        // The current target's caption keeps its year.
        if (c.ct) {
            std::string caption;
            for (const TextRun &t : l.pages[0].texts)
                if (t.control == l.heading(c.view == ProgressView::Results ? 7 : 5))
                    caption += (caption.empty() ? "" : " ") + t.text;
            EXPECT_EQ(caption, "Current target for Summer 2011");
        }
        reports::renderPageImage(l.pages[0], 1.5).save(QString::fromStdString(dir + "/page-" + name + ".png"));
    }
}

TEST_F(ProgressReportTest, ColumnsStandWhereTheTargetSettingsPutThem) {
    struct Case {
        bool ct, ya;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.ct) + std::to_string(c.ya));
        const Laid l = lay<TfmPupilRep>(ProgressView::Results, c.ct, c.ya);
        const double margin = l.run("qrlblPRepTitleBanner")->rect.left();
        const ProgressRow row = *buildProgressTable(sources(), pupil(), ProgressView::Results).row("READING");
        for (int col = 1; col <= 10; ++col) {
            const TextRun *t = l.run(cellLabelName(ProgressView::Results, row, col));
            if (!columnShown(ProgressView::Results, col, c.ct, c.ya)) {
                EXPECT_EQ(t, nullptr) << col;  // a hidden column leaves no item
                continue;
            }
            ASSERT_NE(t, nullptr) << col;
            // Centred texts start inside their 46-unit cell that begins at the column's place.
            const double cellLeft = columnLeft(ProgressView::Results, col, false, c.ct, c.ya) + margin;
            EXPECT_GE(t->rect.left(), cellLeft - 0.5) << col;
            EXPECT_LE(t->rect.right(), cellLeft + 46 + 0.5) << col;
        }
    }
    // The current-year report closes up its columns when current-year targets are off.
    const Laid off = lay<TfmCurrentPupilTargetRep>(ProgressView::CurrentYear, false, true);
    const double margin = off.run("qrlblPRepTitleBanner")->rect.left();
    EXPECT_EQ(off.run("lblPrgRepREADINGTarget"), nullptr);
    const TextRun *first = off.run("lblPrgRepREADINGMinus1");
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->rect.left(), 266 + 66 + margin - 0.5);
    EXPECT_LE(first->rect.right(), 266 + 66 + 60 + margin + 0.5);
}

TEST_F(ProgressReportTest, OnePagePerPupil) {
    const Laid l = lay<TfmPupilRep>(ProgressView::Results, true, true, 3);
    EXPECT_EQ(l.pages.size(), 3u);
}

// The table the typed saves write: a group per pupil page, the figures as numbers.
TEST_F(ProgressReportTest, EveryPrintedPageAddsItsPupilToTheReportsTable) {
    const Laid l = lay<TfmPupilRep>(ProgressView::Results, true, true, 2);
    const table::ReportTable &t = l.table;
    ASSERT_EQ(t.columns.size(), 11u);  // the aspect and the ten columns
    std::vector<const table::TableRow *> headers;
    const table::TableRow *reading = nullptr;
    for (const table::TableRow &r : t.rows()) {
        if (r.kind == table::RowKind::GroupHeader) headers.push_back(&r);
        // The first aspect row (after the row of NC years): reading.
        if (!reading && r.kind == table::RowKind::Detail && !r.style.italic) reading = &r;
    }
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0]->caption, "TARLO 'end of year' progress report for Ann Example in class 5A");
    EXPECT_TRUE(headers[1]->pageBreakBefore);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->cell(1).display(), "P4");
    EXPECT_EQ(reading->cell(2).type(), table::CellType::Decimal);
    EXPECT_DOUBLE_EQ(reading->cell(2).number(), 1.0);
    EXPECT_EQ(reading->cell(9).display(), "+1.50");  // a change, printed with its sign
    EXPECT_EQ(reading->cell(7).style.colour, table::kRed);  // this year's result, as printed
}

TEST(ProgressReportTable, ProgressTextsAsCells) {
    const struct {
        const char *text;
        table::CellType type;
        double number;
    } cases[] = {{"+1.50", table::CellType::Decimal, 1.5}, {"-0.25", table::CellType::Decimal, -0.25},
                 {"0.00", table::CellType::Decimal, 0},    {"3", table::CellType::Integer, 3},
                 {"P8", table::CellType::Text, 0},         {"OOR", table::CellType::Text, 0},
                 {"2b", table::CellType::Text, 0},         {"+", table::CellType::Text, 0},
                 {"", table::CellType::Empty, 0}};
    for (const auto &c : cases) {
        const table::Cell cell = progressCell(c.text);
        EXPECT_EQ(cell.type(), c.type) << c.text;
        EXPECT_DOUBLE_EQ(cell.number(), c.number) << c.text;
    }
    // A change prints with its sign; "0.00" without one.
    EXPECT_EQ(progressCell("+1.50").display(), "+1.50");
    EXPECT_EQ(progressCell("0.00").display(), "0.00");
}

}  // namespace
}  // namespace tarlo::progress::test
