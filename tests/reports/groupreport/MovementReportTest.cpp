// The progress analysis (movement) report: its options dialog's checks, and the report over SYN's
// F5 pupils laid out, written to PDF and read back by pdftotext (texts) and through the page model
// (colours, pages of groups); CompData.dbf held by someone else stops the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "core/dbf/cursor/Cursor.h"
#include "core/pupildata/YearTables.h"
#include "reports/defs/TfmMovementReport.h"
#include "reports/defs/TfmProgressionGuidanceReport.h"
#include "reports/dispatch/ProgramReports.h"
#include "reports/document/ReportLayout.h"
#include "reports/groupreport/MovementReport.h"
#include "reports/groupreport/MovementReportDialog.h"
#include "reports/groupreport/TfmMovementReportDialog.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/Command.h"
#include "TarloTestPaths.h"

namespace tarlo::reports::groupreport::test {
namespace {

namespace fs = std::filesystem;
using analysis::test::SynPupil;
using analysis::test::SynTree;
using ::tarlo::test::runCommand;
using ::tarlo::test::ScriptedUserInterface;

std::string outputFolder() {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    fs::create_directories(dir);
    return dir;
}

// The year list of a tree in 2011 with four history years and both kinds of target on:
// Summer 2007..2010 (Result), Current 2011 (Result), Summer 2011 (Target), Summer 2012 (Target).
std::vector<analysis::YearChoice> years2011() {
    core::YearGlobals y;
    y.CurrentYearNum = 2011;
    y.CurrentYear = "2011";
    y.HistoryYearCount = 4;
    core::TargetFlags t;
    t.CurrentTargetsOn = t.YearAheadTargetsOn = true;
    return analysis::YearChoiceList(y, t);
}

TEST(MovementReportDialog, YearChecksWarnAndFocusTheirList) {
    const std::vector<analysis::YearChoice> years = years2011();
    ASSERT_EQ(years.size(), 7u);
    ASSERT_EQ(years[4].text, "Current 2011 (Result)");
    struct Case {
        int start, end;
        const char *refusal;  // bbReport's; null: accepted
        const char *focus;
    };
    const Case cases[] = {
        {-1, 3, kMovementNoStartYear, "cbStartYear"},
        {0, -1, kMovementNoEndYear, "cbEndYear"},
        {-1, -1, kMovementNoStartYear, "cbStartYear"},
        {2, 2, kMovementSameYears, "cbStartYear"},
        {3, 1, kMovementStartAfterEnd, "cbStartYear"},
        {4, 5, kMovementSameAcademicYear, "cbStartYear"},
        {0, 4, nullptr, ""},
        {4, 6, nullptr, ""},
        {1, 5, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        ScriptedUserInterface ui;
        MovementReportDialog d(ui, years);
        d.YearComboChange(true, c.start);
        d.YearComboChange(false, c.end);
        const std::size_t before = ui.messages().size();
        EXPECT_EQ(d.bbReportClick(), c.refusal == nullptr);
        EXPECT_EQ(d.focus(), c.focus);
        const auto messages = ui.messages();
        if (c.refusal) {
            ASSERT_EQ(messages.size(), before + 1);
            EXPECT_EQ(messages.back().text, c.refusal);
            EXPECT_EQ(messages.back().kind, ui::MessageKind::Warning);
            EXPECT_EQ(messages.back().helpContext, kMovementReportHelpContext);
        } else {
            EXPECT_EQ(messages.size(), before);
        }
    }
}

TEST(MovementReportDialog, ChoosingYearsRefusesAtOnceOrCautionsAboutTheCurrentResult) {
    const std::vector<analysis::YearChoice> years = years2011();
    struct Case {
        int start, end;
        bool changeStart;  // the list changed last
        const char *message;
    };
    const Case cases[] = {
        {2, 2, false, kMovementSameYears},
        {3, 1, true, kMovementStartAfterEnd},
        {4, 5, false, kMovementSameAcademicYear},
        {4, -1, true, kCurrentResultAsStart},
        {0, 4, false, kCurrentResultAsEnd},
        {4, 6, true, kCurrentResultAsStart},
        {0, 3, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        ScriptedUserInterface ui;
        MovementReportDialog d(ui, years);
        // The other list first, without a message of its own when it is not the current result.
        if (c.changeStart) {
            d.YearComboChange(false, c.end);
            d.YearComboChange(true, c.start);
        } else {
            d.YearComboChange(true, c.start);
            d.YearComboChange(false, c.end);
        }
        const auto messages = ui.messages();
        if (!c.message) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(d.focus(), "");
            continue;
        }
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().text, c.message);
        EXPECT_EQ(d.focus(), c.changeStart ? "cbStartYear" : "cbEndYear");
    }
}

TEST(MovementReportDialog, BandGroupingFollowsTheBoxAndTheChoice) {
    ScriptedUserInterface ui;
    MovementReportDialog d(ui, years2011());
    EXPECT_EQ(d.plot(), MovementPlot::ByGroup);
    EXPECT_TRUE(d.GroupByPercentileBand());
    EXPECT_FALSE(d.GroupByResultBand());
    d.setBandByPercentile(false);
    EXPECT_TRUE(d.GroupByResultBand());
    d.setGroupByComparisonBand(false);
    EXPECT_FALSE(d.bandChoiceEnabled());
    EXPECT_FALSE(d.GroupByPercentileBand() || d.GroupByResultBand());
}

TEST(MovementReportDialog, TheWindowBindsItsControlsToTheChoices) {
    ScriptedUserInterface ui;
    MovementReportDialog d(ui, years2011());
    TfmMovementReportDialog w(d);
    EXPECT_EQ(w.windowTitle(), "Set options for progress analysis report...");
    EXPECT_EQ(w.cbStartYear()->count(), 7);
    EXPECT_EQ(w.cbStartYear()->currentIndex(), -1);
    auto *box = w.findChild<QCheckBox *>("chkGroupByComparisonBand");
    auto *percentile = w.findChild<QRadioButton *>("rbGroupByPercentileStatus");
    ASSERT_TRUE(box && percentile);
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    EXPECT_FALSE(percentile->isEnabled());
    EXPECT_FALSE(d.GroupByPercentileBand());
    box->setChecked(true);
    w.findChild<QRadioButton *>("rbPlotByAspect")->setChecked(true);
    EXPECT_EQ(d.plot(), MovementPlot::ByAspect);
    w.cbStartYear()->setCurrentIndex(1);
    emit w.cbStartYear()->activated(1);
    EXPECT_EQ(d.startIndex(), 1);
    // Report without an end year: refused, the dialog stays.
    w.show();
    w.accept();
    EXPECT_EQ(ui.messages().back().text, "Please specify the end year to which you wish to measure progress");
    EXPECT_EQ(w.result(), 0);
    const std::string png = outputFolder() + "/TfmMovementReportDialog.png";
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromStdString(png)));
}

