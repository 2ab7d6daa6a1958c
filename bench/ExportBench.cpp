// The school's returns on a large school tree (2016, sixteen earlier years, 5,000 pupils) and on one
// of a quarter of its pupils: the LA export (integrity check, repairs, seventeen year files and the
// pupil file, the AES-256 archive) and the anonymised return (twelve files, 502 fields in FULL, the
// archive). Seconds a run; wall, CPU and the memory the export adds (bench::WorkMeter).

#include <benchmark/benchmark.h>

#include "LargeSchoolReturns.h"
#include "WorkMeter.h"
#include "core/base/DayNumber.h"
#include "export/returns/ReturnExport.h"

namespace {

using namespace tarlo;
using bench::LargeSchool;

void LaExportOfALargeSchool(benchmark::State &state) {
    LargeSchool t(static_cast<int>(state.range(0)));
    if (!t.started) {
        state.SkipWithError("the tree did not start");
        return;
    }
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        if (!t.run(exports::kExportLea, core::dayNumber(2016, 4, 20, 10, 0))) {
            state.SkipWithError("the export failed");
            return;
        }
        meter.stop();
    }
    meter.report(state);
}

void AnonymisedReturnOfALargeSchool(benchmark::State &state) {
    LargeSchool t(static_cast<int>(state.range(0)));
    if (!t.started) {
        state.SkipWithError("the tree did not start");
        return;
    }
    double now = core::dayNumber(2016, 6, 15, 10, 0);
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        if (!t.run(exports::kExportAnon, now += 0.001)) {
            state.SkipWithError("the export failed");
            return;
        }
        meter.stop();
    }
    meter.report(state);
}

}  // namespace

BENCHMARK(LaExportOfALargeSchool)->Arg(1250)->Arg(5000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(AnonymisedReturnOfALargeSchool)->Arg(1250)->Arg(5000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
