// The pupil browser's grid over the effective year's table of a 30,000-pupil Vorn tree in the
// browser's order (SCHNAMEPUP): opening to the first rows shown, a selection change ("NC Year
// equals", a filter) and scrolling to the end, with the rows read a page at a time (as the
// browser reads them) and, to compare, every row at once. "held" is the number of rows whose
// values the grid holds at the end.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QCoreApplication>

#include "BenchSupport.h"
#include "core/components/binding/CursorTableModel.h"
#include "core/components/binding/DataSource.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

constexpr int kShown = 30;  // rows a browser shows at once

struct VornYear {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    std::string yearTable;
    VornYear() {
        options.outDir = dir.file("vorn");
        options.type = mkdemo::InstallType::Vorn;
        mkdemo::writeDemoTree(options);
        yearTable = options.outDir + "/Data/PPD/" + std::to_string(options.year) + ".dbf";
    }
};

const VornYear &vornYear() {
    static const auto tree = std::make_unique<VornYear>();
    return *tree;
}

std::vector<components::CursorColumn> browserColumns() {
    return {{.field = "TO_PRINT"}, {.field = "SURNAME"},  {.field = "FORENAME"},
            {.field = "CLASS"},    {.field = "YEAR_GRP"}, {.field = "SCHOOL_NUM"}};
}

// Reads the cells of `kShown` rows from `first`, as a view painting them does.
void paintRows(components::CursorTableModel &model, int first) {
    for (int r = first; r < first + kShown && r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
}

struct Grid {
    dbf::Cursor table;
    components::DataSource source{&table};
    std::unique_ptr<components::CursorTableModel> model;
    explicit Grid(bool windowed) {
        table.open(vornYear().yearTable, {.password = vornYear().options.password});
        table.setOrder("SCHNAMEPUP");
        table.first();
        model = std::make_unique<components::CursorTableModel>(source, browserColumns());
        if (windowed) model->setWindow(64, 4);
    }
};

void BrowserGridOpens(benchmark::State &state) {
    const bool windowed = state.range(0) != 0;
    vornYear();
    int held = 0;
    for (auto _ : state) {
        Grid g(windowed);
        paintRows(*g.model, 0);
        held = g.model->heldRows();
    }
    state.counters["held"] = held;
}

void BrowserGridSelectionChange(benchmark::State &state) {
    const bool windowed = state.range(0) != 0;
    Grid g(windowed);
    int i = 0;
    for (auto _ : state) {
        g.table.setFilter(i++ % 2 ? "YEAR_GRP = 7" : "YEAR_GRP = 9");
        g.model->reload();
        paintRows(*g.model, 0);
    }
    state.counters["rows"] = g.model->rowCount();
    state.counters["held"] = g.model->heldRows();
}

void BrowserGridScrollsToTheEnd(benchmark::State &state) {
    const bool windowed = state.range(0) != 0;
    Grid g(windowed);
    for (auto _ : state)
        for (int first = 0; first < g.model->rowCount(); first += kShown) paintRows(*g.model, first);
    state.counters["rows"] = g.model->rowCount();
    state.counters["held"] = g.model->heldRows();
}

}  // namespace

BENCHMARK(BrowserGridOpens)->ArgName("windowed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BrowserGridSelectionChange)
    ->ArgName("windowed")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BrowserGridScrollsToTheEnd)
    ->ArgName("windowed")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