// ---- the report on SYN ---------------------------------------------------------------------------

struct Layout {
    std::vector<Page> pages;
    std::string pdfText;
};

// Lays the report out into pages (for colours) and into a PDF (read back by pdftotext).
Layout render(TfmMovementReport &form, const std::string &name) {
    Layout out;
    {
        ReportLayout layout(form.report(), RenderTarget::Preview);
        Page p;
        while (layout.next(p)) out.pages.push_back(std::move(p));
    }
    const std::string pdf = outputFolder() + "/" + name + ".pdf";
    fs::remove(pdf);
    ReportLayout layout(form.report(), RenderTarget::File);
    EXPECT_TRUE(layout.start());
    PdfExporter().write(layout, pdf, {form.report().title, {}});
    out.pdfText = tarlo::test::pdfText(pdf);
    runCommand("pdftoppm -png -r 50 -f 1 -l 1 '" + pdf + "' '" + outputFolder() + "/" + name + "'");
    return out;
}

const TextRun *findRun(const Page &page, const std::string &control, const std::string &text) {
    for (const TextRun &t : page.texts)
        if (t.control == control && t.text == text) return &t;
    return nullptr;
}
const TextRun *findRun(const std::vector<Page> &pages, const std::string &control, const std::string &text) {
    for (const Page &p : pages)
        if (const TextRun *t = findRun(p, control, text)) return t;
    return nullptr;
}

