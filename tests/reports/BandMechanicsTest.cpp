// Band mechanics on small fixtures: collapsed bands, child bands of a hidden parent, a
// keep-together block, a memo longer than a page, a report rendered twice, empty reports.

#include <gtest/gtest.h>

#include "reports/document/ReportLayout.h"

namespace tarlo::reports {
namespace {

// Lays out one whole run by pulling pages until next() returns false. The same Page object goes
// into each call and has been moved from in between, so next() must fill it completely. A new
// ReportPages is built per call, which lets a test lay out one report several times.
std::vector<Page> layAll(Report &r, RenderTarget target = RenderTarget::Preview) {
    ReportPages pages(r, target);
    std::vector<Page> out;
    Page p;
    while (pages.next(p)) out.push_back(std::move(p));
    return out;
}

// Compares the whole text of a run, so a text that wrapped into several runs is not found by its
// full wording. The result points into p.texts and is valid only while that page lives; null means
// no run matched.
const TextRun *find(const Page &p, const std::string &text) {
    for (const TextRun &t : p.texts)
        if (t.text == text) return &t;
    return nullptr;
}

// Builds the shared fixture: records "Row 1" to "Row n", one per detail band. The band is 20 units
// high and its control 16, so consecutive rows lie 20 apart. With rows = 0 the source has its
// field but no records.
std::unique_ptr<Report> rowsReport(int rows) {
    auto r = std::make_unique<Report>();
    r->title = "Rows";
    std::vector<std::vector<std::string>> data;
    for (int i = 1; i <= rows; ++i) data.push_back({"Row " + std::to_string(i)});
    r->setRowSource(RecordRows::fromText({"NAME"}, data));
    r->detail("DetailBand1", 20).addData("dbName", {0, 0, 300, 16}, "NAME");
    return r;
}

TEST(BandMechanics, CollapsedBandTakesNoSpace) {
    auto r = rowsReport(2);
    Band &gap = r->detail().addChild("SpacerBand", 0);
    // The control is 16 units high inside a band of height 0, so it would show up in the row
    // distance if the band grew to hold it.
    gap.addText("lblHidden", {0, 0, 100, 16}, "never seen");
    std::vector<Page> pages = layAll(*r);
    ASSERT_EQ(pages.size(), 1u);
    const TextRun *a = find(pages[0], "Row 1"), *b = find(pages[0], "Row 2");
    ASSERT_TRUE(a && b);
    // 20 is the height of the detail band alone; the spacer between the two rows added nothing.
    EXPECT_DOUBLE_EQ(b->rect.top() - a->rect.top(), 20);
    EXPECT_FALSE(pages[0].hasText("never seen"));
}

TEST(BandMechanics, ChildPrintsWhenParentIsHidden) {
    auto r = rowsReport(3);
    // Hides the detail band for each row, while the child still has to come out once per record:
    // three rows, three children.
    r->detail().beforePrint = [](BandEvent &e) { e.printBand = false; };
    r->detail().addChild("ChildBand1", 18).addText("lblChild", {0, 0, 200, 16}, "child row");
    std::vector<Page> pages = layAll(*r);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(pages[0].hasText("Row 1"));
    int children = 0;
    for (const TextRun &t : pages[0].texts) children += t.text == "child row";
    EXPECT_EQ(children, 3);
}

TEST(BandMechanics, KeepTogetherBlockMovesWholeToNextPage) {
    // Each pupil prints three bands of 100 units; the first asks for the space of all three.
    auto r = rowsReport(12);
    // The height is raised after the band was built with 20, so one block is 100 + 100 + 100 = 300
    // units.
    Band &d = r->detail();
    d.height = 100;
    Band &t1 = d.addChild("TargetBand", 100);
    t1.addText("lblT1", {0, 0, 200, 16}, "targets 1");
    Band &t2 = t1.addChild("Target2Band", 100);
    t2.addText("lblT2", {0, 0, 200, 16}, "targets 2");
    // With 250 units left the block of 300 asks for a new page; with exactly 300 left it stays.
    // The hook holds references to the three bands, so it must not outlive this scope.
    d.beforePrint = [&](BandEvent &e) {
        if (d.height + t1.height + t2.height > e.spaceLeft()) e.newPage();
    };
    std::vector<Page> pages = layAll(*r);
    ASSERT_GT(pages.size(), 1u);
    for (const Page &p : pages) {
        // Every page holds whole blocks: as many second target rows as rows.
        int rows = 0, seconds = 0;
        for (const TextRun &t : p.texts) {
            // rfind with position 0 can match only at the start, which makes this a prefix test:
            // "Row 12" counts, the target texts do not.
            rows += t.text.rfind("Row ", 0) == 0;
            seconds += t.text == "targets 2";
        }
        EXPECT_EQ(rows, seconds) << "page " << p.number;
        // Without this a page holding no block at all would pass the comparison above as 0 == 0.
        EXPECT_GT(rows, 0);
    }
    // Without the hook the block would be split at a page end.
    d.beforePrint = nullptr;
    // One page with unequal counts is enough. It shows that the hook, and not a lucky page height,
    // kept the blocks whole in the first part.
    bool split = false;
    for (const Page &p : layAll(*r)) {
        int rows = 0, seconds = 0;
        for (const TextRun &t : p.texts) {
            rows += t.text.rfind("Row ", 0) == 0;
            seconds += t.text == "targets 2";
        }
        split = split || rows != seconds;
    }
    EXPECT_TRUE(split);
}

TEST(BandMechanics, StretchingMemoContinuesOnNextPage) {
    auto r = std::make_unique<Report>();
    r->title = "Notes";
    // One record with a blank field gives exactly one detail band; the long text is set on the
    // control itself and does not come from the record.
    r->setRowSource(RecordRows::fromText({"NOTE"}, {{""}}));
    r->pageHeader("PageHeaderBand1", 20).addText("lblHdg", {0, 0, 200, 16}, "Notes heading");
    std::string note;
    for (int i = 1; i <= 120; ++i) note += "Line " + std::to_string(i) + "\n";
    note.pop_back();
    Control &memo = r->detail("DetailBand1", 16).addText("dbNote", {0, 0, 400, 16}, note);
    memo.autoStretch = true;
    memo.wordWrap = true;
    r->pageFooter("PageFooterBand1", 20).addPageNumber("lblPage", {0, 0, 100, 16});
    std::vector<Page> pages = layAll(*r);
    ASSERT_GE(pages.size(), 2u);
    // Every line once, in order, across the pages; each page has its header and footer.
    int expected = 1;
    // The expected number runs on across pages, so a line lost or repeated at a page break makes
    // the following comparisons fail.
    for (const Page &p : pages) {
        EXPECT_TRUE(p.hasText("Notes heading"));
        EXPECT_TRUE(p.hasText("Page " + std::to_string(p.number)));
        for (const TextRun *t : p.textsInReadingOrder())
            if (t->control == "dbNote") EXPECT_EQ(t->text, "Line " + std::to_string(expected++));
        // The lowest allowed edge is the page height less the 10 mm bottom margin and the 20 units
        // of the footer; 0.01 absorbs rounding.
        for (const TextRun &t : p.texts)
            if (t.control == "dbNote") EXPECT_LE(t.rect.bottom(), p.height - unitsFromMm(10) - 20 + 0.01);
    }
    // The counter starts at 1 and moves on once per memo run, so 121 means 120 runs were seen and
    // the tail of the memo was not cut off.
    EXPECT_EQ(expected, 121);
}

TEST(BandMechanics, WordWrapBreaksAtBlanksWithinTheControl) {
    auto r = std::make_unique<Report>();
    // The report has no row source, so its title band comes out only with this option on.
    r->page.printIfEmpty = true;
    Control &c = r->titleBand("TitleBand1", 16)
                     .addText("meIntro", {0, 0, 120, 16}, "This report lists the basic pupil data of the school.");
    c.wordWrap = true;
    c.autoStretch = true;
    std::vector<Page> pages = layAll(*r);
    ASSERT_EQ(pages.size(), 1u);
    std::string joined;
    for (const TextRun *t : pages[0].textsInReadingOrder()) {
        EXPECT_LE(t->rect.width(), 120.01);
        // Runs are rejoined with a single blank, so the comparison below holds only if the blank
        // at each break belongs to neither run and no word was split.
        joined += (joined.empty() ? "" : " ") + t->text;
    }
    EXPECT_GT(pages[0].texts.size(), 1u);
    EXPECT_EQ(joined, "This report lists the basic pupil data of the school.");
    // The stretched control has to enlarge its band too, beyond the 16 units it was given.
    EXPECT_GT(pages[0].bands[0].height, 16);
}

TEST(BandMechanics, SecondRenderingRunsHooksAgainAndMatches) {
    auto r = rowsReport(40);
    int counter = 0;
    // Resetting here is what makes the two renderings equal: without it the second run would
    // number its 40 rows from 41 to 80. Returning true lets the report go on.
    r->beforePrint = [&](ReportEvent &) {
        counter = 0;
        return true;
    };
    r->detail().addText("lblCount", {320, 0, 100, 16});
    r->detail().beforePrint = [&](BandEvent &e) { e.report.control("lblCount").text = std::to_string(++counter); };
    std::vector<Page> preview = layAll(*r, RenderTarget::Preview);
    std::vector<Page> print = layAll(*r, RenderTarget::Printer);
    // Equal page counts are asserted first because the loop below indexes both vectors with one
    // counter.
    ASSERT_EQ(preview.size(), print.size());
    for (std::size_t i = 0; i < preview.size(); ++i) EXPECT_EQ(preview[i].plainText(), print[i].plainText());
    EXPECT_TRUE(preview[0].hasText("1"));
}

TEST(BandMechanics, HooksKnowPrinterFromPreview) {
    auto r = rowsReport(1);
    r->detail().addText("lblTarget", {320, 0, 100, 16});
    // The same report object is laid out twice below; just the target passed to layAll differs, so
    // the hook must ask at print time.
    r->detail().beforePrint = [](BandEvent &e) {
        e.report.control("lblTarget").text = e.forPrinter() ? "printer" : "screen";
    };
    EXPECT_TRUE(layAll(*r, RenderTarget::Preview)[0].hasText("screen"));
    EXPECT_TRUE(layAll(*r, RenderTarget::Printer)[0].hasText("printer"));
}

// Three cases on one report without rows: the title alone is no reason to print, printIfEmpty
// makes it one, and a beforePrint that returns false cancels the run even with printIfEmpty on.
TEST(BandMechanics, EmptyReportPrintsOnlyWhenAsked) {
    auto r = rowsReport(0);
    r->titleBand("TitleBand1", 20).addText("lblTitle", {0, 0, 200, 16}, "Title");
    EXPECT_TRUE(layAll(*r).empty());
    r->page.printIfEmpty = true;
    std::vector<Page> pages = layAll(*r);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].hasText("Title"));
    r->beforePrint = [](ReportEvent &) { return false; };
    EXPECT_TRUE(layAll(*r).empty());
}

