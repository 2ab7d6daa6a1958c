// The percentile graph and the chart-mark pupil list on a 5,000-pupil LA tree, all schools:
// "Plot current results" for Reading, need ignored (the school plot counted into the chart; target
// under 0.5 s) and a pupil list of 5,000 lines filled, measured and placed (target under 0.3 s).
// The group average scores graph of all 5,000 pupils (500 pages of charts) from P6Data.dbf as
// LoadP6Data fills it: its first page laid out (target under 0.5 s) and the whole PDF (under 30 s).
// Each runs at a quarter of that size too (a 1,250-pupil tree, a list of 1,250 lines), so that a
// cost growing faster than the pupils shows, and prints its wall and CPU time and the memory it
// adds to the process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchTree.h"
#include "QtBenchApp.h"
#include "SilentUserInterface.h"
#include "WorkMeter.h"
#include "core/AppContext.h"
#include "core/conversions/Subjects.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/PercentileGraph.h"
#include "graphs/kinds/PupilGraphPages.h"
#include "graphs/page/TfmPLevelGraph6.h"
#include "graphs/qt/TfmChartMarksPopup.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"

namespace {

using namespace tarlo;

struct GraphTree : bench::StartedTree {
    explicit GraphTree(int pupils) : StartedTree(bench::largeLaOptions(pupils), "the graph reports") {
        ctx->installation.SchoolNumber.clear();
        // Every pupil with a result plotted: the need ignored.
        ctx->analysis.BasisNeedSetting = 0;
        for (core::TableComponent *pctl : {&ctx->dmComparative.taPercentiles, &ctx->dmComparative.taPercentilesFitted}) {
            pctl->setIndexName("NEEDSUBJYR");
            if (!pctl->isOpen()) pctl->open();
        }
        ctx->dmPupilData.taMinus0.setIndexName("SCHNAMEPUP");
        if (!ctx->dmPupilData.taMinus0.isOpen()) ctx->dmPupilData.taMinus0.open();
    }
    // P6Data.dbf once filled (groupAverageData).
    bool p6Loaded = false;
    graphs::GraphSettings settings;
    std::unique_ptr<graphs::ProgressGraphOptions> options;
};

// One tree of each size for the whole run.
GraphTree &graphTree(int pupils) {
    static std::map<int, std::unique_ptr<GraphTree>> trees;
    std::unique_ptr<GraphTree> &tree = trees[pupils];
    if (!tree) tree = std::make_unique<GraphTree>(pupils);
    return *tree;
}

void PercentilePlotCurrentResults(benchmark::State &state) {
    GraphTree &tree = graphTree(static_cast<int>(state.range(0)));
    graphs::PercentileGraph g(graphs::pupilChartParts(*tree.ctx), tree.ui, "Standard");
    analysis::PercentileOptions options = graphs::percentileOptions(graphs::pupilChartParts(*tree.ctx));
    g.FormCreate(options.choice());
    int reading = -1;
    for (std::size_t i = 0; i < options.subjectItems().size(); ++i)
        if (core::SubjectNameToCode(tree.ctx->lookups.Subjects, options.subjectItems()[i]) == "READING")
            reading = static_cast<int>(i);
    if (reading < 0) {
        state.SkipWithError("no Reading in the subject list");
        return;
    }
    options.chooseSubject(reading);
    g.apply(options.choice());
    std::size_t pupils = 0;
    bench::WorkMeter meter;
    analysis::PercentileView shown, hidden;
    shown.school = true;
    for (auto _ : state) {
        // Each time from hidden: only a change of view plots the school's results.
        g.show(hidden);
        meter.start();
        g.show(shown);
        meter.stop();
        pupils = 0;
        for (const graphs::SchoolMark &m : g.schoolMarks()) pupils += m.lines.size();
    }
    meter.report(state);
    state.counters["points"] = static_cast<double>(g.schoolMarks().size());
    state.counters["pupils"] = static_cast<double>(pupils);
    g.FormClose();
}
BENCHMARK(PercentilePlotCurrentResults)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The argument is the list's lines (on the tree of as many pupils).
void PupilListOfLines(benchmark::State &state) {
    bench::ensureQtApplication();
    const int count = static_cast<int>(state.range(0));
    GraphTree &tree = graphTree(count);
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(std::to_string(i) + "=9991234, Pupil" + std::to_string(i) +
                        ", Ann (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ     TARLO: P03 to 14, Pctl +43, "
                        "Pts +6.00");
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        graphs::ChartMarksFields f;
        f.PupilLines = lines;
        f.CallerName = "CompGrphNew1";
        f.HidePmPart = true;
        f.IsChartMark = true;
        graphs::ChartMarksPopup logic(graphs::chartMarksParts(*tree.ctx), tree.ui, f, {});
        logic.caption = "Class: 4B, above expected progress";
        graphs::qt::TfmChartMarksPopup window(logic);
        window.prepare(QPoint(100, 100));
        benchmark::DoNotOptimize(window.width());
        meter.stop();
    }
    meter.report(state);
    tree.ctx->dmPupilData.taMinus0.clearSelection();
}
BENCHMARK(PupilListOfLines)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// P6Data.dbf for Language and Literacy over every pupil, default years, once.
graphs::YearSeriesTable groupAverageData(GraphTree &tree) {
    core::AppContext &ctx = *tree.ctx;
    if (!tree.options) tree.options = std::make_unique<graphs::ProgressGraphOptions>(ctx.years, ctx.targets, tree.settings);
    graphs::ProgressGraphOptions &options = *tree.options;
    if (!tree.p6Loaded) {
        for (int slot = 1; slot <= std::min(ctx.years.HistoryYearCount, core::kSlotCount - 1); ++slot) {
            core::TableComponent &t = ctx.dmPupilData.taMinus(slot);
            t.setIndexName("PUPIL_ID");
            if (!t.isOpen()) t.open();
        }
        core::TableComponent &p6 = ctx.dmTemporary.taP6Data;
        const graphs::LevelGraphs graphs(graphs::levelGraphSources(graphs::pupilChartParts(ctx), [] { return std::string("Ignore"); }),
                                         options, tree.settings);
        graphs::P6Grouping grouping;
        grouping.reportGroupField = "CLASS";
        graphs::WorkingTable working{p6,
                                     [&p6](bool exclusive) {
                                         p6.setExclusive(exclusive);
                                         p6.open();
                                     },
                                     [&p6] {
                                         if (p6.isOpen()) p6.close();
                                         p6.setExclusive(false);
                                     }};
        tree.p6Loaded = graphs.LoadP6Data("LL", ctx.dmPupilData.taMinus0, working, grouping, tree.ui);
        if (tree.p6Loaded) p6.setIndexName("GROUP_KEY");
    }
    return graphs::chooseYearSeries(options, ctx.years.HistoryYearCount);
}

