// The preview: its rules as a model (zoom by orientation and screen width, page status, go-to
// answers, keys, progress panel) and the window itself, offscreen, with screenshots at each zoom.

#include <QAction>
#include <QDir>
#include <QPrinter>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "reports/common/PreviewLogic.h"
#include "reports/common/TableReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/qt/QtReportPreview.h"
#include "tests/reports/ReportFixtures.h"
#include "tests/support/Command.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::reports {

using namespace tarlo::table;
namespace {

// The first tests call the preview's rules as plain functions with tables of inputs and expected
// answers. The window tests then build a QtReportPreview on a fixture report, start it, and call
// finishGeneration where they need the final page count, since pages are still being made after
// start returns. Keys, page requests and menu actions are sent to the window directly, and the
// scripted interface answers its dialogs.
TEST(PreviewLogic, InitialZoomByOrientationAndScreenWidth) {
    struct Case {
        bool landscape;
        int width;
        ZoomMode zoom;
    };
    // The widths lie on both sides of the limits. From 800 to 801 pixels portrait changes from
    // Width to Hundred and landscape the other way round; landscape is back at Hundred by 1100.
    const Case cases[] = {
        {false, 800, ZoomMode::Width},   {true, 800, ZoomMode::Hundred},   {false, 1024, ZoomMode::Hundred},
        {true, 1024, ZoomMode::Width},   {false, 1280, ZoomMode::Hundred}, {true, 1280, ZoomMode::Hundred},
        {true, 1100, ZoomMode::Hundred}, {true, 801, ZoomMode::Width},     {false, 801, ZoomMode::Hundred},
    };
    for (const Case &c : cases) EXPECT_EQ(initialZoom(c.landscape, c.width), c.zoom) << c.landscape << " " << c.width;
}

TEST(PreviewLogic, PageStatusAndGoToPage) {
    EXPECT_EQ(pageStatus(1, 12), "Page 1 of 12");
    EXPECT_EQ(goToPageCaption(12), "Select a page from 1 to 12");
    // Blanks around a number are allowed. Whatever is not a whole number from 1 to 12 gives page
    // 1, as do a cancelled question and a number too large for an int.
    const std::pair<std::optional<std::string>, int> cases[] = {
        {"5", 5},          {" 12 ", 12},          {"abc", 1}, {"13", 1}, {"0", 1}, {"-3", 1}, {"", 1},
        {std::nullopt, 1}, {"99999999999999", 1}, {"3x", 1},
    };
    for (const auto &[answer, page] : cases) EXPECT_EQ(goToPageAnswer(answer, 12), page) << answer.value_or("<cancel>");
}

TEST(PreviewLogic, Keys) {
    using K = PreviewKey;
    using A = PreviewKeyAction;
    // The bool is the Ctrl key: with it, Page Up and Page Down go to the first and last page
    // instead of the next one along.
    const std::tuple<K, bool, A> cases[] = {
        {K::Escape, false, A::Close},      {K::PageUp, false, A::PreviousPage}, {K::PageUp, true, A::FirstPage},
        {K::PageDown, false, A::NextPage}, {K::PageDown, true, A::LastPage},    {K::Home, false, A::FirstPage},
        {K::End, false, A::LastPage},      {K::Left, false, A::ScrollLeft},     {K::Right, false, A::ScrollRight},
        {K::Up, false, A::ScrollUp},       {K::Down, false, A::ScrollDown},     {K::Other, false, A::None},
    };
    for (const auto &[key, ctrl, action] : cases) EXPECT_EQ(previewKeyAction(key, ctrl), action) << int(key);
    EXPECT_EQ(keyScrollStep(400), 20);
    EXPECT_EQ(wheelScrollStep(400), 40);
}

TEST(PreviewLogic, ProgressPanelShowsStepsOfFive) {
    // update returns a text only when the panel has to change: 3 is below the first step, and 9
    // still belongs to 5%. At 100 it returns an empty text, which clears the panel; the "-" tells
    // that from no change at all.
    ProgressPanel panel;
    EXPECT_FALSE(panel.update(3).has_value());
    EXPECT_EQ(panel.text(), "");
    EXPECT_EQ(panel.update(5).value_or("-"), "5%");
    EXPECT_FALSE(panel.update(9).has_value());
    EXPECT_EQ(panel.update(10).value_or("-"), "10%");
    EXPECT_EQ(panel.update(100).value_or("-"), "");
}

// The interface is a member, so it outlives the preview windows, which are local to the tests.
class PreviewWindow : public ::testing::Test {
protected:
    tarlo::test::ScriptedUserInterface ui;
};

TEST_F(PreviewWindow, PagesStatusNavigationAndPrintEnabling) {
    // Twelve classes of 8: twelve pages.
    auto r = test::classListReport(96, 8);
    QtReportPreview preview(*r, ui, {"", 1280});
    ASSERT_TRUE(preview.start());
    EXPECT_EQ(preview.zoom(), ZoomMode::Hundred);
    EXPECT_GE(preview.pageCount(), 1);
    // A report this short may be finished already when start returns, so the disabled state is
    // checked only if it is not.
    if (!preview.generationFinished()) {
        EXPECT_FALSE(preview.printEnabled());
    }
    // Makes the remaining pages at once; from here on the count is final.
    preview.finishGeneration();
    EXPECT_TRUE(preview.printEnabled());
    EXPECT_EQ(preview.pageCount(), 12);
    EXPECT_EQ(preview.statusText(), "Page 1 of 12");
    preview.handleKey(PreviewKey::PageDown, true);
    EXPECT_EQ(preview.statusText(), "Page 12 of 12");
    preview.handleKey(PreviewKey::PageUp, false);
    EXPECT_EQ(preview.currentPage(), 11);
    preview.handleKey(PreviewKey::Home, false);
    EXPECT_EQ(preview.currentPage(), 1);
    preview.handleKey(PreviewKey::PageUp, false);  // before the first page: ignored
    EXPECT_EQ(preview.currentPage(), 1);
    preview.goToPageAsked(std::string("7"));
    EXPECT_EQ(preview.statusText(), "Page 7 of 12");
    // A wrong answer does not leave the preview on page 7 but takes it to page 1.
    preview.goToPageAsked(std::string("abc"));
    EXPECT_EQ(preview.currentPage(), 1);
    preview.goToPageAsked(std::string("13"));
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_TRUE(preview.page(12).hasText("C12"));
}

TEST_F(PreviewWindow, PrintStaysDisabledWhileALongReportIsMade) {
    // One class of 200,000 pupils, far more than start lays out before it returns.
    // finishGeneration is not called, so the checks see the report half made.
    auto r = test::classListReport(200000, 200000);
    QtReportPreview preview(*r, ui, {"", 1024});
    ASSERT_TRUE(preview.start());
    EXPECT_EQ(preview.zoom(), ZoomMode::Width);  // landscape on 1024 pixels
    EXPECT_GE(preview.pageCount(), 1);           // the first page shows at once
    EXPECT_FALSE(preview.generationFinished());
    EXPECT_FALSE(preview.printEnabled());
    // The total shown is the number of pages made so far, not an estimate.
    EXPECT_EQ(preview.statusText(), "Page 1 of " + std::to_string(preview.pageCount()));
}

TEST_F(PreviewWindow, EmptyReportShowsNoWindow) {
    auto r = test::classListReport(0, 8);
    QtReportPreview preview(*r, ui, {"", 1280});
    EXPECT_FALSE(preview.start());
}

TEST_F(PreviewWindow, ScreenshotsAtEachZoom) {
    auto r = test::classListReport(25, 8);
    QtReportPreview preview(*r, ui, {"", 1280});
    // Fit and Width depend on the window's size, so it is fixed before the zoom factors are
    // compared.
    preview.resize(1000, 700);
    ASSERT_TRUE(preview.start());
    preview.finishGeneration();
    const std::string dir = test::outputFolder("preview");
    const std::pair<ZoomMode, const char *> zooms[] = {
        {ZoomMode::Fit, "fit"}, {ZoomMode::Hundred, "100"}, {ZoomMode::Width, "width"}};
    // No real zoom factor is 0, so the first mode passes; each later one must differ from the mode
    // before it.
    double previous = 0;
    for (const auto &[mode, name] : zooms) {
        preview.setZoom(mode);
        const double z = preview.zoomFactorNow();
        EXPECT_NE(z, previous) << name;
        previous = z;
        ASSERT_TRUE(preview.grab().save(QString::fromStdString(dir + "/preview-" + name + ".png")));
    }
    // Fit shows the whole page; width is wider than fit; 100 % is one unit a pixel.
    preview.setZoom(ZoomMode::Hundred);
    EXPECT_DOUBLE_EQ(preview.zoomFactorNow(), 1.0);
}

// Printer setup chooses the printer and its settings (here a PDF file and pages 2 to 3) and
// prints nothing; the following Print prints those pages there, as often as it is pressed.
TEST_F(PreviewWindow, PrinterSetupChoosesThePrinterForTheFollowingPrint) {
    auto r = test::classListReport(32, 8);  // four pages, C1 to C4
    const std::string pdf = test::outputFolder("preview-printer-setup") + "/printed.pdf";
    // A file left by an earlier run would upset both checks on whether it exists.
    std::filesystem::remove(pdf);
    int setUps = 0;
    PreviewOptions options{"", 1280};
    // Takes the place of the printer dialog. It counts its calls, so the end of the test can show
    // that Print did not ask again, and true means the settings were accepted.
    options.setUpPrinter = [&](QPrinter &printer, int pageCount) {
        ++setUps;
        EXPECT_EQ(pageCount, 4);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    };
    QtReportPreview preview(*r, ui, options);
    ASSERT_TRUE(preview.start());
    preview.finishGeneration();
    // Finds an action by its visible text, so renaming a menu entry means changing it here too.
    auto action = [&](const char *text) {
        for (QAction *a : preview.findChildren<QAction *>())
            if (a->text() == QString::fromLatin1(text)) return a;
        ADD_FAILURE() << "no action " << text;
        // Both returns of the lambda must have the same type, so the null pointer is cast.
        return static_cast<QAction *>(nullptr);
    };
    action("Printer setup...")->trigger();
    EXPECT_EQ(setUps, 1);
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "Printer setup printed at once";
    action("Print")->trigger();
    ASSERT_TRUE(std::filesystem::exists(pdf)) << "Print did not use the printer set up";
    EXPECT_TRUE(ui.messages().empty()) << ui.lastMessage().text;
    const std::string text = tarlo::test::pdfText(pdf);
    // pdftotext ends every page with a form feed, the last one too, so two pages give two.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << "the two pages set up";
    EXPECT_NE(text.find("C2"), std::string::npos) << text;
    EXPECT_NE(text.find("C3"), std::string::npos) << text;
    EXPECT_EQ(text.find("C4"), std::string::npos) << text;
    EXPECT_EQ(setUps, 1) << "Print asked nothing again";
}

// The preview's save hands a table report's table to the outputs of cells: the CSV written
// through the save list holds the typed values, not the page texts.
TEST_F(PreviewWindow, SavingATableReportWritesItsCells) {
    auto t = std::make_shared<ReportTable>();
    t->columns = {Column::text("Pupil", 200), Column::decimal("Score", 60, 2), Column::date("Date", 80)};
    // The comma in the name is there to make the CSV quote the cell.
    t->addRow({Cell::text("Ann, Smith"), Cell::decimal(3.5, 2), Cell::date(dbf::Date::fromYmd(2011, 9, 1))});
    TableReport form(t, {.heading = {.systemTitle = "Tarlo 2011", .title = "Scores"}});
    QtReportPreview preview(form.report(), ui, {"", 1280});
    ASSERT_TRUE(preview.start());
    preview.finishGeneration();
    const std::string dir = test::outputFolder("preview-save-table");
    // The name is typed without an extension, so the chosen type supplies ".csv".
    ui.answerFile(ui::FileAnswer{dir + "/scores", 6});  // "CSV Files", after Excel
    QAction *save = nullptr;
    for (QAction *a : preview.findChildren<QAction *>())
        if (a->text() == "Save report...") save = a;
    ASSERT_NE(save, nullptr);
    save->trigger();
    std::ifstream f(dir + "/scores.csv", std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    // The file begins with the UTF-8 byte order mark and ends its lines with CR LF. The score
    // keeps its two decimals, and the date is written year first. In the literal the escape \xBF
    // stops at the P; a heading that began with a digit or a letter from A to F would be read as
    // part of it.
    EXPECT_EQ(text.str(), "\xEF\xBB\xBFPupil,Score,Date\r\n\"Ann, Smith\",3.50,2011-09-01\r\n");
}

}  // namespace
}  // namespace tarlo::reports
