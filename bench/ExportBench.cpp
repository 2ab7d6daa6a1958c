// The school's returns on a large school tree (2016, sixteen earlier years, 5,000 pupils): the LA
// export (integrity check, repairs, seventeen year files and the pupil file, the AES-256 archive)
// and the anonymised return (twelve files, 502 fields in FULL, the archive). Seconds a run.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/base/DayNumber.h"
#include "export/returns/ReturnExport.h"
#include "tests/shell/StartupTestSupport.h"

namespace {

using namespace tarlo;
namespace fs = std::filesystem;

struct NoMail : exports::ReturnSubmission {
    void findDefaultMailClient() override {}
    exports::SubmissionChoice chooseBeforeExport() override { return exports::SubmissionChoice::NoEmail; }
    bool submitAnonExport(const std::string &, bool) override { return false; }
    void showReturnThanks() override {}
};

// A started school tree of 2016 with every earlier year since 2000.
struct LargeSchool {
    shell::test::Sandbox box;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    test::ScriptedUserInterface ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    NoMail mail;
    bool started = false;

    LargeSchool() {
        options.outDir = box.at("tree");
        options.type = mkdemo::InstallType::School;
        options.year = 2016;
        options.historyYears = 16;
        options.pupils = 5000;
        options.users = true;
        mkdemo::writeDemoTree(options);
        fs::create_directories(box.at("app"));
        shell::test::writeBytes(box.at("app/TARLO.INI"), "[TARLO]\r\nData Directory=" + box.at("tree") + "\r\n");
        fs::create_directories(box.at("run"));
        fs::permissions(box.at("run"), fs::perms::owner_all, fs::perm_options::replace);
        ctx = std::make_unique<core::AppContext>(box.at("app"));
        shell::StartupOptions o;
        o.runningVersion = "2.6.0.0";
        o.privateFolders = {box.at("run"), box.at("cache")};
        o.computer = [] { return shell::ComputerIdentity{shell::test::kMachineId, shell::test::kHostName}; };
        startup = std::make_unique<shell::MainFormStartup>(*ctx, ui, o);
        started = startup->FormCreate();
    }

    bool run(std::string_view mode, double now) {
        exports::ReturnExportServices s;
        s.clock = [now] { return now; };
        s.validate = [](std::string_view) { return true; };
        s.unverifiedTargetsDialog = [](const std::string &) { return true; };
        exports::ReturnExport e(*ctx, ui, mail, s);
        // A run in the window finds the return of the round before and replaces it.
        ui.answer(ui::Button::Yes);
        e.ExportDbfData(mode);
        return !(mode == exports::kExportLea ? e.laArchive() : e.anonArchive()).empty();
    }
};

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
