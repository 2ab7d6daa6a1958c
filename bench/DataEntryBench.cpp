// The year-data frame's share of a move to another pupil on a 5,000-pupil LA tree with History
// back 16 years: the History look-ups of the pupil's 78 entries, the averages, the automatic
// target check and the looks of the 78 entries that the frame paints. The window's move has
// 50 ms in all; the frame's share has to stay under 20 ms.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "SilentUserInterface.h"
#include "core/AppContext.h"
#include "core/audit/AuditTrail.h"
#include "core/pupildata/AuditMethods.h"
#include "core/ui/UserInterface.h"
#include "pupils/DataEntry.h"
#include "pupils/ShowPupilDataWindow.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/support/StubPupilWindowHost.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "pupils/PupilContext.h"

namespace {

using namespace tarlo;

// The year-data frame always shows the current year.
struct Host : test::StubPupilWindowHost {
    Host() { year = 0; }
};

struct LaTree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    bench::SilentUserInterface ui{"the frame"};
    std::unique_ptr<shell::MainFormStartup> startup;
    std::unique_ptr<core::AuditMethodScope> method;
    Host host;
    std::unique_ptr<pupils::DataEntry> frame;

    LaTree() {
        options.type = mkdemo::InstallType::La;
        options.pupils = 5000;
        options.historyYears = 16;
        options.year = 2016;  // slots reach back to 2000 at most, so 16 earlier years need 2016
        ctx = std::make_unique<core::AppContext>(bench::writeTree(dir, options));
        startup = bench::startTree(dir, *ctx, ui);
        ctx->targets.CurrentTargetsOn = ctx->targets.YearAheadTargetsOn = true;
        method =
            std::make_unique<core::AuditMethodScope>(ctx->audit, core::auditMethodId(ctx->audit, "AUD_ManualEdit"));
        pupils::openPupilWindowTables(pupils::pupilWindowTables(*ctx), false);
        host.m.PupilDataAccess = "Edit";
        host.m.PupilDataEditable = true;
        frame = std::make_unique<pupils::DataEntry>(
            pupils::dataEntryData(*ctx), ui,
            pupils::DataEntryServices{startup->pupilDataHandlers(), startup->auditTrail()});
        frame->InitialiseDataEntryFrame(host);
        frame->prepare(host.m);
    }
};

// Arg: years back of the year tab shown (0 the current year, 16 the oldest).
void DataEntryRefreshOnPupilMove(benchmark::State &state) {
    static LaTree tree;
    const int back = static_cast<int>(state.range(0));
    tree.frame->ShowFrameForYearTab(3 + back);
    core::TableComponent &year = tree.ctx->dmPupilData.taMinus0;
    year.first();
    for (auto _ : state) {
        state.PauseTiming();
        if (!year.next()) year.first();
        state.ResumeTiming();
        tree.frame->RefreshDataEntry();
        for (int e = 0; e < pupils::kEntryCount; ++e) benchmark::DoNotOptimize(tree.frame->look(e));
    }
}

}  // namespace

BENCHMARK(DataEntryRefreshOnPupilMove)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);
