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

#include "analysis/AnalysisContext.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/pupildata/YearTables.h"
#include "reports/defs/TfmMovementReport.h"
#include "reports/defs/TfmProgressionGuidanceReport.h"
#include "reports/dispatch/ProgramReports.h"
#include "reports/document/ReportLayout.h"
#include "reports/groupreport/GroupReportContext.h"
#include "reports/groupreport/MovementReport.h"
#include "reports/groupreport/MovementReportDialog.h"
#include "reports/groupreport/TfmMovementReportDialog.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/reports/TablePdf.h"
#include "tests/support/Command.h"
#include "TarloTestPaths.h"

namespace tarlo::reports::groupreport::test {

using namespace tarlo::table;
namespace {

namespace fs = std::filesystem;
using reports::test::rowsMissingFromPdf;
using analysis::test::SynPupil;
using analysis::test::SynTree;
using ::tarlo::test::runCommand;
using ::tarlo::test::ScriptedUserInterface;

// Creates the folder on demand. create_directories does nothing when it is already there, so tests
// may call this in any order. The path comes back without a closing slash, and callers add "/"
// before the file name.
std::string outputFolder() {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    fs::create_directories(dir);
    return dir;
}

// The year list of a tree in 2011 with four history years and both kinds of target on:
// Summer 2007..2010 (Result), Current 2011 (Result), Summer 2011 (Target), Summer 2012 (Target).
std::vector<analysis::YearChoice> years2011() {
    // The case tables below address this list by position: 0 to 3 are Summer 2007 to 2010, 4 is
    // the current 2011 result, 5 the Summer 2011 target and 6 the Summer 2012 target. Changing the
    // history count or the target flags shifts these positions and so changes the meaning of every
    // case.
    core::YearGlobals y;
    y.EffectiveYear = y.SystemYear = 2011;
    y.HistoryYearCount = 4;
    core::TargetFlags t;
    t.CurrentTargetsOn = t.YearAheadTargetsOn = true;
    return analysis::YearChoiceList(y, t);
}

TEST(MovementReportDialog, YearChecksWarnAndFocusTheirList) {
    const std::vector<analysis::YearChoice> years = years2011();
    // These two checks pin the list's size and the place of the current result, because the
    // numbers in the cases mean nothing if the list is built differently.
    ASSERT_EQ(years.size(), 7u);
    ASSERT_EQ(years[4].text, "Current 2011 (Result)");
    struct Case {
        int start, end;
        const char *refusal;  // bbReport's; null: accepted
        const char *focus;
    };
    // The third case has neither year and expects the start year's message, so the start is
    // checked before the end. Case {4, 5} pairs the 2011 result with the 2011 target and is
    // refused as one academic year, while {4, 6} reaches the 2012 target and is accepted. An index
    // of -1 means nothing is chosen.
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
        // Choosing a year can already give a message, for example when the current result becomes
        // the start. Counting here, after both choices, leaves only what the Report button adds.
        const std::size_t before = ui.messages().size();
        EXPECT_EQ(d.bbReportClick(), c.refusal == nullptr);
        EXPECT_EQ(d.focus(), c.focus);
        const auto messages = ui.messages();
        if (c.refusal) {
            // A refusal adds exactly one message. This has to be an ASSERT, because the lines
            // after it read the last message.
            ASSERT_EQ(messages.size(), before + 1);
            EXPECT_EQ(messages.back().text, c.refusal);
            EXPECT_EQ(messages.back().kind, ui::MessageKind::Warning);
            EXPECT_EQ(messages.back().helpContext, kMovementReportHelpContext);
        } else {
            // An accepted pair adds no message at the click, even when a caution was given earlier
            // while the years were being chosen, as with {4, 6}.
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
    // A caution does not depend on the pair being wrong: {4, 6} is a valid range and still
    // cautions, because its start is the current result. {4, -1} shows that the caution comes
    // before an end year is chosen. {0, 3} uses finished summers only and stays silent.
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
            // The order matters, since both the message and the focus belong to the list changed
            // last. For {3, 1} the end goes in first, so the reversed range comes about only when
            // the start is set, and the focus is expected on the start list.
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
        // Only the last message is compared. In {4, 5} the start is set to the current result
        // before the end is chosen, so a caution may stand ahead of the refusal.
        EXPECT_EQ(messages.back().text, c.message);
        EXPECT_EQ(d.focus(), c.changeStart ? "cbStartYear" : "cbEndYear");
    }
}

TEST(MovementReportDialog, BandGroupingFollowsTheBoxAndTheChoice) {
    ScriptedUserInterface ui;
    MovementReportDialog d(ui, years2011());
    EXPECT_EQ(d.plot(), MovementPlot::ByGroup);
    // A new dialog groups by comparison band, and by percentile rather than by result, before
    // anything is set.
    EXPECT_TRUE(d.GroupByPercentileBand());
    EXPECT_FALSE(d.GroupByResultBand());
    d.setBandByPercentile(false);
    EXPECT_TRUE(d.GroupByResultBand());
    // With the box off both band getters must be false, although the choice between percentile and
    // result was made earlier. Code that reads the getters therefore does not have to look at the
    // box as well.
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
    // findChild gives null when no child has that object name and type, so the test stops here
    // rather than use a null pointer below.
    ASSERT_TRUE(box && percentile);
    EXPECT_TRUE(box->isChecked());
    // Clearing the box has to do two things: disable the radio button in the window, and reach the
    // dialog object behind it, whose getter then reports no grouping.
    box->setChecked(false);
    EXPECT_FALSE(percentile->isEnabled());
    EXPECT_FALSE(d.GroupByPercentileBand());
    box->setChecked(true);
    w.findChild<QRadioButton *>("rbPlotByAspect")->setChecked(true);
    EXPECT_EQ(d.plot(), MovementPlot::ByAspect);
    w.cbStartYear()->setCurrentIndex(1);
    // In Qt setCurrentIndex does not emit activated, which is the signal for a choice made by the
    // user. It is sent by hand here so that the new index reaches the dialog object.
    emit w.cbStartYear()->activated(1);
    EXPECT_EQ(d.startIndex(), 1);
    // Report without an end year: refused, the dialog stays.
    w.show();
    w.accept();
    EXPECT_EQ(ui.messages().back().text, "Please specify the end year to which you wish to measure progress");
    // A QDialog's result is 0 until it is accepted, so 0 shows that the refusal kept accept from
    // going through.
    EXPECT_EQ(w.result(), 0);
    const std::string png = outputFolder() + "/TfmMovementReportDialog.png";
    // Showing the window only queues its layout and paint events. They are handled here so that
    // the picture taken next has the finished window.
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
        // A layout is used up by walking through its pages, so the PDF below gets a second one
        // built from the same report. The block ends the first layout before the second begins.
        ReportLayout layout(form.report(), RenderTarget::Preview);
        Page p;
        while (layout.next(p)) out.pages.push_back(std::move(p));
    }
    const std::string pdf = outputFolder() + "/" + name + ".pdf";
    // Removes the PDF of an earlier run. If writing failed, the old file would otherwise be read
    // back and could pass the checks.
    fs::remove(pdf);
    ReportLayout layout(form.report(), RenderTarget::File);
    EXPECT_TRUE(layout.start());
    PdfExporter().write(layout, pdf, {form.report().title, {}});
    out.pdfText = tarlo::test::pdfText(pdf);
    // Leaves a picture of the first page at 50 dpi beside the PDF for looking at. Its result is
    // not checked, so the tests do not depend on it.
    runCommand("pdftoppm -png -r 50 -f 1 -l 1 '" + pdf + "' '" + outputFolder() + "/" + name + "'");
    return out;
}

// Both the control's name and the whole text must match, and the first match wins. The pointer
// leads into the page's own list, so it is valid only as long as the page is. Null means no such
// run.
const TextRun *findRun(const Page &page, const std::string &control, const std::string &text) {
    for (const TextRun &t : page.texts)
        if (t.control == control && t.text == text) return &t;
    return nullptr;
}

// F5 prepared as the dispatcher prepares it after the dialog's OK, for NUMBER from Summer Y-4.
struct Prepared5 {
    // Opens the tree, then builds the dialog on the tree's own user interface, so the dialog's
    // messages and those of the later run collect in one list. Pass changed pupils here, since the
    // tables are opened straight away.
    explicit Prepared5(std::vector<SynPupil> pupils = SynTree::f5()) : t(std::move(pupils)) {
        t.openForAnalysis();
        dialog = std::make_unique<MovementReportDialog>(t.ui, analysis::YearChoiceList(t.ctx.years, t.ctx.targets));
        // The start year is looked up by its offset of -4 instead of by a fixed position, because
        // the position depends on how many history years the tree has.
        for (std::size_t i = 0; i < dialog->years().size(); ++i)
            if (dialog->years()[i].offset == -4) dialog->YearComboChange(true, static_cast<int>(i));
        // The history years come first in the list, so their count is also the index of the
        // current result. With four history years at 0 to 3, the current result is at 4.
        dialog->YearComboChange(false, t.ctx.years.HistoryYearCount);
        // Choosing the current result as the end year gives a caution, so the list is not empty at
        // this point. Tests compare against this count to see only what the run itself adds.
        base = t.ui.messages().size();
    }
    // Copies the group choices into the request and lets PrepareMovementReport fill in the rest.
    // Whatever a test changes in group or dialog must be set before this call. The request is
    // returned by value, while the clean-up callback stays with the fixture.
    MovementReportRequest prepare() {
        MovementReportRequest r;
        r.name = "MovementReport";
        r.parameter = "NUMBER";
        r.group = group;
        Prepared p = PrepareMovementReport(movementReportParts(t.ctx), t.ui, *dialog, r);
        EXPECT_TRUE(p.proceed);
        afterwards = p.afterwards;
        return r;
    }
    ~Prepared5() {
        // The destructor's body runs before the members are destroyed, so the callback still finds
        // the tree and its tables. It is empty when prepare was not called, hence the test.
        if (afterwards) afterwards();
    }
    // Declared before the dialog so that it is built first and destroyed last, since the dialog is
    // made with this tree's user interface.
    SynTree t;
    // The group report window's choices.
    // As the group report window hands it: its basis need travels with the request.
    GroupReportRequest group{.filterText = "for all pupils", .basisNeed = "Ignore"};
    std::unique_ptr<MovementReportDialog> dialog;
    std::function<void()> afterwards;
    std::size_t base = 0;
};

// The printed percentages of the movement and guidance reports round a half up, as every figure
// the suite prints does: 1 of 8 is "13%", not "12%".
TEST(MovementReport, PercentagesRoundHalvesUp) {
    // 1 of 8 is 12.5 and 1 of 200 is 0.5. Rounding halves to the even number would give 12% and
    // 0%, so these cases tell the two rules apart. 3 of 8 is 37.5 and gives 38% under both rules.
    // Thirds check ordinary rounding, and 0 and 8 of 8 check the ends.
    struct Case {
        int count, of;
        const char *text;
    } cases[] = {
        {1, 8, "13%"}, {3, 8, "38%"}, {5, 8, "63%"}, {7, 8, "88%"}, {1, 40, "3%"}, {1, 200, "1%"},
        {1, 3, "33%"}, {2, 3, "67%"}, {0, 5, "0%"},  {8, 8, "100%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.of));
        EXPECT_EQ(movementShare(c.count, c.of).display(), c.text);
        EXPECT_EQ(reports::guidanceShare(c.count, c.of).display(), c.text);
        EXPECT_EQ(reports::guidanceShare(c.count, c.of).type(), table::CellType::Percentage);
    }
    // With nothing to divide by, the two reports differ: the movement report leaves the cell empty
    // and the guidance report prints "N/A".
    EXPECT_TRUE(movementShare(1, 0).isEmpty());
    EXPECT_EQ(reports::guidanceShare(1, 0).display(), "N/A");
}

// The detail row of a pupil, by name.
const TableRow *pupilRow(const ReportTable &t, const std::string &name) {
    // Looks at detail rows only, so a header or summary line with the same text is not taken for a
    // pupil. The name is "Surname, Forename" as printed, and the pointer is valid as long as the
    // table is.
    for (const TableRow &r : t.rows())
        if (r.kind == RowKind::Detail && r.cell(mcName).display() == name) return &r;
    return nullptr;
}
// The count and share of a summary line, by caption, in the n-th group's summary.
std::pair<std::string, std::string> summaryLine(const ReportTable &t, const std::string &caption, int group = 0) {
    // Starts at -1 so that the first level 1 header makes it 0. Headers of other levels are the
    // bands inside a group and are not counted, so a summary line is found by its group whatever
    // bands come before it.
    int seen = -1;
    for (const TableRow &r : t.rows()) {
        if (r.kind == RowKind::GroupHeader && r.level == 1) ++seen;
        if (seen == group && r.kind == RowKind::Summary && r.cell(0).display() == caption)
            return {r.cell(1).display(), r.cell(2).display()};
    }
    // A text that no report line shows makes the comparison fail with a readable message when the
    // caption or the group is not there.
    return {"missing", "missing"};
}
// Gives a row as printed, in column order, so that one comparison covers every cell, the empty
// ones included.
std::vector<std::string> cellTexts(const TableRow &r) {
    std::vector<std::string> out;
    for (const Cell &c : r.cells) out.push_back(c.display());
    return out;
}

TEST(MovementReport, F5NameByNameWithItsSummary) {
    Prepared5 f;
    // Must come before prepare, which reads the dialog. With band grouping off the pupils' names
    // are coloured, and this test checks those colours.
    f.dialog->setGroupByComparisonBand(false);
    const MovementReportRequest request = f.prepare();
    const int y = f.t.ctx.years.EffectiveYear;
    EXPECT_EQ(request.title, "Progress analysis report from Summer " + std::to_string(y - 4) + " (Result) to Current " +
                                 std::to_string(y) + " (Result) for 'Number'");
    EXPECT_EQ(request.scope, "All pupils");
    EXPECT_EQ(request.groupField, "") << "ungrouped for a group index of 0";
    TfmMovementReport form(movementReportInputs(analysis::compDataParts(f.t.ctx), request.group.basisNeed, request),
                           f.t.ctx.dmTemporary.taCompData);
    const ReportTable &t = form.table();

    // P1: P03 to 14, +11.00 actual, +5.00 expected, +6.00 difference, percentiles 7 and 50, +43.
    const TableRow *able = pupilRow(t, "Able, Ann");
    ASSERT_NE(able, nullptr);
    EXPECT_EQ(cellTexts(*able), (std::vector<std::string>{"Able, Ann", "", "Y06", "", "", "", "P03", "14", "+11.00",
                                                          "+5.00", "+6.00", "7", "50", "+43"}));
    // The display "+11.00" would look the same if the cell held a text, so the type and the number
    // behind it are checked separately.
    EXPECT_EQ(able->cell(mcActual).type(), CellType::Decimal) << "a number, not a text";
    EXPECT_DOUBLE_EQ(able->cell(mcActual).number(), 11.0);
    EXPECT_EQ(able->cell(mcPercentileChange).type(), CellType::Integer);
    // P2: start percentile out of range, no change, no expected figures.
    const TableRow *bell = pupilRow(t, "Bell, Bo");
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->cell(mcStartLevel).display(), "13");
    EXPECT_EQ(bell->cell(mcActual).display(), "+2.00");
    EXPECT_EQ(bell->cell(mcExpected).display(), "");
    // A start percentile out of range leaves the percentile change empty although the end
    // percentile, 60, is known. The actual progress is still printed, because it needs only the
    // two levels.
    EXPECT_EQ(bell->cell(mcStartPercentile).display(), "OOR");
    EXPECT_EQ(bell->cell(mcEndPercentile).display(), "60");
    EXPECT_EQ(bell->cell(mcPercentileChange).display(), "");

    using Line = std::pair<std::string, std::string>;
    // The shares are taken of the 3 pupils who can be compared, not of all 6: 2 of 3 is 67% and 1
    // of 3 is 33%. The three percentile lines add up to the same 3, as 2, 0 and 1.
    EXPECT_EQ(summaryLine(t, "Number of pupils in group"), Line("6", ""));
    EXPECT_EQ(summaryLine(t, "Pupils for whom TARLO comparison possible"), Line("3", ""));
    EXPECT_EQ(summaryLine(t, "Actual progress matches or exceeds expectations"), Line("2", "67%"));
    EXPECT_EQ(summaryLine(t, "Actual progress is below expectations"), Line("1", "33%"));
    EXPECT_EQ(summaryLine(t, "Percentile change above high threshold"), Line("2", "67%"));
    EXPECT_EQ(summaryLine(t, "Percentile change within thresholds"), Line("0", "0%"));
    EXPECT_EQ(summaryLine(t, "Percentile change below low threshold"), Line("1", "33%"));

    // Colours: P1's difference green, P2's name red (out of range), P3's blue (missing).
    EXPECT_EQ(able->cell(mcDifference).style.colour, kGreen);
    EXPECT_EQ(bell->cell(mcName).style.colour, kRed);
    EXPECT_EQ(pupilRow(t, "Case, Cy")->cell(mcName).style.colour, kMovementBlue);
    // No colour of its own means the name prints in the default colour, which is what a pupil with
    // complete results in range gets.
    EXPECT_EQ(able->cell(mcName).style.colour, std::nullopt);
    EXPECT_EQ(able->cell(mcPercentileChange).style.colour, kGreen);
    const TableRow *ford = pupilRow(t, "Ford, Fay");
    ASSERT_NE(ford, nullptr);
    EXPECT_EQ(ford->cell(mcPercentileChange).display(), "-46") << "Ford: 50 to 4, below";
    EXPECT_EQ(ford->cell(mcPercentileChange).style.colour, kRed);

    // The saved PDF shows every row of the table, and the heading.
    const Layout out = render(form, "movement-report-f5");
    const std::string &text = out.pdfText;
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // rows that are missing.
    EXPECT_EQ(rowsMissingFromPdf(t, text), std::vector<std::string>{}) << text;
    EXPECT_NE(text.find(request.title + " for All pupils"), std::string::npos) << text;
    EXPECT_NE(text.find("No grouping"), std::string::npos);
    EXPECT_NE(text.find("Comparison against expectations ignores category of need"), std::string::npos);
    EXPECT_NE(text.find("The names of such pupils are identified in blue."), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex("Summary for All pupils")));
    // In a regular expression the plus repeats the space before it. This matches the caption, one
    // or more spaces and then the 5, so the width of the gap that pdftotext leaves does not
    // matter.
    EXPECT_TRUE(std::regex_search(text, std::regex("High percentile movement threshold +5")));
    EXPECT_NE(text.find("Page 1"), std::string::npos);
}