// F5 prepared as the dispatcher prepares it after the dialog's OK, for NUMBER from Summer Y-4.
struct Prepared5 {
    explicit Prepared5(std::vector<SynPupil> pupils = SynTree::f5()) : t(std::move(pupils)) {
        t.openForAnalysis();
        t.ctx.reportParams.ReportFilterText = "for all pupils";
        dialog = std::make_unique<MovementReportDialog>(t.ui, analysis::YearChoiceList(t.ctx.years, t.ctx.targets));
        for (std::size_t i = 0; i < dialog->years().size(); ++i)
            if (dialog->years()[i].offset == -4) dialog->YearComboChange(true, static_cast<int>(i));
        dialog->YearComboChange(false, t.ctx.years.HistoryYearCount);
        base = t.ui.messages().size();
    }
    MovementReportRequest prepare() {
        MovementReportRequest r;
        r.name = "MovementReport";
        r.parameter = "NUMBER";
        Prepared p = PrepareMovementReport(t.ctx, t.ui, *dialog, r);
        EXPECT_TRUE(p.proceed);
        afterwards = p.afterwards;
        return r;
    }
    ~Prepared5() {
        if (afterwards) afterwards();
    }
    SynTree t;
    std::unique_ptr<MovementReportDialog> dialog;
    std::function<void()> afterwards;
    std::size_t base = 0;
};