TEST(BandMechanics, ForcedBreakNeverMakesAnEmptyPage) {
    // A break asked on the first row and on the last row: no page holds only headers.
    auto r = rowsReport(5);
    r->pageHeader("PageHeaderBand1", 20).addText("lblHdg", {0, 0, 200, 16}, "Heading");
    // Asks for a break before each of the five rows. The one before row 1 comes when the page
    // holds at most its header, and must not leave that page behind.
    r->detail().beforePrint = [](BandEvent &e) { e.newPage(); };
    // A band of height 0 after the last row must not open a sixth page.
    r->summary("SummaryBand1", 0);
    std::vector<Page> pages = layAll(*r);
    ASSERT_EQ(pages.size(), 5u);
    for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(pages[i].hasText("Row " + std::to_string(i + 1)));
}

TEST(BandMechanics, PageHeaderAndFooterOptions) {
    // 120 rows of 20 units make 2400 units of detail, enough for three pages, so there is a first,
    // a middle and a last page to check.
    auto r = rowsReport(120);
    r->pageHeader("PageHeaderBand1", 20).addText("lblHdg", {0, 0, 200, 16}, "Continued");
    r->pageFooter("PageFooterBand1", 20).addPageNumber("lblPage", {0, 0, 200, 16}, PageNumberKind::PageOfTotal);
    r->page.pageHeaderOnFirstPage = false;
    r->page.pageFooterOnLastPage = false;
    std::vector<Page> pages = layAll(*r);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_FALSE(pages[0].hasText("Continued"));
    EXPECT_TRUE(pages[1].hasText("Continued"));
    // The pages are moved out as they are delivered, so the total of 3 must already be known when
    // page 1 is handed over.
    EXPECT_TRUE(pages[0].hasText("Page 1 of 3"));
    EXPECT_TRUE(pages[1].hasText("Page 2 of 3"));
    EXPECT_FALSE(pages[2].hasText("Page 3 of 3"));
}

