// The main program's start-up up to the login, headless: context and modules, the checks, the
// housekeeping, the working tables, the settings, every lookup list with the year binding and
// the computer's registration, on a School tree and on a 5,000-pupil LA tree. A start after the
// first (the computer already registered) is what users meet every day.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "SilentUserInterface.h"
#include "core/AppContext.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

struct Tree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    explicit Tree(mkdemo::InstallType type, int pupils) {
        options.type = type;
        options.pupils = pupils;
        bench::writeTree(dir, options);
    }
};

void startUp(benchmark::State &state, mkdemo::InstallType type, int pupils) {
    const Tree tree(type, pupils);
    for (auto _ : state) {
        core::AppContext ctx(tree.dir.file("app"));
        bench::SilentUserInterface ui{"start-up"};
        shell::MainFormStartup startup(ctx, ui, bench::startupOptions(tree.dir));
        if (!startup.FormCreate()) {
            state.SkipWithError(("start-up refused: " + startup.startupError()).c_str());
            break;
        }
        benchmark::DoNotOptimize(ctx.computer.ComputerId);
    }
}

void StartUpToTheLoginSchool(benchmark::State &state) { startUp(state, mkdemo::InstallType::School, 0); }
void StartUpToTheLoginLa5000(benchmark::State &state) { startUp(state, mkdemo::InstallType::La, 5000); }

}  // namespace

BENCHMARK(StartUpToTheLoginSchool)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUpToTheLoginLa5000)->Unit(benchmark::kMillisecond);
