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
        options.outDir = dir.file("tree");
        options.type = type;
        options.pupils = pupils;
        mkdemo::writeDemoTree(options);
        std::filesystem::create_directories(dir.file("app"));
        std::filesystem::create_directories(dir.file("run"));
        std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
        std::ofstream(dir.file("app/TARLO.INI")) << "[TARLO]\r\nData Directory=" << options.outDir << "\r\n";
    }
    shell::StartupOptions startupOptions() const {
        shell::StartupOptions o;
        o.runningVersion = "2.6.0.0";
        o.privateFolders = {dir.file("run"), dir.file("cache")};
        o.computer = [] { return shell::ComputerIdentity{"0123456789abcdef0123456789abcdef", "BENCH-PC"}; };
        return o;
    }
};

void startUp(benchmark::State &state, mkdemo::InstallType type, int pupils) {
    const Tree tree(type, pupils);
    for (auto _ : state) {
        core::AppContext ctx(tree.dir.file("app"));
        bench::SilentUserInterface ui{"start-up"};
        shell::MainFormStartup startup(ctx, ui, tree.startupOptions());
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
