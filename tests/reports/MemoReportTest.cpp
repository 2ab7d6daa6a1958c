// The memo report: the list with bold and red lines, and the empty memo.

#include <gtest/gtest.h>

#include "core/ui/UserInterface.h"
#include "reports/common/SaveReport.h"
#include "reports/defs/TfmMemoReport.h"
#include "reports/document/ReportLayout.h"
#include "tests/reports/ReportFixtures.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::reports {
namespace {

// Lays a memo report out for the preview and looks at the text runs on its pages. request supplies
// the input with a fixed clock, layAll gathers the pages, and column picks one control's runs, so
// that a line's font and colour can be checked by its index. The empty memo also goes through
// saveReport, with no answer queued because no question may come.
std::vector<Page> layAll(Report &r) {
    ReportPages pages(r, RenderTarget::Preview);
    std::vector<Page> out;
    Page p;
    while (pages.next(p)) out.push_back(std::move(p));
    return out;
}

MemoReportRequest request(std::vector<std::string> lines) {
    MemoReportRequest q;
    q.title = "Report showing data already imported for PIVATS against academic year";
    q.intro = "Intro text";
    q.lines = std::move(lines);
    q.fullSystemTitle = "Tarlo 2016";
    q.footer.userForename = "Ann";
    q.footer.userSurname = "Test";
    q.clock = [] { return FooterTime{2016, 3, 5, 14, 3, 7}; };
    return q;
}

// Returns pointers to the page's runs, not copies, so the page must outlive the result.
std::vector<const TextRun *> column(const Page &p, const char *control) {
    std::vector<const TextRun *> out;
    for (const TextRun *t : p.textsInReadingOrder())
        if (t->control == control) out.push_back(t);
    return out;
}

TEST(MemoReport, PlainLinesBoldAndRed) {
    TfmMemoReport memo(request({"Academic year 2015/16", "Exactly the same import file has already been imported",
                                    "Summary Reason: later file", "summary reason lower case"}));
    std::vector<Page> pages = layAll(memo.report());
    ASSERT_EQ(pages.size(), 1u);
    const auto rows = column(pages[0], "QRLabel1");
    // One run for each line, so an index below is also the line's place in the request.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0]->font.bold);
    EXPECT_FALSE(rows[1]->font.bold);
    // The words are matched with their capitals: "Summary Reason" turns the line red, while the
    // same words in lower case leave the last line black.
    EXPECT_EQ(rows[2]->color, QColor(Qt::red));
    EXPECT_EQ(rows[3]->color, QColor(Qt::black));
    EXPECT_TRUE(pages[0].hasText("Intro text"));
}

TEST(MemoReport, EmptyMemoMakesNoPagesAndNoFile) {
    TfmMemoReport memo(request({}));
    EXPECT_FALSE(memo.hasLines());
    EXPECT_TRUE(layAll(memo.report()).empty());
    tarlo::test::ScriptedUserInterface ui;
    const std::string dir = test::outputFolder("memo-empty");
    Exporters exporters = allExporters();
    // Ends as Cancelled, not Failed: having nothing to print is no error.
    SaveResult r = saveReport(ui, exporters, {memo.report().title, {}, dir, 1},
                              [&] { return std::make_unique<ReportPages>(memo.report(), RenderTarget::File); });
    EXPECT_EQ(r.outcome, SaveOutcome::Cancelled);
    EXPECT_TRUE(ui.asked().empty());  // no save dialog at all
}

}  // namespace
}  // namespace tarlo::reports
