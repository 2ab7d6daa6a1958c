// The progress engine and its group summaries on LA trees of 1,250 and 5,000 pupils with 16
// earlier years, tables encrypted and opened shared as the program opens them: both builds over
// every pupil by aspect (about 114,000 rows at 5,000 pupils; the engine's target under 1 s and
// under 100 MB of its own, growing no faster than its rows) and over one NC-year cohort by subject
// (under 0.3 s). Each size reports the engine's wall and CPU time and the memory it adds to the
// process, beside the process's peak, and the memory the summaries read from its rows add. The
// largest analysis a desktop runs, every pupil of a Vorn tree of 30,000 pupils (several LAs) by
// aspect, runs beside one of 7,500.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "BenchSupport.h"
#include "analysis/AnalysisContext.h"
#include "BenchTree.h"
#include "SilentUserInterface.h"
#include "WorkMeter.h"
#include "analysis/CompData.h"
#include "analysis/CompResults.h"
#include "core/AppContext.h"
#include "core/pupildata/YearTables.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

mkdemo::DemoOptions treeOptions(int pupils, mkdemo::InstallType type) {
    mkdemo::DemoOptions o = bench::largeLaOptions(pupils);
    o.type = type;
    return o;
}

struct AnalysisTree : bench::StartedTree {
    explicit AnalysisTree(int pupils, mkdemo::InstallType type = mkdemo::InstallType::La)
        : StartedTree(treeOptions(pupils, type), "the progress engine") {
        // What the analysis window's launcher opens.
        core::OpenYearTablesUpTo(core::yearTableSet(*ctx), 16);
        for (core::TableComponent *t : {&ctx->dmPupilData.taMinus0, &ctx->dmPupilData.taPupils,
                                        &ctx->dmComparative.taPercentilesFitted, &ctx->dmLookup.taPgQuartiles})
            if (!t->isOpen()) t->open();
        ctx->dmPupilData.taMinus0.setOrder("SCHNAMEPUP");
        reopenResults();
    }
    void reopenResults() {
        for (core::TableComponent *t : {&ctx->dmTemporary.taCompData, &ctx->dmTemporary.taCompResults}) {
            t->close();
            t->setExclusive(true);
            t->open();
        }
    }
};

// One tree of each size for the whole run: the sizes interleave.
AnalysisTree &analysisTree(int pupils, mkdemo::InstallType type = mkdemo::InstallType::La) {
    static std::map<std::pair<int, mkdemo::InstallType>, std::unique_ptr<AnalysisTree>> trees;
    std::unique_ptr<AnalysisTree> &tree = trees[{pupils, type}];
    if (!tree) tree = std::make_unique<AnalysisTree>(pupils, type);
    return *tree;
}

analysis::ComparisonPoints lastYearToNow() {
    analysis::ComparisonPoints p;
    p.start.offset = -1;
    p.start.slot = 1;
    p.end.offset = 0;
    p.end.slot = 0;
    return p;
}

// The meter measures the engine (BuildCompData) alone; the summaries are timed beside it.
void runBuilds(benchmark::State &state, AnalysisTree &tree, const analysis::CompDataRequest &data,
               const analysis::CompResultsRequest &summary) {
    const analysis::ComparisonPoints points = lastYearToNow();
    std::size_t rows = 0;
    double resultsSeconds = 0;
    bench::WorkMeter meter, resultsMeter;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // Opened afresh for each build, as the window that builds it opens it, so that what the
        // engine keeps of the table counts in each build's memory.
        state.PauseTiming();
        tree.reopenResults();
        state.ResumeTiming();
        meter.start();
        analysis::BuildCompData(analysis::compDataParts(*tree.ctx), tree.ui, points, data);
        meter.stop();
        const auto middle = Clock::now();
        resultsMeter.start();
        const analysis::CompResults results = analysis::BuildCompResults(
            analysis::compResultsParts(analysis::compDataParts(*tree.ctx)), points.end, summary);
        resultsMeter.stop();
        resultsSeconds += std::chrono::duration<double>(Clock::now() - middle).count();
        rows = tree.ctx->dmTemporary.taCompData.recordCount();
        benchmark::DoNotOptimize(results.counters.CountComparableTotal);
    }
    meter.report(state);
    state.counters["CompResults s"] = benchmark::Counter(resultsSeconds, benchmark::Counter::kAvgIterations);
    state.counters["CompResults own MB"] = resultsMeter.ownMegabytes();
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["own KB/row"] = rows ? meter.ownMegabytes() * 1024 / static_cast<double>(rows) : 0;
}

