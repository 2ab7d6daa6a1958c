// The AM7 results file of a school tree of 2016 with sixteen earlier years (300 pupils: some
// 23 MB of XML as the demo fills it; 100 pupils for comparison): MB/s of file written, wall and CPU
// time, and the memory the export adds (bench::WorkMeter), which must not grow with the file (the
// writer streams).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TarloTestPaths.h"
#include "WorkMeter.h"
#include "core/base/DayNumber.h"
#include "export/formats/FormatsContext.h"
#include "export/formats/XmlResultsExport.h"
#include "tests/shell/StartupTestSupport.h"

namespace {

using namespace tarlo;
namespace fs = std::filesystem;


// Declaration order carries the lifetimes: startup is destroyed before the ui and ctx it refers
// to, and the sandbox with the files goes last.
struct ResultsSchool {
    shell::test::Sandbox box;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    test::ScriptedUserInterface ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    bool started = false;

    // The tree, the INI file that points to it and the aspects files are all in place before the
    // context is made and started.
    explicit ResultsSchool(int pupils) {
        options.outDir = box.at("tree");
        options.type = mkdemo::InstallType::School;
        options.year = 2016;
        options.historyYears = 16;
        options.pupils = pupils;
        options.users = true;
        mkdemo::writeDemoTree(options);
        fs::create_directories(box.at("app"));
        shell::test::writeBytes(box.at("app/TARLO.INI"), "[TARLO]\r\nData Directory=" + box.at("tree") + "\r\n");
        for (const char *inc : {exports::kTarloAspectsFile, exports::kKsAspectsFile})
            fs::copy_file(std::string(TARLO_SOURCE_DIR) + "/data/am7/" + inc, box.at("app") + "/" + inc);
        fs::create_directories(box.at("run"));
        // Replaces the permissions instead of adding to them, so the folder is open to its owner
        // alone whatever the process's default mask.
        fs::permissions(box.at("run"), fs::perms::owner_all, fs::perm_options::replace);
        ctx = std::make_unique<core::AppContext>(box.at("app"));
        shell::StartupOptions o;
        o.runningVersion = "2.6.0.0";
        o.privateFolders = {box.at("run"), box.at("cache")};
        o.computer = [] { return shell::ComputerIdentity{shell::test::kMachineId, shell::test::kHostName}; };
        startup = std::make_unique<shell::MainFormStartup>(*ctx, ui, o);
        // A refused start is only recorded; the benchmark has to check `started` before it calls
        // run.
        started = startup->FormCreate();
        // Set after FormCreate, so that these values are the ones the export finds.
        ctx->folders.AppDirectory = box.at("app");
        ctx->folders.ExportFolder.clear();
        fs::create_directories(ctx->folders.SavedReportsFolder);
    }

    // The file written, or empty.
    std::string run(double now) {
        exports::XmlResultsServices s;
        s.clock = [now] { return now; };
        // Validation is answered at once and adds nothing to the measured time.
        s.validate = [](std::string_view) { return true; };
        exports::XmlResultsExport e(exports::xmlResultsParts(*ctx), ui, s);
        e.ExportXmlResults(exports::kExportAM7);
        return e.writtenFile();
    }
};

void Am7ResultsFileOfASchool(benchmark::State &state) {
    ResultsSchool t(static_cast<int>(state.range(0)));
    if (!t.started) {
        state.SkipWithError("the tree did not start");
        return;
    }
    double now = core::dayNumber(2016, 6, 15, 10, 0);
    double bytes = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        // The clock counts in days, so each export is stamped two seconds after the one before.
        const std::string file = t.run(now += 2.0 / 86400);
        if (file.empty()) {
            state.SkipWithError("the export failed");
            return;
        }
        // The meter stops before the file is measured and deleted, and the benchmark's timer is
        // paused for the same steps. Deleting it means the next export does not meet the previous
        // file.
        meter.stop();
        state.PauseTiming();
        bytes += static_cast<double>(fs::file_size(file));
        fs::remove(file);
        state.ResumeTiming();
    }
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    // Megabytes of a million bytes, averaged over the iterations: 23,000,000 bytes in one run show
    // as 23.
    state.counters["file MB"] = bytes / 1e6 / static_cast<double>(state.iterations());
    meter.report(state);
}

}  // namespace

// Each repetition calls the function again and so builds and starts a school of its own, outside
// the timed loop.
BENCHMARK(Am7ResultsFileOfASchool)->Arg(100)->Arg(300)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(2);
