// The comparison windows on a 5,000-pupil LA tree with 16 earlier years, all schools: the whole
// refresh of the comparison of progress by aspect from last summer to now (the engine, the group
// summaries and the chart drawn at 1366 x 768; target under 3 s, the engine's share under 2 s),
// the spread of its largest bar (under 0.5 s), CompData.dbf written to a workbook (under 15 s)
// and the value-added graph of the largest NC-year cohort (under 0.5 s). Each also runs on a tree
// of 1,250 pupils, so that a cost growing faster than the tree shows, and prints its wall and CPU
// time and the memory it adds to the process.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "BenchTree.h"
#include "analysis/AnalysisContext.h"
#include "QtBenchApp.h"
#include "SilentUserInterface.h"
#include "WorkMeter.h"
#include "core/AppContext.h"
#include "analysis/ComparisonOptions.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/kinds/ComparisonRun.h"
#include "graphs/kinds/CompGrphNew2.h"
#include "graphs/kinds/CompGrphNew3.h"
#include "graphs/qt/ChartScene.h"
#include "reports/render/TableWorkbook.h"

namespace {

using namespace tarlo;

// Times four pieces of work behind the comparison windows, each on a started tree that is built
// once per pupil count and then shared. A benchmark fetches its tree, opens the comparison tables,
// makes a window and settles its options before the loop, so only the work between the meter's
// start and stop is measured. Three of them take their options from one helper; the value-added
// one searches for its own cohort first. The tables object is declared before the window and so
// outlives it. Clearing the school number widens the work to all schools.
struct ComparisonTree : bench::StartedTree {
    explicit ComparisonTree(int pupils) : StartedTree(bench::largeLaOptions(pupils), "the comparison windows") {
        ctx->installation.SchoolNumber.clear();
    }
};

// The first request for a size builds its tree and later ones get the same object, so changes made
// by one benchmark are there for the next. Callers fetch it before their loop, which keeps the
// build out of the figures. The map holds pointers, so a returned reference stays good when
// another size is added.
ComparisonTree &comparisonTree(int pupils = 5000) {
    static std::map<int, std::unique_ptr<ComparisonTree>> trees;
    std::unique_ptr<ComparisonTree> &tree = trees[pupils];
    if (!tree) tree = std::make_unique<ComparisonTree>(pupils);
    return *tree;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The window's choices by aspect from last summer to the current result, not yet drawn.
analysis::ComparisonOptions byAspect(graphs::CompGrphNew1 &w, core::AppContext &ctx) {
    // The form is created before its option parts are read, and the options then go back to the
    // window before any choice is made.
    w.FormCreate();
    analysis::ComparisonOptions o(w.optionParts());
    w.selectionChanged(o);
    o.chooseGraphType(1);
    o.plotBy(false);
    // Points are counted from the oldest year, with the current result last: 16 earlier years give
    // 15 for last summer and 16 for now. At least one earlier year is needed, or the first index
    // would be -1.
    const int current = ctx.years.HistoryYearCount;
    o.choosePoint(true, current - 1);
    o.choosePoint(false, current);
    return o;
}

void ComparisonRefreshByAspect(benchmark::State &state) {
    bench::ensureQtApplication();
    ComparisonTree &tree = comparisonTree(static_cast<int>(state.range(0)));
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::CompGrphNew1 w(analysis::compDataParts(*tree.ctx), tree.ui);
    const analysis::ComparisonOptions o = byAspect(w, *tree.ctx);
    QImage image(1366, 768, QImage::Format_ARGB32);
    double drawSeconds = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        graphs::drawComparison(w, tree.ui, o);
        // This clock runs inside the metered stretch, so the drawing time is part of the total,
        // and subtracting it leaves the share of the refresh itself.
        const auto start = Clock::now();
        QPainter painter(&image);
        graphs::qt::paintChart(w.chart(), painter, QRectF(0, 0, 1000, 700));
        // Ending the painter before the clock is read counts any work it finishes at the end.
        painter.end();
        drawSeconds += seconds(start);
        meter.stop();
        if (!w.outputsEnabled()) state.SkipWithError("no graph was drawn");
    }
    meter.report(state);
    // The sum over all iterations is divided by their number: 0.6 s over three iterations prints
    // as 0.2.
    state.counters["draw s"] = benchmark::Counter(drawSeconds, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = tree.ctx->dmTemporary.taCompData.recordCount();
    state.counters["bars"] = static_cast<double>(w.bars().size());
}
BENCHMARK(ComparisonRefreshByAspect)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void SpreadOfTheLargestBar(benchmark::State &state) {
    ComparisonTree &tree = comparisonTree(static_cast<int>(state.range(0)));
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::CompGrphNew1 w(analysis::compDataParts(*tree.ctx), tree.ui);
    const analysis::ComparisonOptions o = byAspect(w, *tree.ctx);
    graphs::drawComparison(w, tree.ui, o);
    // Equal bars keep the earliest: counts of 12, 40 and 40 give index 1. With no bars it stays 0,
    // which is why the pupils counter below checks for an empty list.
    int largest = 0;
    for (std::size_t i = 0; i < w.bars().size(); ++i)
        if (w.bars()[i].groupCount > w.bars()[std::size_t(largest)].groupCount) largest = int(i);
    int bands = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        (void)w.BarSeriesDblClick(o, largest, [&](const graphs::SpreadParams &params) {
            // The spread window is built and filled inside the callback, so its whole cost falls
            // within the timing. The band count leaves through the captured variable and stays 0
            // if the callback is not called.
            graphs::CompGrphNew2 spread(graphs::spreadParts(analysis::compDataParts(*tree.ctx)), params);
            spread.FormCreate();
            bands = spread.SpreadBandCount();
            return false;
        });
        meter.stop();
    }
    meter.report(state);
    state.counters["pupils"] = w.bars().empty() ? 0 : w.bars()[std::size_t(largest)].groupCount;
    state.counters["bands"] = bands;
}
BENCHMARK(SpreadOfTheLargestBar)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

void CompDataToWorkbook(benchmark::State &state) {
    ComparisonTree &tree = comparisonTree(static_cast<int>(state.range(0)));
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::CompGrphNew1 w(analysis::compDataParts(*tree.ctx), tree.ui);
    const analysis::ComparisonOptions o = byAspect(w, *tree.ctx);
    // Untimed: the refresh has to come first, as the loop writes out the table it works on.
    graphs::drawComparison(w, tree.ui, o);
    const std::string path = tree.dir.file("comparison.xlsx");
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        reports::writeTableWorkbook(tree.ctx->dmTemporary.taCompData, path, "Sheet1");
        meter.stop();
    }
    meter.report(state);
    state.counters["rows"] = tree.ctx->dmTemporary.taCompData.recordCount();
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);
}
BENCHMARK(CompDataToWorkbook)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