void CompDataAllPupilsByAspect(benchmark::State &state) {
    analysis::CompDataRequest data;
    data.byGroup = false;
    data.byAspect = true;
    data.basisNeed = "Default";
    AnalysisTree &tree = analysisTree(static_cast<int>(state.range(0)));
    tree.ctx->dmPupilData.taMinus0.clearFilter();
    runBuilds(state, tree, data, {.byGroup = false, .bySubject = true});
}
BENCHMARK(CompDataAllPupilsByAspect)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void CompDataVornTreeAllPupilsByAspect(benchmark::State &state) {
    analysis::CompDataRequest data;
    data.byGroup = false;
    data.byAspect = true;
    data.basisNeed = "Default";
    AnalysisTree &tree = analysisTree(static_cast<int>(state.range(0)), mkdemo::InstallType::Vorn);
    tree.ctx->dmPupilData.taMinus0.clearFilter();
    runBuilds(state, tree, data, {.byGroup = false, .bySubject = true});
}
BENCHMARK(CompDataVornTreeAllPupilsByAspect)->Arg(7500)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A comparison run (the engine and its summaries, as above) and then the first report over its
// rows: CompData.dbf opened shared as a report opens it, in the movement report's order, and read
// through once. The meter covers all three; "report s" and "report CPU s" the report's part alone.
void CompDataVornTreeThenMovementReportOrder(benchmark::State &state) {
    analysis::CompDataRequest data;
    data.byGroup = false;
    data.byAspect = true;
    data.basisNeed = "Default";
    AnalysisTree &tree = analysisTree(static_cast<int>(state.range(0)), mkdemo::InstallType::Vorn);
    tree.ctx->dmPupilData.taMinus0.clearFilter();
    const analysis::ComparisonPoints points = lastYearToNow();
    bench::WorkMeter meter, reportMeter;
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tree.reopenResults();
        state.ResumeTiming();
        meter.start();
        analysis::BuildCompData(analysis::compDataParts(*tree.ctx), tree.ui, points, data);
        const analysis::CompResults results = analysis::BuildCompResults(
            analysis::compResultsParts(analysis::compDataParts(*tree.ctx)), points.end,
            {.byGroup = false, .bySubject = true});
        benchmark::DoNotOptimize(results.counters.CountComparableTotal);
        reportMeter.start();
        core::TableComponent &compData = tree.ctx->dmTemporary.taCompData;
        compData.close();
        compData.setExclusive(false);
        compData.open();
        compData.setOrder("GROUP_NAME");
        rows = 0;
        for (bool on = compData.first(); on && !compData.eof(); on = compData.next()) {
            benchmark::DoNotOptimize(compData.field("FULLNAME"));
            ++rows;
        }
        compData.close();
        compData.setExclusive(true);
        compData.open();
        reportMeter.stop();
        meter.stop();
    }
    meter.report(state);
    state.counters["report s"] = reportMeter.wallSeconds();
    state.counters["report CPU s"] = reportMeter.cpuSeconds();
    state.counters["report written MB"] = reportMeter.writtenMegabytes();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(CompDataVornTreeThenMovementReportOrder)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

void CompDataNcYearCohortBySubject(benchmark::State &state) {
    analysis::CompDataRequest data;
    data.byGroup = false;
    data.bySubject = true;
    AnalysisTree &tree = analysisTree(static_cast<int>(state.range(0)));
    core::TableComponent &year = tree.ctx->dmPupilData.taMinus0;
    year.setFilter("YEAR_GRP=6");
    runBuilds(state, tree, data, {.byGroup = false, .bySubject = true});
    state.counters["pupils"] = year.count();
    year.clearFilter();
}
BENCHMARK(CompDataNcYearCohortBySubject)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