void GroupAverageGraphFirstPage(benchmark::State &state) {
    bench::ensureQtApplication();
    GraphTree &tree = graphTree(static_cast<int>(state.range(0)));
    const graphs::YearSeriesTable yearSlots = groupAverageData(tree);
    const reports::GroupReportRequest byClass{.groupField = "CLASS"};
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        graphs::TfmPLevelGraph6 form(graphs::pupilChartParts(*tree.ctx), tree.ctx->dmTemporary.taP6Data, "LL", yearSlots, byClass);
        reports::ReportLayout layout(form.report(), reports::RenderTarget::Preview);
        reports::Page page;
        if (!layout.next(page)) {
            state.SkipWithError("no first page");
            return;
        }
        benchmark::DoNotOptimize(page.pictures.size());
        meter.stop();
    }
    meter.report(state);
    state.counters["rows"] = static_cast<double>(tree.ctx->dmTemporary.taP6Data.recordCount());
}
BENCHMARK(GroupAverageGraphFirstPage)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void GroupAverageGraphPdf(benchmark::State &state) {
    bench::ensureQtApplication();
    GraphTree &tree = graphTree(static_cast<int>(state.range(0)));
    const graphs::YearSeriesTable yearSlots = groupAverageData(tree);
    const reports::GroupReportRequest byClass{.groupField = "CLASS"};
    const std::string pdf = tree.dir.file("group-average-graph.pdf");
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        graphs::TfmPLevelGraph6 form(graphs::pupilChartParts(*tree.ctx), tree.ctx->dmTemporary.taP6Data, "LL", yearSlots, byClass);
        reports::ReportLayout layout(form.report(), reports::RenderTarget::File);
        if (!layout.start()) {
            state.SkipWithError("no pages");
            return;
        }
        reports::PdfExporter().write(layout, pdf, {form.report().title, {}});
        meter.stop();
    }
    meter.report(state);
}
BENCHMARK(GroupAverageGraphPdf)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
