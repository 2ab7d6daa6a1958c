// The school pupil import from a CSV file on a School of 500 and of 2,000 pupils: a refresh from
// every pupil of the year's table in which 15% of the surnames changed (300 of 2,000), from the file
// dialog to the success message with the answers given, each phase timed (read and load, UPN
// matching with its questions, restore point, update with the import log), the whole import's wall
// and CPU time and the memory it adds (bench::WorkMeter).

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "WorkMeter.h"
#include "core/AppContext.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/pupildata/AuditMethods.h"
#include "core/ui/UserInterface.h"
#include "import/common/CsvReader.h"
#include "import/pupils/PupilImport.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "validation/ErrorList.h"
#include "validation/UpnMatching.h"
#include "validation/Validate.h"
#include "validation/ValidationContext.h"

namespace {

using namespace tarlo;
using Clock = std::chrono::steady_clock;

// Yes to every question but the follow-up offers, OK to every notice; the file dialog gives the file.
class Answering : public ui::UserInterface, public validation::ErrorListView, public validation::MatchServices {
public:
    // Path that chooseFile gives back. RefreshRun sets it once the refresh file exists, so it has
    // to be filled before an import runs.
    std::string file;
    ui::Button message(const ui::Message &m) override {
        // A message with no Yes button counts as a notice and gets its own default button. The
        // offers below are recognised by their wording alone, so a reworded offer would be
        // answered Yes and its follow-up would enter the timing.
        if (!m.buttons.has(ui::Button::Yes)) return ui::defaultButtonOf(m);
        for (const char *offer : {"Do you wish to view or print", "Do you wish to review which"})
            if (m.text.find(offer) != std::string::npos) return ui::Button::No;
        return ui::Button::Yes;
    }
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &) override { return ui::FileAnswer{file, 1}; }
    std::string chooseFolder(const ui::FolderChoice &) override { return {}; }
    std::optional<std::string> askText(const ui::TextQuestion &) override { return std::nullopt; }
    bool waitForLock(ui::LockWaitModel &) override { return false; }
    void showWaitNotice(const ui::WaitNotice &) override {}
    void hideWaitNotice() override {}
    ui::Button showErrorList(validation::ErrorList &) override { return ui::Button::Ok; }
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }

protected:
    void progressOpen(const ui::ProgressFormState &) override {}
    void progressRefresh(const ui::ProgressFormState &) override {}
    void progressClose() override {}
};

// The generator's refresh file with the first `changed` surnames altered.
void changeSurnames(const std::string &path, int changed) {
    // Binary on both sides: the carriage return is stripped by hand here and written back below,
    // so the line ends come out the same on every platform.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    std::string line;
    // Starts at -1 so that the header row passes unaltered and the first pupil is row 0; with
    // changed = 300, rows 0 to 299 get a new surname.
    int n = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells = imports::splitCsvLine(line);
        // The surname is taken to be the third column. A shorter row is left alone but still
        // counts towards `changed`.
        if (n >= 0 && n < changed && cells.size() > 2) cells[2] += "-Marsh";
        std::string joined;
        for (const std::string &c : cells)
            joined += (joined.empty() ? "" : ",") +
                      (c.find_first_of(",\"") == std::string::npos ? c : "\"" + c + "\"");
        out << joined << "\r\n";
        ++n;
    }
    // The same path is truncated next, so the reader is closed first; the new content is already
    // complete in memory.
    in.close();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out.str();
}

// One run's tree, started, with the refresh file beside it.
struct RefreshRun {
    // optionsFor stores the pupil count before writeTree reads the options, all within the
    // initialiser of ctx, so dir and options have to be declared ahead of ctx.
    explicit RefreshRun(int pupils) : ctx(bench::writeTree(dir, optionsFor(pupils))) {
        options.outDir = dir.file("tree");
        startup = bench::startTree(dir, ctx, ui);
        mkdemo::writeImportFiles(options, dir.file("files"));
        ui.file = dir.file("files/pupils_refresh.csv");
        // Integer arithmetic for 15%: 500 pupils give 75 changed surnames, 2,000 give 300.
        changeSurnames(ui.file, pupils * 3 / 20);
        list.setView(&ui);
    }
    mkdemo::DemoOptions &optionsFor(int pupils) {
        options.pupils = pupils;
        return options;
    }