TEST(MovementReport, ByPercentileBandEachGroupOnItsOwnFirstPage) {
    // Two classes, and a seventh pupil who stays on the 50th percentile (change "+0", band B).
    std::vector<SynPupil> pupils = SynTree::f5();
    // The first three pupils go to 4A and the other three to 4B. Gale is copied from the last
    // pupil after this loop, so she lands in 4B too, which makes the 4 pupils expected in that
    // group's summary.
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].cls = i < 3 ? "4A" : "4B";
    SynPupil g = pupils.back();
    g.surname = "Gale";
    g.forename = "Gus";
    g.codes = {{4, {{"NUMBER", 6}}}, {0, {{"NUMBER", 14}}}};
    pupils.push_back(g);
    Prepared5 f(pupils);
    // The group choices are set before prepare, because prepare copies them into the request.
    f.group.groupField = "CLASS";
    f.group.groupIndex = 1;
    f.group.groupCaption = "Class";
    const MovementReportRequest request = f.prepare();
    // The request has two group fields. Its own one becomes GROUP_VAL for the report to group on,
    // while the nested one still names the column the user chose.
    EXPECT_EQ(request.groupField, "GROUP_VAL");
    EXPECT_EQ(request.group.groupField, "CLASS") << "the group report window's choice stays";
    EXPECT_TRUE(request.groupByPercentileBand);
    TfmMovementReport form(movementReportInputs(analysis::compDataParts(f.t.ctx), request.group.basisNeed, request),
                           f.t.ctx.dmTemporary.taCompData);
    const ReportTable &t = form.table();

    // The groups and their bands in print order.
    std::vector<std::vector<std::string>> groups;
    // A level 1 header starts a new entry and deeper ones are added to the latest entry. This
    // relies on each group's header coming before those of its bands.
    for (const TableRow &r : t.rows()) {
        if (r.kind != RowKind::GroupHeader) continue;
        if (r.level == 1) groups.push_back({r.caption});
        else groups.back().push_back(r.caption);
    }
    // Bands without pupils are not printed. The three pupils of 4A fall into three different
    // bands, so "within thresholds" and "below low threshold" do not appear there. The four pupils
    // of 4B fill four bands, and nobody there lacks a result.
    const std::vector<std::vector<std::string>> expected = {
        {"Class: 4A - grouped by percentile comparison band", "Percentile change above high threshold",
         "Pupils with one or more results out of range", "Pupils missing specific start and/or end result"},
        {"Class: 4B - grouped by percentile comparison band", "Percentile change above high threshold",
         "Percentile change within thresholds", "Percentile change below low threshold",
         "Pupils with one or more results out of range"}};
    EXPECT_EQ(groups, expected);
    // The band already tells what a coloured name would, so no name has a colour in this grouping.
    for (const TableRow &r : t.rows()) {
        if (r.kind == RowKind::Detail) EXPECT_EQ(r.cell(mcName).style.colour, std::nullopt) << r.cell(0).display();
    }
    ASSERT_NE(pupilRow(t, "Gale, Gus"), nullptr);
    EXPECT_EQ(pupilRow(t, "Gale, Gus")->cell(mcPercentileChange).display(), "+0");
    EXPECT_EQ(summaryLine(t, "Number of pupils in group", 1), (std::pair<std::string, std::string>("4", "")));

    const Layout out = render(form, "movement-report-bands");
    // Each class fits on one page here, so two groups make two pages. The checks below rely on
    // page 0 being 4A and page 1 being 4B.
    ASSERT_EQ(out.pages.size(), 2u) << out.pdfText;
    EXPECT_EQ(rowsMissingFromPdf(t, out.pdfText), std::vector<std::string>{}) << out.pdfText;
    for (const Page &p : out.pages) {
        SCOPED_TRACE(p.number);
        EXPECT_NE(findRun(p, "qrsysPageNo", "Page 1"), nullptr) << "every group starts at page 1";
        EXPECT_NE(findRun(p, "lblKeyCaption1", "High percentile movement threshold"), nullptr);
    }
    EXPECT_NE(findRun(out.pages[0], "lblTitleScope", "Class: 4A - grouped by percentile comparison band"), nullptr);
    EXPECT_NE(findRun(out.pages[1], "lblTitleScope", "Class: 4B - grouped by percentile comparison band"), nullptr);
    EXPECT_NE(out.pdfText.find("Summary for Class 4B"), std::string::npos);
    // Grouped by band, the paragraphs about coloured names are left out.
    EXPECT_EQ(out.pdfText.find("identified in blue"), std::string::npos);
}