TEST(BandMechanics, ControlsAndBandsFoundByNameWithoutRegardToCase) {
    auto r = rowsReport(1);
    r->detail().addText("lblReading2", {0, 0, 10, 10});
    // Compares addresses: both lookups must give the same control object, whatever the case of the
    // name. For a missing name findControl returns null, while control throws.
    EXPECT_EQ(&r->control("LBLREADING2"), r->findControl("lblreading2"));
    EXPECT_EQ(&r->band("detailband1"), r->detailIf());
    EXPECT_EQ(r->findControl("lblMissing"), nullptr);
    EXPECT_THROW(r->control("lblMissing"), std::out_of_range);
}

TEST(BandMechanics, FramesRotatedTextShapesAndImages) {
    auto r = std::make_unique<Report>();
    r->page.printIfEmpty = true;
    Band &b = r->titleBand("TitleBand1", 120);
    Control &line = b.addText("lblLearnDiffP", {0, 0, 60, 14});
    line.frame.bottom = true;
    Control &rot = b.addText("lblReadingHdg", {100, 0, 16, 80}, "Reading");
    rot.rotated = true;
    b.addShape("shpThreshold", {200, 0, 100, 50}).fillColor = QColor(255, 255, 0);
    QImage tick(10, 10, QImage::Format_RGB32);
    tick.fill(Qt::green);
    b.addImage("imgTick", {320, 0, 40, 20}, tick);
    // Copies the page, since the vector returned by layAll is gone at the end of this statement;
    // at() throws if there is no page.
    Page p = layAll(*r).at(0);
    ASSERT_EQ(p.lines.size(), 1u);
    // The title band begins at the margins, so a control at 0, 0 starts 10 mm from the left and
    // top edges, and its bottom frame lies 14 units lower.
    const double left = unitsFromMm(10), top = unitsFromMm(10);
    EXPECT_DOUBLE_EQ(p.lines[0].line.y1(), top + 14);
    EXPECT_DOUBLE_EQ(p.lines[0].line.x1(), left);
    ASSERT_TRUE(find(p, "Reading"));
    EXPECT_TRUE(find(p, "Reading")->rotated);
    ASSERT_EQ(p.boxes.size(), 1u);
    EXPECT_EQ(p.boxes[0].fill, QColor(255, 255, 0));
    ASSERT_EQ(p.images.size(), 1u);
    // The 10 by 10 picture goes into a space of 40 by 20; the height limits it, so it is drawn 20
    // wide.
    EXPECT_DOUBLE_EQ(p.images[0].rect.width(), 20);  // kept square
}

}  // namespace
}  // namespace tarlo::reports
