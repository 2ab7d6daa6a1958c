// Expected-level generation's windows offscreen (pictures in test-output/analysis) and its log as
// the memo report prints it, written to PDF and read back by pdftotext.

#include <gtest/gtest.h>

#include <QRadioButton>
#include <filesystem>

#include "analysis/TfmExpectedLevelDialog.h"
#include "analysis/TfmExpectedLevelsReportDlg.h"
#include "reports/defs/TfmMemoReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/ExpectedLevelsF7.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::analysis::test {
namespace {

using tarlo::test::testOutputFolder;

void picture(QWidget &w, const std::string &name) {
    w.show();
    tarlo::test::saveShot(w, "analysis", name);
}

TEST(ExpectedLevelsWindows, OptionsSummaryAndTheLogAsPdf) {
    F7 f;
    ExpectedLevelDialog options(f.t.ui, f.t.ctx.years, f.t.ctx.targets);
    {
        TfmExpectedLevelDialog w(options);
        EXPECT_EQ(w.windowTitle(), "Set options for generation of expected levels");
        auto *both = w.findChild<QRadioButton *>("rbT1andT2");
        ASSERT_TRUE(both);
        EXPECT_TRUE(both->isChecked());
        EXPECT_EQ(both->text().toStdString(),
                  "Summer " + f.t.ctx.years.CurrentYear + " and Summer " + f.t.ctx.years.NextYear);
        EXPECT_TRUE(w.findChild<QRadioButton *>("rbOverwriteSpecified")->isChecked());
        picture(w, "TfmExpectedLevelDialog");
        w.accept();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    const ExpectedLevelResult r = f.run(options.options());
    ASSERT_FALSE(r.failed);
    std::string mode;
    ExpectedLevelsReportDlg summary(f.t.ui, r, [&](const std::string &m) { mode = m; });
    {
        TfmExpectedLevelsReportDlg w(summary);
        EXPECT_EQ(w.windowTitle(), "Generation of expected outcome levels complete...");
        picture(w, "TfmExpectedLevelsReportDlg");
    }

    reports::MemoReportRequest q;
    q.title = "Log report for generation of expected outcome levels";
    q.mode = "SetTargets";
    q.lines = r.ExpectedLevelLog;
    q.fullSystemTitle = "Tarlo " + f.t.ctx.years.CurrentYear;
    reports::TfmMemoReport form(q);
    const std::string pdf = testOutputFolder("analysis") + "/expected-levels-log.pdf";
    std::filesystem::remove(pdf);
    reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
    ASSERT_TRUE(layout.start());
    reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
    const std::string text = tarlo::test::pdfText(pdf);
    EXPECT_NE(text.find("Expected level for " + f.t.ctx.years.CurrentYear + " set as 13"), std::string::npos) << text;
    EXPECT_NE(text.find("(Basis need: ANY, NC Year: Y06)"), std::string::npos) << text;
    tarlo::test::runCommand("pdftoppm -png -r 50 -f 1 -l 1 " + tarlo::test::shellQuoted(pdf) + " " +
                            tarlo::test::shellQuoted(testOutputFolder("analysis") + "/expected-levels-log"));
}

}  // namespace
}  // namespace tarlo::analysis::test
