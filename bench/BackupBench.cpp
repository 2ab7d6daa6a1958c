// A pupil-data restore point (scope 3: the year, History and audit tables, written and tested)
// on a 5,000-pupil LA tree, and its restore (checked, staged, a pre-restore point, the swap):
// what every bulk writer pays before it starts, and what an undo costs. Megabytes per second of
// live data archived or put back (the "MB" counter, per second).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/archive/ReplaceLiveFiles.h"
#include "core/archive/RestorePoint.h"
#include "core/lock/SystemLock.h"
#include "tests/shell/StartupTestSupport.h"

namespace {

using namespace tarlo;
namespace fs = std::filesystem;

// The started LA tree with the system lock held, as the backup action holds it.
struct LockedLaTree {
    shell::test::StartupTree tree{mkdemo::InstallType::La, 5000};
    core::AppContext ctx{tree.app()};
    test::ScriptedUserInterface ui;
    bool locked = false;
    LockedLaTree() {
        shell::MainFormStartup startup(ctx, ui, tree.startupOptions());
        locked = startup.FormCreate() && core::TarloLockExclusive(core::systemLockParts(ctx), ui, "Benchmark");
    }
    ~LockedLaTree() {
        if (locked) core::TarloUnlockExclusive(core::systemLockParts(ctx), ui);
    }
};

// Bytes of the live files a scope archives.
double liveBytes(const LockedLaTree &t) {
    double bytes = 0;
    for (const char *folder : {"Data/PPD", "Data/AUD"})
        for (const auto &e : fs::directory_iterator(t.tree.data(folder))) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".dbf" || ext == ".DBF" || ext == ".nsx" || ext == ".NSX"))
                bytes += static_cast<double>(e.file_size());
        }
    return bytes;
}

void WritePupilDataRestorePointOnAnLaTree(benchmark::State &state) {
    LockedLaTree t;
    if (!t.locked) {
        state.SkipWithError("the tree did not start or lock");
        return;
    }
    const double bytes = liveBytes(t);
    for (auto _ : state) {
        std::string archive;
        if (!core::CreateRestorePoint(core::restorePointParts(t.ctx), t.ui, "Benchmark",
                                      core::TTarloBackupType::BCK_PUPILDATA, &archive)) {
            state.SkipWithError("the restore point failed");
            return;
        }
        state.PauseTiming();
        fs::remove(archive);  // every round writes a fresh archive, as a bulk writer does
        state.ResumeTiming();
    }
    state.counters["MB"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void RestorePupilDataRestorePointOnAnLaTree(benchmark::State &state) {
    LockedLaTree t;
    if (!t.locked) {
        state.SkipWithError("the tree did not start or lock");
        return;
    }
    const double bytes = liveBytes(t);
    std::string archive;
    if (!core::CreateRestorePoint(core::restorePointParts(t.ctx), t.ui, "Benchmark",
                                  core::TTarloBackupType::BCK_PUPILDATA, &archive)) {
        state.SkipWithError("the restore point failed");
        return;
    }
    core::ReplaceRequest request;
    request.archivePath = archive;
    request.kind = core::TTarloBackupType::BCK_PUPILDATA;
    request.password = core::restorePointFiles(request.kind).encrypted ? t.ctx.archivePassword : std::string();
    for (auto _ : state) {
        if (core::ReplaceLiveFiles(core::liveFileParts(t.ctx), t.ui, request) != core::ReplaceOutcome::Replaced) {
            state.SkipWithError("the restore failed");
            return;
        }
    }
    state.counters["MB"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(WritePupilDataRestorePointOnAnLaTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RestorePupilDataRestorePointOnAnLaTree)->Unit(benchmark::kMillisecond)->Iterations(3);
