// The printed level graphs of single pupils: the page texts by mode, targets, basis need and
// display choice, the captions under the progress charts, and the reports printed to PDF for
// three pupils and read back by pdftotext and pdfinfo.

#include <gtest/gtest.h>

#include "core/analysis/AnalysisServices.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/PupilGraphPages.h"
#include "graphs/page/TfmPLevelGraph2.h"
#include "graphs/page/TfmPLevelGraph7.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;

// A need is named when the choice is something other than "Ignore" or empty and the key is
// something other than ANY. The keys come both padded to five characters and unpadded, so "ANY  "
// and "ANY" must both count as no need. The last row shows that an empty choice names nothing even
// when the key holds SLD.
TEST(PupilGraphPages, BasisNeedIsNamedOnlyForAChoiceWithANeed) {
    struct Case {
        const char *choice, *key;
        bool named;
    } cases[] = {{"Ignore", "SLD  ", false}, {"Default", "SLD  ", true}, {"Default", "ANY  ", false},
                 {"MLD", "MLD  ", true},     {"MLD", "ANY", false},       {"", "SLD", false}};
    // The choice and key go into the failure message because the expectation sits in a loop, where
    // the line number alone would not tell which row failed.
    for (const Case &c : cases) EXPECT_EQ(basisNeedNamed(c.choice, c.key), c.named) << c.choice << "/" << c.key;
}

TEST(PupilGraphPages, ResultsTitlesAndNotes) {
    // "none" is left as constructed, so its row also relies on a default TargetFlags having both
    // target flags off.
    core::TargetFlags both, current, ahead, none;
    both.CurrentTargetsOn = both.YearAheadTargetsOn = true;
    current.CurrentTargetsOn = true;
    ahead.YearAheadTargetsOn = true;
    const std::string bars = "Current results for each aspect are represented by bars on this chart.";
    // The flags are held by pointer so that rows can share the four sets above. The first row
    // pairs targets switched off with both flags on: its note must stay the bare bars sentence,
    // which shows that the page choice overrides the flags.
    struct Case {
        const char *mode;
        bool targets;
        const core::TargetFlags *flags;
        std::string title, note;
    } cases[] = {
        {"Results", false, &both, "TARLO current results graph", bars},
        {"Results", true, &none, "TARLO current results and targets graph", bars},
        {"Results", true, &both, "TARLO current results and targets graph",
         bars + "  Targets for 2011, where set, are shown as diamonds and targets for 2012, where set, are shown as "
                "circles."},
        {"Results", true, &current, "TARLO current results and targets graph",
         bars + "  Targets for 2011, where set, are shown as diamonds."},
        {"Results", true, &ahead, "TARLO current results and targets graph",
         bars + "  Targets for 2012, where set, are shown as circles."},
        {"Comparison", false, &both, "TARLO current results compared to average attainment values", bars},
    };
    for (const Case &c : cases) {
        ResultsGraphPageChoice choice{c.mode, c.targets, true};
        EXPECT_EQ(resultsGraphReportTitle(choice), c.title) << c.mode << c.targets;
        // The two years are handed in as text. The first goes with CurrentTargetsOn and the
        // diamonds, the second with YearAheadTargetsOn and the circles, so swapping the arguments
        // would break the rows that have one flag set.
        EXPECT_EQ(resultsGraphNote(choice, *c.flags, "2011", "2012"), c.note) << c.mode << c.targets;
    }
}

TEST(PupilGraphPages, PageTextsByModeAndBasisNeed) {
    core::AnalysisSettings analysis;
    core::SetAnalysisNoteTexts(analysis);
    const std::string named = core::AnalysisNoteText(analysis, core::AnalysisNote::AverageAttainment, true);
    const std::string ignoring = core::AnalysisNoteText(analysis, core::AnalysisNote::AverageAttainment, false);
    // If the two wordings were equal, the note checks at the end of this test would pass whichever
    // one the page picked, so the test stops here in that case.
    ASSERT_NE(named, ignoring);

    // The choice "Default" with key SLD would name a need in a comparison. Using the same pair in
    // mode Results shows that the mode alone keeps the basis line empty. The note passed in comes
    // back unchanged.
    const PupilGraphPageTexts results =
        resultsGraphPage({"Results", true, true}, "Ann Able", "Default", "SLD  ", "the note", analysis);
    EXPECT_EQ(results.nameClass, "TARLO current results and targets graph for Ann Able");
    EXPECT_EQ(results.basisNeed, "") << "the basis line prints in the comparison only";
    EXPECT_EQ(results.note, "the note");

    // In a comparison the caller's note is dropped: "x" goes in and the average attainment text
    // comes out. The basis sentence also ends in "SLD" without the two padding blanks of the key.
    const PupilGraphPageTexts sld =
        resultsGraphPage({"Comparison", false, true}, "Ann Able", "Default", "SLD  ", "x", analysis);
    EXPECT_EQ(sld.nameClass, "TARLO current results compared to average attainment values for Ann Able");
    EXPECT_EQ(sld.basisNeed, "Average attainment values are based on category of need SLD");
    EXPECT_EQ(sld.note, named);
    // With key ANY the page still prints a basis line, now in its "ignore" wording, and the note
    // changes to the matching text. Both must follow the same decision about whether a need is
    // named.
    const PupilGraphPageTexts any =
        resultsGraphPage({"Comparison", false, true}, "Bob Bell", "Default", "ANY  ", "x", analysis);
    EXPECT_EQ(any.basisNeed, "Average attainment values ignore category of need");
    EXPECT_EQ(any.note, ignoring);
}

