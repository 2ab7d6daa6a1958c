// The memo report: the three-column "SetTargets" log with its forced break after 52 rows and
// repeated second columns left blank, the plain list with bold and red lines, and the empty memo.

#include <gtest/gtest.h>

#include "core/ui/UserInterface.h"
#include "reports/common/SaveReport.h"
#include "reports/defs/TfmMemoReport.h"
#include "reports/document/ReportLayout.h"
#include "tests/reports/ReportFixtures.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::reports {
namespace {

std::vector<Page> layAll(Report &r) {
    ReportPages pages(r, RenderTarget::Preview);
    std::vector<Page> out;
    Page p;
    while (pages.next(p)) out.push_back(std::move(p));
    return out;
}

MemoReportRequest request(std::string mode, std::vector<std::string> lines) {
    MemoReportRequest q;
    q.title = "Log report for generation of expected outcome levels";
    q.intro = "Intro text";
    q.mode = std::move(mode);
    q.lines = std::move(lines);
    q.fullSystemTitle = "Tarlo 2016";
    q.footer.userForename = "Ann";
    q.footer.userSurname = "Test";
    q.clock = [] { return FooterTime{2016, 3, 5, 14, 3, 7}; };
    return q;
}

std::vector<const TextRun *> column(const Page &p, const char *control) {
    std::vector<const TextRun *> out;
    for (const TextRun *t : p.textsInReadingOrder())
        if (t->control == control) out.push_back(t);
    return out;
}

TEST(MemoReport, SplitsDelimitedLinesAsTheLogIsWritten) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {R"("Reading"|"P4"|"No result")", {"Reading", "P4", "No result"}},
        {R"("x|y"|"b")", {"x|y", "b"}},
        {R"(a|b|c|d)", {"a", "b", "c", "d"}},
        {R"(a b|c)", {"a", "b", "c"}},  // an unquoted field also ends at a blank
        {R"("say ""hi"""|z)", {"say \"hi\"", "z"}},
        {R"(""|"two")", {"", "two"}},
        {R"(a|)", {"a", ""}},
        {"", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(splitDelimited(c.line), c.fields) << c.line;
}

TEST(MemoReport, SetTargetsBreaksAfter52RowsAndBlanksRepeatedSecondColumn) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back("\"a" + std::to_string(i) + "\"|\"b\"|\"c\"");
    TfmMemoReport memo(request("SetTargets", lines));
    std::vector<Page> pages = layAll(memo.report());
    ASSERT_EQ(pages.size(), 2u);
    const auto first = column(pages[0], "QRLabel1");
    const auto second = column(pages[1], "QRLabel1");
    ASSERT_EQ(first.size(), 52u);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front()->text, "a53");
    EXPECT_EQ(second.size(), 8u);
    // "b" prints on its first row only.
    const auto bs = column(pages[0], "QRLabel2");
    ASSERT_EQ(bs.size(), 1u);
    EXPECT_DOUBLE_EQ(bs[0]->rect.top(), first[0]->rect.top());
    EXPECT_TRUE(column(pages[1], "QRLabel2").empty());
    EXPECT_EQ(column(pages[0], "QRLabel3").size(), 52u);
    // Mode "SetTargets" writes its own introduction; the continuation header on page 2 only.
    EXPECT_NE(pages[0].plainText().find("This report details the outcome"), std::string::npos);
    EXPECT_FALSE(pages[0].hasText("Intro text"));
    EXPECT_TRUE(pages[1].hasText("Log report for generation of expected outcome levels"));
    EXPECT_TRUE(pages[1].hasText("Page 2"));
    EXPECT_TRUE(pages[1].hasText("Printed on 05 March 2016 at 14:03:07 by Ann Test"));
}

TEST(MemoReport, SecondColumnPrintsAgainWhenItChangesAndEmptyFirstColumnNeverBreaks) {
    std::vector<std::string> lines = {R"("Reading"|"P4"|"x")", R"(""|"P4"|"y")", R"(""|"P5"|"z")"};
    for (int i = 0; i < 60; ++i) lines.push_back(R"(""|""|"more")");
    TfmMemoReport memo(request("SetTargets", lines));
    std::vector<Page> pages = layAll(memo.report());
    const auto col2 = column(pages[0], "QRLabel2");
    ASSERT_EQ(col2.size(), 2u);
    EXPECT_EQ(col2[0]->text, "P4");
    EXPECT_EQ(col2[1]->text, "P5");
    // 63 rows without a first column after the first: no forced break, the page fills up.
    EXPECT_GE(column(pages[0], "QRLabel3").size(), 53u);
}

TEST(MemoReport, PlainLinesBoldAndRed) {
    TfmMemoReport memo(request("", {"Academic year 2015/16", "Exactly the same import file has already been imported",
                                    "Summary Reason: later file", "summary reason lower case"}));
    std::vector<Page> pages = layAll(memo.report());
    ASSERT_EQ(pages.size(), 1u);
    const auto rows = column(pages[0], "QRLabel1");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0]->font.bold);
    EXPECT_FALSE(rows[1]->font.bold);
    EXPECT_EQ(rows[2]->color, QColor(Qt::red));
    EXPECT_EQ(rows[3]->color, QColor(Qt::black));
    EXPECT_TRUE(pages[0].hasText("Intro text"));
    EXPECT_TRUE(column(pages[0], "QRLabel2").empty());
}

TEST(MemoReport, EmptyMemoMakesNoPagesAndNoFile) {
    TfmMemoReport memo(request("SetTargets", {}));
    EXPECT_FALSE(memo.hasLines());
    EXPECT_TRUE(layAll(memo.report()).empty());
    tarlo::test::ScriptedUserInterface ui;
    const std::string dir = test::outputFolder("memo-empty");
    Exporters exporters = allExporters();
    SaveResult r = saveReport(ui, exporters, {memo.report().title, {}, dir, 1},
                              [&] { return std::make_unique<ReportPages>(memo.report(), RenderTarget::File); });
    EXPECT_EQ(r.outcome, SaveOutcome::Cancelled);
    EXPECT_TRUE(ui.asked().empty());  // no save dialog at all
}

}  // namespace
}  // namespace tarlo::reports