// The printed percentages of the movement and guidance reports round a half up, as every figure
// the suite prints does: 1 of 8 is "13%", not "12%".
TEST(MovementReport, PercentagesRoundHalvesUp) {
    struct Case {
        int count, of;
        const char *text;
    } cases[] = {
        {1, 8, "13%"}, {3, 8, "38%"}, {5, 8, "63%"}, {7, 8, "88%"}, {1, 40, "3%"}, {1, 200, "1%"},
        {1, 3, "33%"}, {2, 3, "67%"}, {0, 5, "0%"},  {8, 8, "100%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.of));
        EXPECT_EQ(movementPercentage(c.count, c.of), c.text);
        EXPECT_EQ(reports::guidancePercentage(c.count, c.of), c.text);
    }
    EXPECT_EQ(movementPercentage(1, 0), "");
    EXPECT_EQ(reports::guidancePercentage(1, 0), "N/A");
}

TEST(MovementReport, F5NameByNameWithItsSummary) {
    Prepared5 f;
    f.dialog->setGroupByComparisonBand(false);
    const MovementReportRequest request = f.prepare();
    const int y = f.t.ctx.years.CurrentYearNum;
    EXPECT_EQ(request.title, "Progress analysis report from Summer " + std::to_string(y - 4) + " (Result) to Current " +
                                 std::to_string(y) + " (Result) for 'Number'");
    EXPECT_EQ(request.scope, "All pupils");
    EXPECT_EQ(f.t.ctx.reportParams.ReportGroupField, "") << "ungrouped for a group index of 0";
    TfmMovementReport form(movementReportInputs(f.t.ctx, request), f.t.ctx.dmTemporary.taCompData);
    const Layout out = render(form, "movement-report-f5");

    const std::string &text = out.pdfText;
    EXPECT_NE(text.find(request.title + " for All pupils"), std::string::npos) << text;
    EXPECT_NE(text.find("No grouping"), std::string::npos);
    EXPECT_NE(text.find("Comparison against expectations ignores category of need"), std::string::npos);
    EXPECT_NE(text.find("The names of such pupils are identified in blue."), std::string::npos);
    // P1: P03 to 14, +11.00 actual, +5.00 expected, +6.00 difference, percentiles 7 and 50, +43.
    EXPECT_TRUE(std::regex_search(text, std::regex("Able, Ann.*P03 +14 +\\+11\\.00 +\\+5\\.00 +\\+6\\.00 +7 +50 +\\+43")))
        << text;
    // P2: start percentile out of range, no change, no expected figures.
    EXPECT_TRUE(std::regex_search(text, std::regex("Bell, Bo.*13 +15 +\\+2\\.00 +OOR +60 *\n"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Number of pupils in group +6")));
    EXPECT_TRUE(std::regex_search(text, std::regex("Pupils for whom TARLO comparison possible +3")));
    EXPECT_TRUE(std::regex_search(text, std::regex("Actual progress matches or exceeds expectations +2 +67%")));
    EXPECT_TRUE(std::regex_search(text, std::regex("Actual progress is below expectations +1 +33%")));
    EXPECT_TRUE(std::regex_search(text, std::regex("Percentile change above high threshold +2 +67%")));
    EXPECT_TRUE(std::regex_search(text, std::regex("Percentile change within thresholds +0 +0%")));
    EXPECT_TRUE(std::regex_search(text, std::regex("Percentile change below low threshold +1 +33%")));
    EXPECT_TRUE(std::regex_search(text, std::regex("Summary for All pupils")));
    EXPECT_NE(text.find("Page 1"), std::string::npos);

    // Colours: P1's difference green, P2's name red (out of range), P3's blue (missing).
    const TextRun *diff = findRun(out.pages, "lblDifference", "+6.00");
    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(diff->color, QColor(0, 128, 0));
    ASSERT_NE(findRun(out.pages, "lblName", "Bell, Bo"), nullptr);
    EXPECT_EQ(findRun(out.pages, "lblName", "Bell, Bo")->color, QColor(255, 0, 0));
    EXPECT_EQ(findRun(out.pages, "lblName", "Case, Cy")->color, QColor(0, 0, 255));
    EXPECT_EQ(findRun(out.pages, "lblName", "Able, Ann")->color, QColor(Qt::black));
    EXPECT_EQ(findRun(out.pages, "lblPctlChange", "+43")->color, QColor(0, 128, 0));
    EXPECT_EQ(findRun(out.pages, "lblPctlChange", "-46")->color, QColor(255, 0, 0)) << "Ford: 50 to 4, below";
}

TEST(MovementReport, ByPercentileBandEachGroupOnItsOwnFirstPage) {
    // Two classes, and a seventh pupil who stays on the 50th percentile (change "+0", band B).
    std::vector<SynPupil> pupils = SynTree::f5();
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = i < 3 ? "4A" : "4B";
    SynPupil g = pupils.back();
    g.surname = "Gale";
    g.forename = "Gus";
    g.codes = {{4, {{"NUMBER", 6}}}, {0, {{"NUMBER", 14}}}};
    pupils.push_back(g);
    Prepared5 f(pupils);
    f.t.ctx.reportParams.ReportGroupField = "CLASS";
    f.t.ctx.reportParams.ReportGroupIndex = 1;
    f.t.ctx.reportParams.ReportGroupCaption = "Class";
    const MovementReportRequest request = f.prepare();
    EXPECT_EQ(f.t.ctx.reportParams.ReportGroupField, "GROUP_VAL");
    EXPECT_TRUE(request.groupByPercentileBand);
    TfmMovementReport form(movementReportInputs(f.t.ctx, request), f.t.ctx.dmTemporary.taCompData);
    const Layout out = render(form, "movement-report-bands");

    ASSERT_EQ(out.pages.size(), 2u) << out.pdfText;
    const char *firstBands[] = {"Percentile change above high threshold", "Pupils with one or more results out of range",
                                "Pupils missing specific start and/or end result"};
    const char *secondBands[] = {"Percentile change above high threshold", "Percentile change within thresholds",
                                 "Percentile change below low threshold",
                                 "Pupils with one or more results out of range"};
    auto bandOrder = [](const Page &p) {
        std::vector<std::string> b;
        for (const TextRun &t : p.texts)
            if (t.control == "lblBandCaption") b.push_back(t.text);
        return b;
    };
    EXPECT_EQ(bandOrder(out.pages[0]), std::vector<std::string>(std::begin(firstBands), std::end(firstBands)));
    EXPECT_EQ(bandOrder(out.pages[1]), std::vector<std::string>(std::begin(secondBands), std::end(secondBands)));
    for (const Page &p : out.pages) {
        SCOPED_TRACE(p.number);
        EXPECT_NE(findRun(p, "qrsysPageNo", "Page 1"), nullptr) << "every group starts at page 1";
        EXPECT_NE(findRun(p, "lblHighThresholdCaption", "High percentile movement threshold"), nullptr);
        for (const TextRun &t : p.texts)
            if (t.control == "lblName") EXPECT_EQ(t.color, QColor(Qt::black)) << t.text;
    }
    EXPECT_NE(findRun(out.pages[0], "lblNewGroupGroup", "Class: 4A - grouped by percentile comparison band"), nullptr);
    EXPECT_NE(findRun(out.pages[1], "lblNewGroupGroup", "Class: 4B - grouped by percentile comparison band"), nullptr);
    EXPECT_NE(findRun(out.pages[1], "lblPctlChange", "+0"), nullptr);
    EXPECT_NE(out.pdfText.find("Summary for Class 4B"), std::string::npos);
    // Grouped by band, the paragraphs about coloured names are left out.
    EXPECT_EQ(out.pdfText.find("identified in blue"), std::string::npos);
}

TEST(MovementReport, CompDataHeldElsewhereStopsTheRunAndRelinksTheYearTables) {
    Prepared5 f;
    f.t.ctx.dmTemporary.taCompData.close();
    f.t.ctx.dmTemporary.taCompData.setExclusive(false);
    dbf::Cursor other;
    dbf::CursorOptions exclusive;
    exclusive.mode = dbf::OpenMode::Exclusive;
    other.open(f.t.compDataPath(), exclusive);

    core::LinkYearTablesToCurrentYear(f.t.ctx);
    ProgramReports program(f.t.ctx, f.t.ui);
    bool made = false;
    ReportFormRegistration<MovementReportRequest> reg;
    reg.prepare = [&](MovementReportRequest &r) {
        EXPECT_EQ(f.t.ctx.dmPupilData.taMinus(1).master(), nullptr) << "the year tables are read on their own";
        return PrepareMovementReport(f.t.ctx, f.t.ui, *f.dialog, r);
    };
    reg.make = [&](const MovementReportRequest &) -> std::unique_ptr<ReportForm> {
        made = true;
        return nullptr;
    };
    program.dispatcher().registerForm<MovementReportRequest>("TfmMovementReport", reg);
    program.dispatcher().RunNamedReport("MovementReport", "NUMBER", false, false, "Preview");

    EXPECT_FALSE(made);
    const auto messages = f.t.ui.messages();
    ASSERT_EQ(messages.size(), f.base + 1);
    EXPECT_EQ(messages.back().text,
              "Cannot open COMPDATA.DBF in exclusive mode - process aborted. Please ensure no other "
              "users are running TARLO");
    EXPECT_EQ(messages.back().kind, ui::MessageKind::Error);
    EXPECT_NE(f.t.ctx.dmPupilData.taMinus(1).master(), nullptr) << "linked to the current pupil again";
    EXPECT_FALSE(f.t.ctx.dmTemporary.taCompData.isOpen());
}

}  // namespace
}  // namespace tarlo::reports::groupreport::test