// A group longer than a page continues under its own line, marked "(continued)", and the next
// group starts again at page 1 with the whole heading.
TEST(MovementReport, LongGroupsContinueUnderTheirLine) {
    std::vector<SynPupil> pupils;
    // Seventy copies of one pupil, 60 in 4A and 10 in 4B. Numbering from 100 keeps three digits in
    // every name, so sorting by text and by number agree, and each row can be told apart in the
    // PDF.
    for (int i = 0; i < 70; ++i) {
        SynPupil p = SynTree::f5()[0];
        p.surname = "Pupil" + std::to_string(100 + i);
        p.cls = i < 60 ? "4A" : "4B";
        pupils.push_back(p);
    }
    Prepared5 f(pupils);
    f.dialog->setGroupByComparisonBand(false);
    f.group.groupField = "CLASS";
    f.group.groupIndex = 1;
    f.group.groupCaption = "Class";
    const MovementReportRequest request = f.prepare();
    TfmMovementReport form(movementReportInputs(analysis::compDataParts(f.t.ctx), request.group.basisNeed, request),
                           f.t.ctx.dmTemporary.taCompData);
    const Layout out = render(form, "movement-report-long");
    // 4A must run over at least two pages and 4B starts a page of its own, so fewer than three
    // pages would mean that the long group was never split.
    ASSERT_GE(out.pages.size(), 3u);
    std::vector<std::string> heads;
    for (const Page &p : out.pages) {
        std::string head;
        // The heading is in one of two controls, depending on whether the page begins or continues
        // a group. The page number is added in a second pass, so the order of the runs on the page
        // does not matter.
        for (const TextRun &r : p.texts)
            if (r.control == "lblTitleScope" || r.control == "lblContinuationScope") head = r.text;
        for (const TextRun &r : p.texts)
            if (r.control == "qrsysPageNo") head += " / " + r.text;
        heads.push_back(head);
    }
    EXPECT_EQ(heads.front(), "Class: 4A / Page 1");
    EXPECT_EQ(heads[1], "Class: 4A (continued) / Page 2");
    // Searches for the first page of 4B, because how many pages 4A fills depends on the row
    // height. The page number must be 1 again there.
    const auto b = std::find_if(heads.begin(), heads.end(), [](const std::string &h) { return h.starts_with("Class: 4B"); });
    ASSERT_NE(b, heads.end()) << ::testing::PrintToString(heads);
    EXPECT_EQ(*b, "Class: 4B / Page 1");
    EXPECT_EQ(rowsMissingFromPdf(form.table(), out.pdfText), std::vector<std::string>{}) << out.pdfText;
}

