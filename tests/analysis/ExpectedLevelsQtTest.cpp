// Expected-level generation's windows offscreen (pictures in test-output/analysis) and its log
// report: the log table laid out, written to PDF and read back by pdftotext against the table, and
// saved as Excel and read back by openpyxl.

#include <gtest/gtest.h>

#include <QRadioButton>
#include <filesystem>
#include <fstream>

#include "analysis/TfmExpectedLevelDialog.h"
#include "analysis/TfmExpectedLevelsReportDlg.h"
#include "core/table/ReportTable.h"
#include "reports/defs/TfmExpectedLevelLogReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/XlsxExporter.h"
#include "TarloTestPaths.h"
#include "tests/analysis/ExpectedLevelsF7.h"
#include "tests/reports/TablePdf.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::analysis::test {
namespace {

using tarlo::test::testOutputFolder;

// The window stays shown afterwards, so each caller builds it in a block of its own and it is gone
// before the next step.
void picture(QWidget &w, const std::string &name) {
    w.show();
    tarlo::test::saveShot(w, "analysis", name);
}

// One run carried from end to end: the options as the untouched dialog leaves them drive the
// generation, and its single result feeds the summary window, the log table, the PDF and the
// workbook. A change to F7's pupils or to the default options therefore shows in the rows expected
// at the end.
TEST(ExpectedLevelsWindows, OptionsSummaryAndTheLogAsPdf) {
    F7 f;
    ExpectedLevelDialog options(f.t.ui, f.t.ctx.years, f.t.ctx.targets);
    {
        TfmExpectedLevelDialog w(options);
        EXPECT_EQ(w.windowTitle(), "Set options for generation of expected levels");
        auto *both = w.findChild<QRadioButton *>("rbT1andT2");
        ASSERT_TRUE(both);
        // F7 switches on automatic targets of both kinds, which makes both summers the starting
        // choice.
        EXPECT_TRUE(both->isChecked());
        EXPECT_EQ(both->text().toStdString(),
                  "Summer " + f.t.ctx.years.yearText() + " and Summer " + f.t.ctx.years.yearText(1));
        // The last row checked in this test needs this default: overwriting all targets would
        // replace Bure's hand-set 12 by 13 and leave no reason to print.
        EXPECT_TRUE(w.findChild<QRadioButton *>("rbOverwriteSpecified")->isChecked());
        picture(w, "TfmExpectedLevelDialog");
        w.accept();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The choices are held by the dialog object, not the window, so they can still be read after
    // the window's block has ended.
    const ExpectedLevelResult r = f.run(options.options());
    ASSERT_FALSE(r.failed);
    std::string mode;
    ExpectedLevelsReportDlg summary(f.t.ui, r, [&](const std::string &m) { mode = m; });
    {
        TfmExpectedLevelsReportDlg w(summary);
        EXPECT_EQ(w.windowTitle(), "Generation of expected outcome levels complete...");
        picture(w, "TfmExpectedLevelsReportDlg");
    }

    reports::ExpectedLevelLogRequest q;
    q.fullSystemTitle = "Tarlo " + f.t.ctx.years.yearText();
    reports::TfmExpectedLevelLogReport form(std::make_shared<table::ReportTable>(expectedLevelLogTable(r)), q);
    ASSERT_TRUE(form.hasLines());
    const table::ReportTable &t = form.table();
    const std::string pdf = testOutputFolder("analysis") + "/expected-levels-log.pdf";
    // A file left by an earlier run must not be read back as this run's output.
    std::filesystem::remove(pdf);
    {
        reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
        ASSERT_TRUE(layout.start());
        reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
    }
    const std::string text = tarlo::test::pdfText(pdf);
    // Every pupil's line and every aspect's row with its levels and reasons, apart and in order.
    std::vector<std::string> missing = reports::test::rowsMissingFromPdf(t, text);
    // pdftotext reads the two blanks between a pupil's name and "(Basis need" as one.
    std::erase_if(missing, [&text](std::string m) {
        // "Avon, Al  (Basis need" loses one of its two blanks here and is then looked for again.
        // The string is a copy, so a row still missing is reported as the table has it.
        const std::size_t two = m.find("  (Basis need");
        if (two != std::string::npos) m.erase(two, 1);
        return text.find(m) != std::string::npos;
    });
    EXPECT_EQ(missing, std::vector<std::string>{}) << text;
    EXPECT_NE(text.find("Log report for generation of expected outcome levels"), std::string::npos);
    EXPECT_NE(text.find("This report details the outcome of the process"), std::string::npos);
    EXPECT_NE(text.find("Summer " + f.t.ctx.years.yearText(1) + ": not set because"), std::string::npos) << text;
    EXPECT_EQ(text.find("\u2026"), std::string::npos) << "nothing cut short";
    tarlo::test::runCommand("pdftoppm -png -r 60 -f 1 -l 1 " + tarlo::test::shellQuoted(pdf) + " " +
                            tarlo::test::shellQuoted(testOutputFolder("analysis") + "/expected-levels-log"));

    // Excel gets the level cells and reasons as texts at their places, the pupil's line above its rows.
    const std::string xlsx = testOutputFolder("analysis") + "/expected-levels-log.xlsx";
    std::filesystem::remove(xlsx);
    {
        reports::ReportPages pages(form.report(), reports::RenderTarget::File);
        reports::XlsxExporter().write(pages, xlsx, {form.report().title, {}, form.report().table.get()});
    }
    const std::string script = testOutputFolder("analysis") + "/read-log.py";
    {
        // The stream's block ends before Python starts, so the script is flushed and closed by
        // then.
        std::ofstream py(script);
        // Each value is printed with its Python type, so a level stored as a number would read
        // "int:13" and fail against "str:13". An empty cell prints as nothing between its bars,
        // and bars at the end of a row are dropped.
        py << "import openpyxl,sys\n"
              "ws=openpyxl.load_workbook(sys.argv[1],read_only=True).worksheets[0]\n"
              "for row in ws.iter_rows(values_only=True):\n"
              "  print('|'.join('' if v is None else type(v).__name__+':'+str(v) for v in row).rstrip('|'))\n";
    }
    int status = -1;
    const std::string rows = tarlo::test::runCommand(std::string(TARLO_SYSTEM_PYTHON) + " " +
                                                         tarlo::test::shellQuoted(script) + " " +
                                                         tarlo::test::shellQuoted(xlsx),
                                                     &status);
    ASSERT_EQ(status, 0) << rows;
    const std::string y = f.t.ctx.years.yearText(), n = f.t.ctx.years.yearText(1);
    EXPECT_NE(rows.find("str:Aspect|str:Summer " + y + ": expected level|str:Summer " + y +
                        ": not set because|str:Summer " + n + ": expected level|str:Summer " + n + ": not set because"),
              std::string::npos)
        << rows;
    // Both blanks are expected here, as the cell's text does not pass through pdftotext.
    EXPECT_NE(rows.find("str:Avon, Al  (Basis need: ANY, NC Year: Y06)"), std::string::npos) << rows;
    // Last year's 9 lies half a step below year group 5's middle of 10 (step 2): 14 - 1.5 = 12.5
    // goes up to 13 for year group 6, and 18 - 2 = 16 for year group 7. Exe's row reads the same,
    // so this match alone does not single out Avon.
    EXPECT_NE(rows.find("\nstr:READING|str:13||str:16\n"), std::string::npos) << rows;
    // Bure's row: the hand-set 12 stays, so the level cell is empty and the reason filled. Next
    // summer is worked from that 12, two thirds of a step below 14: 18 - 2.67 = 15.33, so 15.
    // Fal's kept target gives the same reason but 17.
    EXPECT_NE(rows.find("\nstr:READING||str:manually-set target not overwritten|str:15\n"), std::string::npos) << rows;
}

}  // namespace
}  // namespace tarlo::analysis::test
