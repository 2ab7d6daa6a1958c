// The school's returns on a large school tree (2016, sixteen earlier years, 5,000 pupils): the LA
// export (integrity check, repairs, seventeen year files and the pupil file, the AES-256 archive)
// and the anonymised return (twelve files, 502 fields in FULL, the archive). Seconds a run.

#include <benchmark/benchmark.h>

#include "LargeSchoolReturns.h"
#include "core/base/DayNumber.h"
#include "export/returns/ReturnExport.h"

namespace {

using namespace tarlo;
using bench::LargeSchool;

void LaExportOfALargeSchool(benchmark::State &state) {
    LargeSchool t;
    if (!t.started) {
        state.SkipWithError("the tree did not start");
        return;
    }
    for (auto _ : state)
        if (!t.run(exports::kExportLea, core::dayNumber(2016, 4, 20, 10, 0))) {
            state.SkipWithError("the export failed");
            return;
        }
}

void AnonymisedReturnOfALargeSchool(benchmark::State &state) {
    LargeSchool t;
    if (!t.started) {
        state.SkipWithError("the tree did not start");
        return;
    }
    double now = core::dayNumber(2016, 6, 15, 10, 0);
    for (auto _ : state)
        if (!t.run(exports::kExportAnon, now += 0.001)) {
            state.SkipWithError("the export failed");
            return;
        }
}

}  // namespace

BENCHMARK(LaExportOfALargeSchool)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(AnonymisedReturnOfALargeSchool)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