TEST(MovementReport, CompDataHeldElsewhereStopsTheRunAndRelinksTheYearTables) {
    Prepared5 f;
    // The tree's own cursor has to let go of the file first, or the exclusive open below could not
    // succeed.
    f.t.ctx.dmTemporary.taCompData.close();
    f.t.ctx.dmTemporary.taCompData.setExclusive(false);
    // Declared after the fixture, so it is destroyed first and has released the file by the time
    // the tree is taken down.
    dbf::Cursor other;
    dbf::CursorOptions exclusive;
    exclusive.mode = dbf::OpenMode::Exclusive;
    other.open(f.t.compDataPath(), exclusive);

    // Links the year tables first, so that the check inside prepare proves they were unlinked for
    // the run, and the check after the run proves they were linked again.
    core::LinkYearTablesToCurrentYear(core::yearTableSet(f.t.ctx));
    ProgramReports program(f.t.ctx, f.t.ui);
    bool made = false;
    ReportFormRegistration<MovementReportRequest> reg;
    // Wraps the real preparation to look at the state at the moment the dispatcher calls it, when
    // the year tables must have no master.
    reg.prepare = [&](MovementReportRequest &r) {
        EXPECT_EQ(f.t.ctx.dmPupilData.taMinus(1).master(), nullptr) << "the year tables are read on their own";
        return PrepareMovementReport(movementReportParts(f.t.ctx), f.t.ui, *f.dialog, r);
    };
    // Only records that it was called. When the preparation stops the run the dispatcher must not
    // get this far, so returning null is enough.
    reg.make = [&](const MovementReportRequest &) -> std::unique_ptr<ReportForm> {
        made = true;
        return nullptr;
    };
    program.dispatcher().registerForm<MovementReportRequest>("TfmMovementReport", reg);
    program.dispatcher().RunNamedReport("MovementReport", "NUMBER", false, f.group, "Preview");

    EXPECT_FALSE(made);
    const auto messages = f.t.ui.messages();
    // Exactly one message more than the fixture had: the failure is reported once, and the caution
    // from choosing the years is not counted.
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
