// The printed progress pages as the page model holds them: the hand-worked pupil's texts and
// colours, and where the columns stand for each target setting.

#include <gtest/gtest.h>

#include <map>

#include "progress/TfmCurrentPupilTargetRep.h"
#include "progress/TfmPupilRep.h"
#include "reports/document/ReportLayout.h"
#include "tests/progress/ProgressFixture.h"

namespace tarlo::progress::test {
namespace {

using reports::Page;
using reports::TextRun;

struct Laid {
    std::vector<Page> pages;
    // The first text run of a control on the first page.
    const TextRun *run(const std::string &control) const {
        for (const TextRun &t : pages.at(0).texts)
            if (reports::foldName(t.control) == reports::foldName(control)) return &t;
        return nullptr;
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
        PupilProgressReportRequest q;
        q.currentTargetsOn = ct;
        q.yearAheadTargetsOn = ya;
        q.fullSystemTitle = "Tarlo 2011";
        q.clock = [] { return reports::FooterTime{2011, 3, 1, 9, 0, 0}; };
        q.tableRows = progressRows(*levelsAndSubjects());
        std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(pupils), {"x"});
        q.data = reports::RowsDataSource::fromText({"ROW"}, rows);
        q.pageOfRow = [this, s, view] {
            PupilPage p;
            p.table = buildProgressTable(s, pupil(), view);
            p.className = "5A";
            return p;
        };
        Form form(std::move(q));
        Laid out;
        reports::ReportLayout layout(form.report(), reports::RenderTarget::Preview);
        EXPECT_TRUE(layout.start());
        Page p;
        while (layout.next(p)) out.pages.push_back(p);
        return out;
    }
    static const core::SubjectTable *levelsAndSubjects() { return subjects_; }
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
    EXPECT_EQ(l.text("lblPRepNameClass"), "TARLO current-year progress report for Ann Example in class 5A");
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

}  // namespace
}  // namespace tarlo::progress::test