TEST(PupilGraphPages, ProgressTextsByDisplayAndExpectedProgress) {
    core::AnalysisSettings analysis;
    core::SetAnalysisNoteTexts(analysis);
    const std::string plain = "This graph shows progress over time for each of the selected aspects; each selected "
                              "academic year is represented by a bar on this chart.";
    // Expected on by-subject pages only, after whichever main note applies. The leading carriage
    // return is part of the expected text and starts the addition on a new line.
    const std::string countNote = "\rNote: where results are not available for all aspects in a subject, the number "
                                  "of results on which the subject average is based is shown above the corresponding "
                                  "bar on the graph.";
    // Display 0 adds nothing to the title, 1 adds the core suffix and 2 the non-core one, worded
    // "aspects" or "subjects" by the first field. Expected progress puts its phrase before that
    // suffix, fills the basis line and swaps the plain note for the ProgressPoints one. The third
    // row combines these: by aspect, display 2 and expected progress with SLD give both title
    // additions and a named need.
    struct Case {
        bool bySubject;
        int display;
        bool expected;
        const char *choice, *key;
        std::string title, basis, note;
    } cases[] = {
        {false, 0, false, "Default", "SLD  ", "TARLO progress by aspect graph for Ann Able", "", plain},
        {false, 1, false, "Ignore", "ANY  ", "TARLO progress by aspect graph for Ann Able (Core aspects only)", "",
         plain},
        {false, 2, true, "Default", "SLD  ",
         "TARLO progress by aspect graph for Ann Able compared to expected progress (Non-core aspects only)",
         "Expected progress values are based on category of need SLD",
         core::AnalysisNoteText(analysis, core::AnalysisNote::ProgressPoints, true)},
        {true, 0, true, "Ignore", "SLD  ", "TARLO progress by subject graph for Ann Able compared to expected progress",
         "Expected progress values ignore category of need",
         core::AnalysisNoteText(analysis, core::AnalysisNote::ProgressPoints, false) + countNote},
        {true, 1, false, "Ignore", "ANY  ", "TARLO progress by subject graph for Ann Able (Core subjects only)", "",
         plain + countNote},
    };
    for (const Case &c : cases) {
        const PupilGraphPageTexts t =
            progressGraphPage(c.bySubject, c.display, c.expected, "Ann Able", c.choice, c.key, analysis);
        EXPECT_EQ(t.nameClass, c.title);
        EXPECT_EQ(t.basisNeed, c.basis) << c.title;
        EXPECT_EQ(t.note, c.note) << c.title;
    }
}

// Three pupils: Ann Able (SLD), Bob Bell (no needs), Cy Case (MLD), year group 5, with READING
// and NUMBER this year and last.
std::vector<SynPupil> threePupils() {
    std::vector<SynPupil> out;
    // The rows are in surname order, which is also the page order the report tests rely on. Bob's
    // empty need is what produces the "ignore category of need" page in the comparison.
    const std::tuple<const char *, const char *, const char *> rows[] = {
        {"Able", "Ann", "SLD"}, {"Bell", "Bob", ""}, {"Case", "Cy", "MLD"}};
    int n = 0;
    for (const auto &[surname, forename, need] : rows) {
        SynPupil p;
        p.surname = surname;
        p.forename = forename;
        p.learnDiff = need;
        p.yearGroup = 5;
        p.cls = "4B";
        // Adding n gives each pupil different results: Ann gets READING 6 and NUMBER 5 with an
        // earlier READING of 4, while Cy, two rows on, gets 8, 7 and 6.
        p.codes[0]["READING"] = 6 + n;
        p.codes[0]["NUMBER"] = 5 + n;
        p.codes[1]["READING"] = 4 + n;
        out.push_back(p);
        ++n;
    }
    return out;
}

