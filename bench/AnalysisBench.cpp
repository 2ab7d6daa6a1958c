// The progress engine and its group summaries on a 5,000-pupil LA tree with 16 earlier years,
// tables encrypted: both builds over every pupil by aspect (130,000 rows; target under 5 s) and
// over one NC-year cohort by subject (under 0.3 s). The process's peak memory is reported with
// each.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "SilentUserInterface.h"
#include "analysis/CompData.h"
#include "analysis/CompResults.h"
#include "core/AppContext.h"
#include "core/pupildata/YearTables.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

struct AnalysisTree : bench::StartedTree {
    AnalysisTree() : StartedTree(bench::largeLaOptions(), "the progress engine") {
        ctx->pupilSelection.BasisNeedChoice = "Default";
        // What the analysis window's launcher opens.
        core::OpenYearTablesUpTo(*ctx, 16);
        for (core::TableComponent *t : {&ctx->dmPupilData.taMinus0, &ctx->dmPupilData.taPupils,
                                        &ctx->dmComparative.taPercentilesFitted, &ctx->dmLookup.taPgQuartiles})
            if (!t->isOpen()) t->open();
        ctx->dmPupilData.taMinus0.setOrder("SCHNAMEPUP");
        for (core::TableComponent *t : {&ctx->dmTemporary.taCompData, &ctx->dmTemporary.taCompResults}) {
            t->close();
            t->setExclusive(true);
            t->open();
        }
    }
};

AnalysisTree &analysisTree() {
    static AnalysisTree tree;
    return tree;
}

analysis::ComparisonPoints lastYearToNow() {
    analysis::ComparisonPoints p;
    p.start.offset = -1;
    p.start.slot = 1;
    p.end.offset = 0;
    p.end.slot = 0;
    return p;
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024;
}

void runBuilds(benchmark::State &state, const analysis::CompDataRequest &data, const analysis::CompResultsRequest &summary) {
    AnalysisTree &tree = analysisTree();
    const analysis::ComparisonPoints points = lastYearToNow();
    std::size_t rows = 0;
    double dataSeconds = 0, resultsSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        analysis::BuildCompData(*tree.ctx, tree.ui, points, data);
        const auto middle = Clock::now();
        const analysis::CompResults results = analysis::BuildCompResults(*tree.ctx, points.end, summary);
        dataSeconds += std::chrono::duration<double>(middle - start).count();
        resultsSeconds += std::chrono::duration<double>(Clock::now() - middle).count();
        rows = tree.ctx->dmTemporary.taCompData.recordCount();
        benchmark::DoNotOptimize(results.counters.CountComparableTotal);
    }
    // Each build's share of the time.
    state.counters["CompData s"] = benchmark::Counter(dataSeconds, benchmark::Counter::kAvgIterations);
    state.counters["CompResults s"] = benchmark::Counter(resultsSeconds, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak MB"] = peakMegabytes();
}

void CompDataAllPupilsByAspect(benchmark::State &state) {
    analysis::CompDataRequest data;
    data.byGroup = false;
    data.byAspect = true;
    analysisTree().ctx->dmPupilData.taMinus0.clearFilter();
    runBuilds(state, data, {.byGroup = false, .bySubject = true});
}
BENCHMARK(CompDataAllPupilsByAspect)->Unit(benchmark::kMillisecond)->Iterations(3);

void CompDataNcYearCohortBySubject(benchmark::State &state) {
    analysis::CompDataRequest data;
    data.byGroup = false;
    data.bySubject = true;
    core::TableComponent &year = analysisTree().ctx->dmPupilData.taMinus0;
    year.setFilter("YEAR_GRP=6");
    runBuilds(state, data, {.byGroup = false, .bySubject = true});
    state.counters["pupils"] = year.count();
    year.clearFilter();
}
BENCHMARK(CompDataNcYearCohortBySubject)->Unit(benchmark::kMillisecond);

}  // namespace
