// The data integrity check with its reindex of the audit, pupil-data and import areas on a
// 5,000-pupil LA tree: what an import or export waits for before it starts.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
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

void CheckDataIntegrityOnAnLaTree(benchmark::State &state) {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    options.outDir = dir.file("la");
    options.type = mkdemo::InstallType::La;
    options.pupils = 5000;
    mkdemo::writeDemoTree(options);

    // The tree's own TARLO.INI names the tree itself as the data root.
    core::AppContext ctx(options.outDir);
    std::string message;
    if (!core::ReadDataDirectory(ctx, message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    ctx.installation.LaModule = true;
    core::ImportRun run;
    for (int n = 0; n <= options.historyYears; ++n) {
        ctx.dmPupilData.taMinus(n).setYear(options.year - n);
        run.YearsSelectedForImport[n] = true;
    }
    const core::TDataAreas areas = core::daAudit | core::daPupilData | core::daImport;  // 134
    const int tables = indexFilesIn(options.outDir + "/Data/AUD") + indexFilesIn(options.outDir + "/Data/PPD") +
                       indexFilesIn(options.outDir + "/Data/IMP");

    for (auto _ : state) {
        test::ScriptedUserInterface ui;
        std::string report;
        bool sound = core::CheckDataIntegrity(core::tableMaintenanceParts(ctx), ui, areas, "Pre-import", report, &run);
        if (!sound) {
            state.SkipWithError(("integrity findings: " + report).c_str());
            return;
        }
    }
    state.counters["tables"] = tables;
    // Seconds per table (the counter is inverted: time over tables checked).
    state.counters["s per table"] = benchmark::Counter(
        static_cast<double>(tables), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(CheckDataIntegrityOnAnLaTree)->Unit(benchmark::kMillisecond)->Iterations(3);
