// The cohort average results graph: a group's average result per aspect and its average difference
// from the average attainment values, the chart's bars, marks and axes, the titles, and the report
// printed to PDF and read back by pdftotext.

#include <gtest/gtest.h>

#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/PGraph2Summary.h"
#include "graphs/page/TfmPGraph2Summary.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;

// READING P04 and P06 in year group 5, a pupil of year 5 without one, and one of year 6 (no
// average row for year 6) with P08.
std::vector<SynPupil> cohort() {
    // The surnames are in alphabetical order and the codes are picked so that sums and averages
    // come out exact.
    std::vector<SynPupil> out;
    const std::tuple<const char *, int, int> rows[] = {{"Able", 5, 4}, {"Bell", 5, 6}, {"Case", 5, 0}, {"Dale", 6, 8}};
    for (const auto &[surname, year, code] : rows) {
        SynPupil p;
        p.surname = surname;
        p.forename = "Ann";
        p.yearGroup = year;
        // A code of 0 in the rows means no result: the pupil gets no READING entry at all, and so
        // must not be counted as a result of zero.
        if (code) p.codes[0]["READING"] = code;
        out.push_back(p);
    }
    return out;
}

// A tree with the cohort above whose table of averages holds a single row, need ANY in year 5 with
// READING 4.5, so that the differences can be worked out by hand. The member reading is the place
// of the READING aspect in the subject list.
struct World {
    SynTree t{cohort()};
    std::size_t reading = 0;
    World() {
        t.openForAnalysis();
        core::TableComponent &averages = t.ctx.dmComparative.taAverages;
        averages.setIndexName("NEED_YEAR");
        // The table is closed before its mode changes, because zap needs exclusive use of a DBF
        // file. It is closed and opened again shared afterwards, so that the graph does not meet a
        // table locked by the set-up.
        if (averages.isOpen()) averages.close();
        averages.setExclusive(true);
        averages.open();
        averages.zap();
        averages.close();
        averages.setExclusive(false);
        averages.open();
        averages.append();
        averages.setField("MAIN_NEED", dbf::Value::text("ANY"));
        averages.setField("YEAR", dbf::Value::number(5));
        averages.setField("READING", dbf::Value::number(4.5));
        averages.post();
        const auto &aspects = t.ctx.lookups.Subjects.aspects;
        while (reading < aspects.size() && aspects[reading].resultField != "READING") ++reading;
    }
    // Walks the current year's table under whatever filter it has at the moment. The reset comes
    // first because countPupil adds to the running totals: without it the second call in the test
    // below would give 3 + 2 = 5 results instead of 2.
    void countAll(PGraph2Summary &g) {
        core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
        g.summary().reset();
        for (bool ok = m.first(); ok && !m.eof(); ok = m.next()) g.summary().countPupil(m);
    }
};

TEST(PGraph2Summary, CohortResultsAndComparison) {
    World w;
    // Stops the test before w.reading is used as an index; a list without READING would leave it
    // at the list's size.
    ASSERT_LT(w.reading, 26u);
    PGraph2Summary results(groupGraphParts(w.t.ctx), true, false, {.basisNeed = "Ignore"});
    EXPECT_EQ(results.mode(), "CohortResults");
    w.countAll(results);
    const AspectResult r = results.aspects()[w.reading];
    EXPECT_EQ(r.cohortCount, 3);
    // 4 + 6 + 8 from Able, Bell and Dale. Case has no result and adds neither to the sum nor to
    // the count.
    EXPECT_DOUBLE_EQ(r.cohortSum, 18);
    EXPECT_EQ(results.basisNeedText(), "");

    // Year 5 only, as the acceptance's group: 5.00 from two results.
    core::TableComponent &m = w.t.ctx.dmPupilData.taMinus0;
    m.setFilter("YEAR_GRP=5");
    w.countAll(results);
    EXPECT_EQ(results.aspects()[w.reading].cohortCount, 2);
    const ChartSpec chart = results.chart();
    const ChartPoint &bar = chart.at(results::Bars).points.at(w.reading);
    // (4 + 6) / 2 for Able and Bell. The mark on the bar shows the number of results, not the
    // average.
    EXPECT_DOUBLE_EQ(bar.y, 5.0);
    EXPECT_EQ(markText(chart.at(results::Bars), static_cast<int>(w.reading)), "2");
    // Dale of year 6 must be back in the table for the comparison, which checks that a pupil
    // without an average row is left out.
    m.clearFilter();

    PGraph2Summary cmp(groupGraphParts(w.t.ctx), true, true, {.basisNeed = "Ignore"});
    EXPECT_EQ(cmp.mode(), "CohortComparison");
    EXPECT_EQ(cmp.basisNeedText(), "Comparison against expectations ignores category of need");
    w.countAll(cmp);
    const AspectResult c = cmp.aspects()[w.reading];
    EXPECT_EQ(c.cohortCount, 2) << "the year 6 pupil has no average row";
    // The sum is of differences from the average: (4 - 4.5) + (6 - 4.5) = -0.5 + 1.5 = 1.0. Over
    // two pupils that makes the bar of 0.5 checked below.
    EXPECT_DOUBLE_EQ(c.cohortSum, 1.0);
    EXPECT_TRUE(c.hasScore);
    EXPECT_TRUE(cmp.summary().averageRowFound());
    const ChartSpec cc = cmp.chart();
    EXPECT_DOUBLE_EQ(cc.at(results::Bars).points.at(w.reading).y, 0.5);
    EXPECT_EQ(markText(cc.at(results::Bars), static_cast<int>(w.reading)), "2");
    const Axis &left = cc.axis(AxisSide::Left);
    // The comparison's axis reaches as far below zero as above it, since a difference can have
    // either sign.
    EXPECT_EQ(left.minimum, -1);
    EXPECT_EQ(left.maximum, 1);
    EXPECT_EQ(left.increment, 0.5);
}

TEST(PGraph2Summary, PrintedReport) {
    World w;
    // The footer's clock is passed in as a function with a fixed time, so the printed page does
    // not depend on when the test runs.
    TfmPGraph2Summary form(groupGraphParts(w.t.ctx), pupilChartParts(w.t.ctx), true, false,
                           {.filterText = "for all pupils", .basisNeed = "Ignore"},
                           [] { return reports::FooterTime{2011, 6, 1, 9, 30, 0}; });
    EXPECT_EQ(form.logic().title(w.t.ctx.dmPupilData.taMinus0),
              "Average TARLO assessment results by aspect for all pupils");
    const std::string pdf = tarlo::test::testOutputFolder("graphs") + "/cohort-summary.pdf";
    reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
    ASSERT_TRUE(layout.start());
    reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
    // Reading the file back as text tests what really reached the page, and not just the title
    // held by the form. On failure the whole text is shown.
    const std::string text = tarlo::test::runCommand("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Average TARLO assessment results by aspect for all pupils"), std::string::npos) << text;
    EXPECT_NE(text.find("number of pupil results for each aspect"), std::string::npos) << text;
    // Leaves a small picture of page 1 for looking at; nothing checks it.
    tarlo::test::runCommand("pdftoppm -png -r 60 -f 1 -l 1 '" + pdf + "' '" +
                            tarlo::test::testOutputFolder("graphs") + "/cohort-summary'");
}

}  // namespace
}  // namespace tarlo::graphs::test