// Each report test builds its own World, so index changes and cursor moves made in one test do not
// reach the next. The tree is a member initialised from the three pupils, so it exists before the
// constructor body opens it.
struct World {
    SynTree t{threePupils()};
    World() {
        t.openForAnalysis();
        // Slot 0 is the current year, so the earlier years start at 1. The upper bound is the
        // smaller of the history year count and the last valid slot, which keeps taMinus within
        // range when more years are configured than there are slots.
        for (int slot = 1; slot <= std::min(t.ctx.years.HistoryYearCount, core::kSlotCount - 1); ++slot) {
            core::TableComponent &y = t.ctx.dmPupilData.taMinus(slot);
            if (y.isOpen()) y.setIndexName("PUPIL_ID");
        }
        core::TableComponent &averages = t.ctx.dmComparative.taAverages;
        // Unlike the earlier years' tables, which are skipped when closed, this one is opened here
        // if need be, with its index chosen beforehand.
        averages.setIndexName("NEED_YEAR");
        if (!averages.isOpen()) averages.open();
    }
    // Prints the report to a PDF and returns its path for the text and page count checks. The name
    // becomes the file name, so each call needs its own or it overwrites an earlier output.
    std::string pdf(reports::Report &report, const std::string &name) {
        const std::string path = tarlo::test::testOutputFolder("graphs") + "/" + name + ".pdf";
        reports::ReportLayout layout(report, reports::RenderTarget::File);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed start is
        // recorded and the export still goes ahead.
        EXPECT_TRUE(layout.start());
        reports::PdfExporter().write(layout, path, {report.title, {}});
        // Renders the first page as a small PNG beside the PDF, for viewing by eye. The command's
        // result is not checked, and no test reads the picture.
        tarlo::test::runCommand("pdftoppm -png -r 60 -f 1 -l 1 '" + path + "' '" +
                                tarlo::test::testOutputFolder("graphs") + "/" + name + "'");
        return path;
    }
};

// Passed to the forms in place of a clock, so the printed footer is the same on every run.
reports::FooterTime fixedTime() { return {2011, 6, 1, 9, 30, 0}; }

TEST(PupilGraphReports, CurrentResultsGraphPrintsAPagePerPupil) {
    World w;
    TfmPLevelGraph2 form(pupilChartParts(w.t.ctx), {"Results", false, true}, PupilGraphRecords::All, "Ignore", fixedTime);
    const std::string pdf = w.pdf(form.report(), "pupil-results-graph");
    EXPECT_EQ(tarlo::test::pdfPages(pdf), 3);
    const std::string words = tarlo::test::pdfWords(pdf);
    for (const char *title : {"TARLO current results graph for Ann Able", "TARLO current results graph for Bob Bell",
                              "TARLO current results graph for Cy Case"})
        EXPECT_NE(words.find(title), std::string::npos) << title << "\n" << words;
    EXPECT_NE(words.find("Current results for each aspect are represented by bars on this chart."), std::string::npos);
    EXPECT_NE(words.find("TARLO categories of need for analysis"), std::string::npos);
    EXPECT_NE(words.find("SLD"), std::string::npos);
    // These words open both forms of the basis sentence, the one naming a need and the one
    // ignoring it, so a single search rules out either.
    EXPECT_EQ(words.find("Average attainment values"), std::string::npos) << "no basis line in mode Results";
}

