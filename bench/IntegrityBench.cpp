// The data integrity check with its reindex of the audit, pupil-data and import areas on a
// 5,000-pupil LA tree: what an import or export waits for before it starts. Beside it, the two
// ways of bringing those areas' indexes right: making every one anew (the user's reindex), and
// verifying each against its table and rebuilding only a wrong one (what the check does).
// Each prints wall and CPU time, bytes read and written and the memory the work adds.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "LaDemoTree.h"
#include "WorkMeter.h"
#include "core/base/Text.h"
#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/ImportRun.h"
#include "core/tables/TableUtilities.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

int indexFilesIn(const std::string &folder) {
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        n += core::lowerAscii(entry.path().extension().string()) == ".nsx";
    }
    return n;
}

// The shared 5,000-pupil LA tree opened with every year bound, once for the benchmarks of this
// file.
struct LaTree {
    const mkdemo::DemoOptions &options = bench::laDemoTree().options;
    std::unique_ptr<core::AppContext> ctx;
    core::ImportRun run;
    int tables = 0;
    std::string fault;

    LaTree() {
        // The tree's own TARLO.INI names the tree itself as the data root.
        ctx = std::make_unique<core::AppContext>(options.outDir);
        if (!core::ReadDataDirectory(*ctx, fault)) return;
        fault.clear();
        ctx->installation.LaModule = true;
        for (int n = 0; n <= options.historyYears; ++n) {
            ctx->dmPupilData.taMinus(n).setYear(options.year - n);
            run.YearsSelectedForImport[n] = true;
        }
        tables = indexFilesIn(options.outDir + "/Data/AUD") + indexFilesIn(options.outDir + "/Data/PPD") +
                 indexFilesIn(options.outDir + "/Data/IMP");
    }
    static LaTree &get() {
        static LaTree tree;
        return tree;
    }
};

constexpr core::TDataAreas kAreas = core::daAudit | core::daPupilData | core::daImport;  // 134

void perTable(benchmark::State &state, int tables) {
    state.counters["tables"] = tables;
    // Seconds per table (the counter is inverted: time over tables checked).
    state.counters["s per table"] = benchmark::Counter(
        static_cast<double>(tables), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void CheckDataIntegrityOnAnLaTree(benchmark::State &state) {
    LaTree &tree = LaTree::get();
    if (!tree.fault.empty()) {
        state.SkipWithError(tree.fault.c_str());
        return;
    }
    bench::WorkMeter meter;
    for (auto _ : state) {
        test::ScriptedUserInterface ui;
        std::string report;
        meter.start();
        const bool sound =
            core::CheckDataIntegrity(core::tableMaintenanceParts(*tree.ctx), ui, kAreas, "Pre-import", report, &tree.run);
        meter.stop();
        if (!sound) {
            state.SkipWithError(("integrity findings: " + report).c_str());
            return;
        }
    }
    perTable(state, tree.tables);
    meter.report(state);
}

// The areas' indexes brought right: 0 makes every one anew, 1 verifies and mends.
void ReindexAreasOfAnLaTree(benchmark::State &state) {
    LaTree &tree = LaTree::get();
    if (!tree.fault.empty()) {
        state.SkipWithError(tree.fault.c_str());
        return;
    }
    const core::IndexWork work = state.range(0) ? core::IndexWork::RepairWrong : core::IndexWork::Rebuild;
    bench::WorkMeter meter;
    for (auto _ : state) {
        test::ScriptedUserInterface ui;
        meter.start();
        const bool done = core::ReindexDatabase(core::tableMaintenanceParts(*tree.ctx), ui, kAreas, "", work);
        meter.stop();
        if (!done) {
            state.SkipWithError("the reindex stopped");
            return;
        }
    }
    state.SetLabel(state.range(0) ? "verify, rebuild only what is wrong" : "every index made anew");
    perTable(state, tree.tables);
    meter.report(state);
}

}  // namespace

BENCHMARK(CheckDataIntegrityOnAnLaTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReindexAreasOfAnLaTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