void ValueAddedLargestCohort(benchmark::State &state) {
    ComparisonTree &tree = comparisonTree(static_cast<int>(state.range(0)));
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::ValueAddedTables valueAdded(analysis::compDataParts(*tree.ctx));
    graphs::CompGrphNew3 w(analysis::compDataParts(*tree.ctx));
    analysis::ValueAddedOptions o = graphs::valueAddedOptions(analysis::compDataParts(*tree.ctx));
    w.FormCreate(o.choice());
    // Every pupil of the cohort, whatever the need.
    const auto &needs = o.basisNeedItems();
    // The position in the list is the choice's index, so the list must hold "Ignore"; otherwise
    // the index would be one past the last item.
    o.chooseBasisNeed(static_cast<int>(std::find(needs.begin(), needs.end(), "Ignore") - needs.begin()));
    // Starting at -1 lets even a cohort of no pupils qualify, and leaves -1 to mean that none had
    // two points.
    int largest = -1, most = -1;
    for (int i = 0; i < static_cast<int>(o.ncYearItems().size()); ++i) {
        o.chooseNcYear(i);
        // The choice must be applied before the count is read, since the window's text describes
        // the cohort last applied.
        w.apply(o.choice(), false);
        if (std::stoi(w.pupilCountText()) > most && o.yearItems().size() >= 2) {
            most = std::stoi(w.pupilCountText());
            largest = i;
        }
    }
    if (largest < 0) {
        state.SkipWithError("no cohort has two points");
        return;
    }
    // The search leaves the last cohort chosen, so the largest is chosen again before its years
    // are read.
    o.chooseNcYear(largest);
    const int current = static_cast<int>(o.yearItems().size()) - 1;
    // The end is the item whose text begins with "Current", or the last item if none does; the
    // start is the one before it. With "Current" third of three, the end is 2 and the start 1.
    int end = current;
    for (int i = 0; i <= current; ++i)
        if (o.yearItems()[std::size_t(i)].text.rfind("Current", 0) == 0) end = i;
    o.chooseStart(end - 1);
    o.chooseEnd(end);
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        w.apply(o.choice(), o.yearRefusal().empty());
        meter.stop();
    }
    meter.report(state);
    state.counters["pupils"] = most;
    // An empty text counts as 0, because std::stoi throws on it.
    state.counters["with data"] = w.dataCountText().empty() ? 0 : std::stoi(w.dataCountText());
    state.counters["marks"] = static_cast<double>(w.chart().at(graphs::SeriesMarks).points.size());
}
BENCHMARK(ValueAddedLargestCohort)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