TEST(PupilGraphReports, ComparisonNamesEachPupilsOwnNeed) {
    World w;
    TfmPLevelGraph2 form(pupilChartParts(w.t.ctx), {"Comparison", false, true}, PupilGraphRecords::All, "Default", fixedTime);
    const std::string text = tarlo::test::pdfText(w.pdf(form.report(), "pupil-comparison-graph"));
    std::vector<std::string> pages;
    // pdftotext ends each page with a form feed, so the text is cut there to check every pupil's
    // page separately; a search of the whole text could find Ann's need on the wrong page. The
    // piece after the last form feed is kept too, so three pages can give four pieces.
    for (std::size_t from = 0;;) {
        const std::size_t ff = text.find('\f', from);
        pages.push_back(text.substr(from, ff == std::string::npos ? std::string::npos : ff - from));
        if (ff == std::string::npos) break;
        from = ff + 1;
    }
    // At least three rather than exactly three, because of that trailing piece. It must be fatal,
    // since the lines below index the vector.
    ASSERT_GE(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Average attainment values are based on category of need SLD"), std::string::npos)
        << pages[0];
    EXPECT_NE(pages[1].find("Average attainment values ignore category of need"), std::string::npos) << pages[1];
    EXPECT_NE(pages[2].find("Average attainment values are based on category of need MLD"), std::string::npos)
        << pages[2];
}

TEST(PupilGraphReports, ProgressGraphsTakeTheOptionsInForce) {
    World w;
    GraphSettings settings;
    ProgressGraphOptions options(w.t.ctx.years, w.t.ctx.targets, settings);
    // Display 1 with expected progress unchecked should give the title with the core suffix and
    // without "compared to expected progress".
    options.setDisplayIndex(1);
    options.progressChecked = false;
    TfmPLevelGraph7 subjects(pupilChartParts(w.t.ctx), options, settings, PupilGraphRecords::All, "Ignore", fixedTime);
    const std::string words = tarlo::test::pdfWords(w.pdf(subjects.report(), "pupil-subject-graph"));
    EXPECT_NE(words.find("TARLO progress by subject graph for Ann Able (Core subjects only)"), std::string::npos)
        << words;

    // The same options object is reused with display 0, after the subject report has been printed.
    // All five category captions are due again, while expected progress stays off.
    options.setDisplayIndex(0);
    TfmPLevelGraph4 aspects(pupilChartParts(w.t.ctx), options, settings, PupilGraphRecords::All, "Ignore", fixedTime);
    const std::string aw = tarlo::test::pdfWords(w.pdf(aspects.report(), "pupil-aspect-graph"));
    EXPECT_NE(aw.find("TARLO progress by aspect graph for Cy Case"), std::string::npos) << aw;
    for (const char *caption : {"Language and Literacy", "Mathematics", "Science", "Foundation", "Personal and Social"})
        EXPECT_NE(aw.find(caption), std::string::npos) << caption;

    // The window prints the pupil on screen only.
    core::TableComponent &m = w.t.ctx.dmPupilData.taMinus0;
    // Moving from the first record to the next puts the cursor on Bob Bell. Choosing the second
    // pupil matters: a report that simply printed the first record would also have one page, but
    // for Ann Able.
    m.first();
    m.next();
    TfmPLevelGraph4 one(pupilChartParts(w.t.ctx), options, settings, PupilGraphRecords::Current, "Ignore", fixedTime);
    const std::string pdf = w.pdf(one.report(), "pupil-aspect-graph-one");
    EXPECT_EQ(tarlo::test::pdfPages(pdf), 1);
    EXPECT_NE(tarlo::test::pdfWords(pdf).find("for Bob Bell"), std::string::npos);
}

TEST(PupilGraphPages, CaptionsFollowTheDisplayChoice) {
    World w;
    // The basis choice is supplied as a function returning the text, not as the text itself. The
    // sources are needed here for their subject rows.
    const LevelGraphSources s = levelGraphSources(pupilChartParts(w.t.ctx), [] { return std::string("Ignore"); });
    const core::SubjectTable &subjects = w.t.ctx.lookups.Subjects;
    using C = CategoryCaption;
    // Each caption carries the first and last position it covers, both inclusive and counted from
    // 0. The five ranges join without gaps from 0 to 25, so 26 aspects are shown in all.
    EXPECT_EQ(progressGraphCaptions(false, 0, subjects, s.subjectRows),
              (std::vector<C>{{"Language and Literacy", 0, 3},
                              {"Mathematics", 4, 7},
                              {"Science", 8, 11},
                              {"Foundation", 12, 22},
                              {"Personal and Social", 23, 25}}));
    EXPECT_EQ(progressGraphCaptions(false, 1, subjects, s.subjectRows),
              (std::vector<C>{{"Language and Literacy", 0, 3}, {"Mathematics", 4, 7}, {"Science", 8, 11}}));
    // Positions are counted afresh among the aspects displayed. Foundation keeps its 11 places but
    // moves from 12-22 to 0-10, and Personal and Social keeps its three, moving from 23-25 to
    // 11-13.
    EXPECT_EQ(progressGraphCaptions(false, 2, subjects, s.subjectRows),
              (std::vector<C>{{"Foundation", 0, 10}, {"Personal and Social", 11, 13}}));
    EXPECT_EQ(progressGraphCaptions(true, 0, subjects, s.subjectRows),
              (std::vector<C>{{"Core subjects", 0, 3}, {"Foundation subjects", 4, 15}}));
    // By subject, the core-only display has no captions at all, whereas the core-only display by
    // aspect still has three.
    EXPECT_TRUE(progressGraphCaptions(true, 1, subjects, s.subjectRows).empty());
}

}  // namespace
}  // namespace tarlo::graphs::test