    // The order of these members matters at the end too: list and startup are destroyed before the
    // ui and ctx they were given, and the scratch folder goes last.
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    core::AppContext ctx;
    Answering ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    validation::ErrorList list{ctx.years, ctx.dmImport, ui};
};

// Each iteration imports into a newly built tree, because an import changes the tree it runs on.
// The phase boundaries are noted from inside the services handed to the import, so the import
// itself runs unaltered.
void PupilCsvRefreshWith15PercentChanged(benchmark::State &state) {
    double readS = 0, matchS = 0, restoreS = 0, updateS = 0;
    std::unique_ptr<RefreshRun> run;
    bench::WorkMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        // Destroys the old tree before the next one is built; assignment alone would keep both
        // alive during the construction.
        run.reset();
        run = std::make_unique<RefreshRun>(static_cast<int>(state.range(0)));
        core::AppContext &ctx = run->ctx;
        Answering &ui = run->ui;
        Clock::time_point start, loaded, matched, restored;
        imports::pupils::PupilImportServices s;
        s.confirmExclusiveUse = [] { return true; };
        s.pupilDataState = [] { return 0; };
        // Runs the real validation and notes the time after the "InterimData" pass, so that pass
        // counts as reading and whatever follows it as matching.
        s.validate = [&](validation::ValidationDataSet &d, std::string_view mode, const core::ImportRun *importRun) {
            validation::ValidationServices services{validation::validationParts(ctx), ui, run->list, importRun};
            const bool ok = validation::ValidatePupilData(services, d, mode);
            if (mode == "InterimData") loaded = Clock::now();
            return ok;
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(ctx), ui, {});
        // The real step is copied before its slot is overwritten; a wrapper that called the slot
        // instead would call itself without end.
        const auto make = s.bulk.createRestorePoint;
        s.bulk.createRestorePoint = [&, make](std::string_view type, std::string &archive) {
            matched = Clock::now();
            const bool made = make(type, archive);
            restored = Clock::now();
            return made;
        };
        s.confirmMatches = &ui;
        // Lives until the end of the iteration, so it is gone before the next run.reset() destroys
        // the ctx it refers to.
        core::AuditMethodScope method(ctx.audit, core::auditMethodId(ctx.audit, "AUD_PupilsCSV"));
        state.ResumeTiming();

        meter.start();
        start = Clock::now();
        // An import that stops early could leave some time points at their default, and the phase
        // sums would mean nothing, so the benchmark ends here.
        if (!imports::pupils::ImportPupilData(imports::pupils::pupilImportParts(ctx), ui, "CSVData", s))
            throw std::runtime_error("the import stopped");
        const auto end = Clock::now();
        meter.stop();
        const auto seconds = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double>(b - a).count();
        };
        // The four spans join end to end, so together they make up the time from start to end.
        readS += seconds(start, loaded);
        matchS += seconds(loaded, matched);
        restoreS += seconds(matched, restored);
        updateS += seconds(restored, end);
    }
    run.reset();
    meter.report(state);
    // The sums are divided by the number of iterations: two runs of 1.0 and 1.4 seconds show as
    // 1.2.
    state.counters["read s"] = benchmark::Counter(readS, benchmark::Counter::kAvgIterations);
    state.counters["match s"] = benchmark::Counter(matchS, benchmark::Counter::kAvgIterations);
    state.counters["restore point s"] = benchmark::Counter(restoreS, benchmark::Counter::kAvgIterations);
    state.counters["update s"] = benchmark::Counter(updateS, benchmark::Counter::kAvgIterations);
}

}  // namespace

// The fixed count keeps the costly untimed set-up to two trees per size.
BENCHMARK(PupilCsvRefreshWith15PercentChanged)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);
