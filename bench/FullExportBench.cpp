// The Excel export of historic data on the 5,000-pupil LA tree of 2016 with sixteen earlier years,
// every option on: "Pupil_Data" and one year (2 sheets) against every year (18 sheets). Seconds,
// wall and CPU time and the memory the export adds (bench::WorkMeter), which the writer's
// constant-memory mode keeps flat as the workbook grows.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BenchTree.h"
#include "WorkMeter.h"
#include "export/formats/FormatsContext.h"
#include "export/formats/FullExport.h"
#include "tests/support/ScriptedUserInterface.h"

namespace {

using namespace tarlo;
namespace fs = std::filesystem;

void FullExportOfTheLaTree(benchmark::State &state) {
    static bench::StartedTree tree(bench::largeLaOptions(), "FullExportOfTheLaTree");
    test::ScriptedUserInterface ui;
    ui.setAutoOk(true);  // the completion box
    const std::string file = tree.dir.file("historic.xlsx");
    const int years = static_cast<int>(state.range(0));
    double bytes = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
        meter.start();
        exports::FullExport e(exports::fullExportParts(*tree.ctx), ui);
        e.FormCreate();
        e.FormShow();
        for (int slot = 0; slot < years && slot < static_cast<int>(e.yearLines().size()); ++slot)
            e.setYearTicked(slot, true);
        e.setFileName(file);
        e.ExportClick();
        meter.stop();
        state.PauseTiming();
        std::error_code ec;
        bytes = static_cast<double>(fs::file_size(file, ec));
        if (ec) state.SkipWithError("no workbook was written");
        state.ResumeTiming();
    }
    meter.report(state);
    state.counters["workbook_MB"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(FullExportOfTheLaTree)->Arg(1)->Arg(17)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
