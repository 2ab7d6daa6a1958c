// The results summary graph: the bars of a group counted over the levels of PAxis.dbf, its titles,
// and the report printed to PDF and read back by pdftotext.

#include <gtest/gtest.h>

#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/SummaryGraph.h"
#include "graphs/page/TfmSummaryGraph.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tests/analysis/SynTree.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::graphs::test {
namespace {

using analysis::test::SynPupil;
using analysis::test::SynTree;

std::vector<SynPupil> classFourB(const std::vector<int> &codes) {
    std::vector<SynPupil> out;
    const char *names[] = {"Able", "Bell", "Case", "Dale", "Eyre"};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        SynPupil p;
        p.surname = names[i];
        p.forename = "Ann";
        p.yearGroup = 5;
        p.cls = "4B";
        if (codes[i]) p.codes[0]["READING"] = codes[i];
        out.push_back(p);
    }
    return out;
}

TEST(SummaryGraph, CountsAGroupOverTheLevels) {
    // SYN code n scores n: 1, 4, 4 and 22 fall at the levels of index 0, 6, 6 and 23.
    SynTree t(classFourB({1, 4, 4, 22, 0}));
    t.openForAnalysis();
    SummaryGraph g(groupGraphParts(t.ctx), "READING", {});
    EXPECT_EQ(g.displayName(), "'Reading'");
    EXPECT_EQ(g.scale(), "NC");
    ASSERT_EQ(g.levels().size(), 28u);
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    for (bool ok = m.first(); ok && !m.eof(); ok = m.next()) g.summary().countPupil(m);
    EXPECT_EQ(g.summary().total(), 4) << "the pupil without a result is not counted";
    const ChartSpec chart = g.chart();
    ASSERT_EQ(chart.at(0).points.size(), 28u);
    std::vector<double> expected(28, 0);
    expected[0] = 25;
    expected[6] = 50;
    expected[23] = 25;
    for (std::size_t i = 0; i < 28; ++i) EXPECT_DOUBLE_EQ(chart.at(0).points[i].y, expected[i]) << i;
    EXPECT_EQ(chart.at(0).points[0].label, g.levels()[0]);
    EXPECT_EQ(chart.axis(AxisSide::Bottom).minimum, -0.5);
    EXPECT_EQ(chart.axis(AxisSide::Bottom).maximum, 27.5);

    // A score beyond the last level counts neither at a level nor in the total.
    m.goTo(5);
    m.edit();
    m.setField("READING", dbf::Value::number(36));
    m.post();
    g.summary().reset();
    g.summary().countPupil(m);
    EXPECT_EQ(g.summary().total(), 0);
    const ChartSpec empty = g.chart();
    for (const ChartPoint &p : empty.at(0).points) EXPECT_EQ(p.y, 0);

    SummaryGraph interact(groupGraphParts(t.ctx), "INTERACT", {});
    EXPECT_EQ(interact.scale(), "PS");
    EXPECT_EQ(interact.levels().size(), 18u);
}

TEST(SummaryGraph, TitlesAndThePrintedReport) {
    SynTree t(classFourB({1, 4, 4, 22}));
    t.openForAnalysis("CLASS");
    TfmSummaryGraph form(groupGraphParts(t.ctx), pupilChartParts(t.ctx), "READING", {.filterText = "for all pupils", .groupField = "CLASS"}, [] { return reports::FooterTime{2011, 6, 1, 9, 30, 0}; });
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    m.first();
    EXPECT_EQ(form.logic().title(m), "TARLO results summary for 'Reading' for Class 4B");
    const std::string pdf = tarlo::test::testOutputFolder("graphs") + "/summary-graph.pdf";
    reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
    ASSERT_TRUE(layout.start());
    reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
    const std::string text = tarlo::test::runCommand("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("TARLO results summary for 'Reading' for Class 4B"), std::string::npos) << text;
    EXPECT_NE(text.find("This report shows the percentages of pupils scoring within each outcome level for "
                        "'Reading'."),
              std::string::npos);
    EXPECT_EQ(form.logic().summary().total(), 4);
    tarlo::test::runCommand("pdftoppm -png -r 60 -f 1 -l 1 '" + pdf + "' '" +
                            tarlo::test::testOutputFolder("graphs") + "/summary-graph'");
}

// The page title and the group heading beside it follow the group report window's choices: its
// filter text and its group field.
TEST(SummaryGraph, TitleAndHeadingFollowTheRequest) {
    SynTree t(classFourB({1, 4}));
    t.openForAnalysis("CLASS");
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    struct Case {
        const char *filter, *groupField, *title, *heading;
    } cases[] = {
        {"for all pupils", "", "for all pupils", ""},
        {"for all pupils", "CLASS", "for Class 4B", ""},
        {"for NC Year Y05", "", "for NC Year Y05", ""},
        {"for NC Year Y05", "CLASS", "for NC Year Y05", "Class 4B"},
    };
    for (const Case &c : cases) {
        SummaryGraph g(groupGraphParts(t.ctx), "READING", {.filterText = c.filter, .groupField = c.groupField});
        m.first();
        EXPECT_EQ(g.title(m), std::string("TARLO results summary for 'Reading' ") + c.title) << c.filter << c.groupField;
        EXPECT_EQ(g.groupHeader(m), c.heading) << c.filter << " " << c.groupField;
    }
}

// Boys and girls separately: the sex is a looked-up field of the year table, read for the title
// and for the report's groups (class, then sex), each group a page of its own chart.
TEST(SummaryGraph, BoysAndGirlsSeparately) {
    std::vector<SynPupil> pupils = classFourB({1, 4, 4, 22});
    // In the program the report's order puts the sexes of a group apart; here the names do.
    for (std::size_t i = 0; i < pupils.size(); ++i) pupils[i].sex = i < 2 ? "M" : "F";
    SynTree t(pupils);
    t.openForAnalysis("CLASS");
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    const reports::GroupReportRequest bySex{.filterText = "for NC Year Y05", .groupBySex = true, .groupField = "CLASS"};
    SummaryGraph g(groupGraphParts(t.ctx), "READING", bySex);
    m.first();
    EXPECT_EQ(g.title(m), "TARLO results summary for 'Reading' for boys only for NC Year Y05");
    TfmSummaryGraph form(groupGraphParts(t.ctx), pupilChartParts(t.ctx), "READING", bySex, [] { return reports::FooterTime{2011, 6, 1, 9, 30, 0}; });
    const std::string pdf = tarlo::test::testOutputFolder("graphs") + "/summary-graph-by-sex.pdf";
    reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
    ASSERT_TRUE(layout.start());
    reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
    const std::string text = tarlo::test::runCommand("pdftotext -layout '" + pdf + "' -");
    const auto count = [&text](const std::string &what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("TARLO results summary for 'Reading' for boys only for NC Year Y05"), 1) << text;
    EXPECT_EQ(count("TARLO results summary for 'Reading' for girls only for NC Year Y05"), 1) << text;
    EXPECT_LT(text.find("boys only"), text.find("girls only"));
}

}  // namespace
}  // namespace tarlo::graphs::test
