// The imports of data returns at LA size, as the main window's actions run them (the system lock
// held, the real archive unpacked and checked, the encrypted live tables, shared opens, the
// validation with its list, the restore point):
//
// - the 5,000-pupil school's LA export (2016 and its sixteen earlier years, the archive the LA
//   export benchmark makes) imported by a 5,000-pupil LA tree of 2016 with sixteen earlier years;
// - that LA tree's export for the Vorn module, and its import by a 30,000-pupil Vorn tree (six LAs)
//   of 2016 with sixteen earlier years: the LA's records replaced and every table packed.
//
// Each runs at that size and at a quarter of it (a 1,250-pupil school and LA, a 7,500-pupil Vorn
// tree), so that a cost growing faster than the trees shows. The inputs are made once per size;
// each repetition imports into a fresh copy of the tree, started as the program starts it
// (outside the timing). Each phase is timed: reading (file choice, unpacking, the return's
// checks), validation and matching, the restore point, the write with the log row; and the whole
// import's wall and CPU time and the memory it adds to the process. Repetitions give the median
// and the spread.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "LargeSchoolReturns.h"
#include "WorkMeter.h"
#include "core/AppContext.h"
#include "core/base/DayNumber.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/pupildata/AuditMethods.h"
#include "core/ui/UserInterface.h"
#include "export/common/ExportDirDlg.h"
#include "export/returns/ExportContext.h"
#include "import/returns/ReturnsContext.h"
#include "import/returns/ImportDirDlg.h"
#include "export/returns/VornExport.h"
#include "import/returns/LaReturnImport.h"
#include "import/returns/SchoolReturnImport.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "validation/ErrorList.h"
#include "validation/Validate.h"
#include "validation/ValidationContext.h"
#include "validation/ValidationDataSet.h"

namespace {

using namespace tarlo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Yes to every question but the offer to keep the folder as the default, OK to every notice, the
// folder dialog gives `folder`, the validation list closes with Continue. Every text is kept.
class ReturnAnswers : public ui::UserInterface, public validation::ErrorListView {
public:
    std::string folder;
    std::vector<std::string> texts;

    ui::Button message(const ui::Message &m) override {
        texts.push_back(m.text);
        if (m.text.find("save this directory") != std::string::npos) return ui::Button::No;
        return m.buttons.has(ui::Button::Yes) ? ui::Button::Yes : ui::defaultButtonOf(m);
    }
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &) override { return std::nullopt; }
    std::string chooseFolder(const ui::FolderChoice &) override { return folder; }
    std::optional<std::string> askText(const ui::TextQuestion &) override { return std::nullopt; }
    bool waitForLock(ui::LockWaitModel &) override { return false; }
    void showWaitNotice(const ui::WaitNotice &) override {}
    void hideWaitNotice() override {}
    ui::Button showErrorList(validation::ErrorList &) override { return ui::Button::Ok; }

    bool shown(const std::string &part) const {
        for (const std::string &t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    std::string all() const {
        std::string out;
        for (const std::string &t : texts) out += " | " + t.substr(0, 200);
        return out;
    }

protected:
    void progressOpen(const ui::ProgressFormState &) override {}
    void progressRefresh(const ui::ProgressFormState &) override {}
    void progressClose() override {}
};

// A demo tree written once; each run works on a copy of it.
struct TreeTemplate {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;

    explicit TreeTemplate(mkdemo::DemoOptions o) : options(std::move(o)) {
        options.outDir = dir.file("tree");
        options.users = true;
        mkdemo::writeDemoTree(options);
    }
};

// A copy of a template, started, the system lock held as the import actions hold it.
struct StartedCopy {
    bench::ScratchDir dir;
    std::unique_ptr<core::AppContext> ctx;
    ReturnAnswers ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    std::unique_ptr<validation::ErrorList> list;
    bool locked = false;

    explicit StartedCopy(const TreeTemplate &from) {
        fs::copy(from.options.outDir, dir.file("tree"), fs::copy_options::recursive);
        fs::create_directories(dir.file("app"));
        fs::create_directories(dir.file("run"));
        fs::permissions(dir.file("run"), fs::perms::owner_all, fs::perm_options::replace);
        shell::test::writeBytes(dir.file("app/TARLO.INI"), "[TARLO]\r\nData Directory=" + dir.file("tree") + "\r\n");
        ctx = std::make_unique<core::AppContext>(dir.file("app"));
        startup = bench::startTree(dir, *ctx, ui);
        list = std::make_unique<validation::ErrorList>(ctx->years, ctx->dmImport, ui);
        list->setView(&ui);
        locked = core::TarloLockExclusive(core::systemLockParts(*ctx), ui, "Importing data return");
        if (!locked) throw std::runtime_error("the system lock was not taken");
        ui.texts.clear();
    }
    ~StartedCopy() {
        if (locked) core::TarloUnlockExclusive(core::systemLockParts(*ctx), ui);
    }

    std::string tree(const std::string &relative) const { return dir.file("tree/" + relative); }

    bool validate(validation::ValidationDataSet &data, std::string_view mode) {
        validation::ValidationServices services{validation::validationParts(*ctx), ui, *list, nullptr};
        return validation::ValidatePupilData(services, data, mode);
    }
};

// The times of one import's phases.
struct Phases {
    Clock::time_point start, read, checked, restored, end;
    bool readSeen = false, checkedSeen = false;
    static double seconds(Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    }
};

// The services the import actions give, the folder dialog answered with `folder`, each phase's
// end noted.
imports::returns::ReturnImportServices importServices(StartedCopy &run, const std::string &folder, Phases &phases) {
    imports::returns::ReturnImportServices s;
    run.ui.folder = folder;
    s.importFolderDialog = [](imports::returns::ImportDirDlg &dlg) {
        dlg.btBrowseClick();
        return dlg.bbOKClick();
    };
    s.validate = [&run, &phases](validation::ValidationDataSet &data, std::string_view mode) {
        phases.read = Clock::now();
        phases.readSeen = true;
        return run.validate(data, mode);
    };
    s.bulk = core::standardBulkWriteSteps(core::liveFileParts(*run.ctx), run.ui, {});
    s.bulk.createRestorePoint = [&phases, make = s.bulk.createRestorePoint](std::string_view type,
                                                                            std::string &archive) {
        phases.checked = Clock::now();
        phases.checkedSeen = true;
        const bool made = make(type, archive);
        phases.restored = Clock::now();
        return made;
    };
    return s;
}

// A file copied into a folder of its own, its date kept (the import log compares it).
std::string placedIn(const std::string &file, const std::string &folder) {
    fs::create_directories(folder);
    const std::string copy = folder + "/" + fs::path(file).filename().string();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    fs::last_write_time(copy, fs::last_write_time(file));
    return copy;
}

std::uint32_t recordsOf(const std::string &table, const std::string &password) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = password;
    o.naturalOrder = true;
    o.readOnly = true;
    c.open(table, o);
    return c.recordCount();
}

// The rows of the audit trail, every year.
double historyRows(const StartedCopy &run) {
    double rows = 0;
    for (int year = 2000; year <= 2016; ++year) {
        const std::string table = run.tree("Data/AUD/History_" + std::to_string(year) + ".dbf");
        if (fs::exists(table)) rows += recordsOf(table, run.ctx->tablePassword());
    }
    return rows;
}

mkdemo::DemoOptions treeOf(mkdemo::InstallType type, int pupils) {
    mkdemo::DemoOptions o;
    o.type = type;
    o.pupils = pupils;
    o.year = 2016;
    o.historyYears = 16;
    return o;
}

// Made once for the whole run for each size (the school's and the LA's pupils; the Vorn tree has
// six times as many), in the order they are first needed.
struct Inputs {
    explicit Inputs(int pupils) : pupils(pupils) {}
    const int pupils;
    bench::ScratchDir dir;
    std::string schoolReturn, vornReturn;
    std::unique_ptr<TreeTemplate> la, vorn;

    static Inputs &get(int pupils) {
        static std::map<int, std::unique_ptr<Inputs>> sizes;
        std::unique_ptr<Inputs> &inputs = sizes[pupils];
        if (!inputs) inputs = std::make_unique<Inputs>(pupils);
        return *inputs;
    }

    const std::string &school() {
        if (schoolReturn.empty()) {
            bench::LargeSchool t(pupils);
            if (!t.started) throw std::runtime_error("the school tree did not start");
            exports::ReturnExportServices s;
            s.clock = [] { return core::dayNumber(2016, 4, 20, 10, 0); };
            s.validate = [](std::string_view) { return true; };
            s.unverifiedTargetsDialog = [](const std::string &) { return true; };
            exports::ReturnExport e(exports::returnExportParts(*t.ctx), t.ui, t.mail, s);
            e.ExportDbfData(exports::kExportLea);
            if (e.laArchive().empty()) throw std::runtime_error("the school's LA export failed");
            schoolReturn = placedIn(e.laArchive(), dir.file("school"));
        }
        return schoolReturn;
    }
    const TreeTemplate &laTree() {
        if (!la) la = std::make_unique<TreeTemplate>(treeOf(mkdemo::InstallType::La, pupils));
        return *la;
    }
    const TreeTemplate &vornTree() {
        if (!vorn) vorn = std::make_unique<TreeTemplate>(treeOf(mkdemo::InstallType::Vorn, 6 * pupils));
        return *vorn;
    }
    const std::string &vornExport() {
        if (vornReturn.empty()) {
            StartedCopy run(laTree());
            const std::string made = exportForVorn(run, core::dayNumber(2016, 6, 15, 10, 0));
            if (made.empty()) throw std::runtime_error("the LA's Vorn export failed:" + run.ui.all());
            vornReturn = placedIn(made, dir.file("vorn"));
        }
        return vornReturn;
    }

    // The export as the action runs it; the archive made, empty when none.
    static std::string exportForVorn(StartedCopy &run, double now) {
        exports::ExporterServices s;
        s.clock = [now] { return now; };
        s.validate = [&run](std::string_view mode) {
            validation::TableDataSet data(run.ctx->dmPupilData.taMinus0);
            return run.validate(data, mode);
        };
        s.exportFolderDialog = [](exports::ExportDirDlg &) { return false; };
        exports::VornExport e(exports::exporterParts(*run.ctx), run.ui, s);
        e.ExportVornData();
        return e.archive();
    }
};

void reportPhases(benchmark::State &state, double read, double check, double restore, double write,
                  const bench::WorkMeter &meter) {
    using benchmark::Counter;
    meter.report(state);
    state.counters["read s"] = Counter(read, Counter::kAvgIterations);
    state.counters["check+match s"] = Counter(check, Counter::kAvgIterations);
    state.counters["restore point s"] = Counter(restore, Counter::kAvgIterations);
    state.counters["write+log s"] = Counter(write, Counter::kAvgIterations);
}

void SchoolReturnIntoLaTree(benchmark::State &state) {
    Inputs &inputs = Inputs::get(static_cast<int>(state.range(0)));
    const std::string archive = inputs.school();
    const TreeTemplate &la = inputs.laTree();
    double readS = 0, checkS = 0, restoreS = 0, writeS = 0, laPupils = 0, history = 0;
    bench::WorkMeter meter;
    std::unique_ptr<StartedCopy> run;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();
        run = std::make_unique<StartedCopy>(la);
        const std::string folder = fs::path(archive).parent_path().string();
        Phases phases;
        const imports::returns::ReturnImportServices s = importServices(*run, folder, phases);
        core::AuditMethodScope method(run->ctx->audit, core::auditMethodId(run->ctx->audit, "AUD_ImportSchool"));
        const double historyBefore = historyRows(*run);
        imports::returns::ImportDirDlg folders(run->ctx->dmSettings, run->ctx->folders, run->ui);
        state.ResumeTiming();

        meter.start();
        phases.start = Clock::now();
        const bool imported = imports::returns::ImportSchoolDataReturn(
            imports::returns::returnParts(*run->ctx, run->ui), run->ui, folders, s);
        phases.end = Clock::now();
        meter.stop();
        state.PauseTiming();
        if (!imported || !phases.readSeen || !phases.checkedSeen ||
            !run->ui.shown("The TARLO data return for DfE 9991234, Brookfield Special School has been successfully "
                           "imported.")) {
            state.ResumeTiming();
            state.SkipWithError(("the import stopped:" + run->ui.all()).c_str());
            break;
        }
        readS += Phases::seconds(phases.start, phases.read);
        checkS += Phases::seconds(phases.read, phases.checked);
        restoreS += Phases::seconds(phases.checked, phases.restored);
        writeS += Phases::seconds(phases.restored, phases.end);
        laPupils += recordsOf(run->tree("Data/PPD/Pupils.dbf"), run->ctx->tablePassword());
        history += historyRows(*run) - historyBefore;
        state.ResumeTiming();
    }
    // The last copy goes after the loop, outside the timing.
    reportPhases(state, readS, checkS, restoreS, writeS, meter);
    state.counters["LA pupils after"] = benchmark::Counter(laPupils, benchmark::Counter::kAvgIterations);
    state.counters["History rows"] = benchmark::Counter(history, benchmark::Counter::kAvgIterations);
}

void VornExportOfLa(benchmark::State &state) {
    Inputs &inputs = Inputs::get(static_cast<int>(state.range(0)));
    StartedCopy run(inputs.laTree());
    double now = core::dayNumber(2016, 6, 15, 10, 0);
    bench::WorkMeter meter;
    for (auto _ : state) {
        // A second run finds the archive of the first and replaces it (Yes to both questions).
        meter.start();
        const bool made = !Inputs::exportForVorn(run, now += 0.001).empty();
        meter.stop();
        if (!made) {
            state.SkipWithError(("the export failed:" + run.ui.all()).c_str());
            break;
        }
    }
    meter.report(state);
}

void LaReturnIntoVornTree(benchmark::State &state) {
    Inputs &inputs = Inputs::get(static_cast<int>(state.range(0)));
    const std::string archive = inputs.vornExport();
    const TreeTemplate &vorn = inputs.vornTree();
    double readS = 0, checkS = 0, restoreS = 0, writeS = 0, rows = 0;
    bench::WorkMeter meter;
    std::unique_ptr<StartedCopy> run;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();
        run = std::make_unique<StartedCopy>(vorn);
        const std::string folder = fs::path(archive).parent_path().string();
        Phases phases;
        const imports::returns::ReturnImportServices s = importServices(*run, folder, phases);
        imports::returns::ImportDirDlg folders(run->ctx->dmSettings, run->ctx->folders, run->ui);
        state.ResumeTiming();

        meter.start();
        phases.start = Clock::now();
        const bool imported = imports::returns::ImportLaDataReturn(imports::returns::returnParts(*run->ctx, run->ui),
                                                                   run->ui, folders, s);
        phases.end = Clock::now();
        meter.stop();
        state.PauseTiming();
        if (!imported || !phases.readSeen || !phases.checkedSeen ||
            !run->ui.shown("has been successfully imported.")) {
            state.ResumeTiming();
            state.SkipWithError(("the import stopped:" + run->ui.all()).c_str());
            break;
        }
        readS += Phases::seconds(phases.start, phases.read);
        checkS += Phases::seconds(phases.read, phases.checked);
        restoreS += Phases::seconds(phases.checked, phases.restored);
        writeS += Phases::seconds(phases.restored, phases.end);
        rows += recordsOf(run->tree("Data/PPD/2016.dbf"), run->ctx->tablePassword());
        state.ResumeTiming();
    }
    // The last copy goes after the loop, outside the timing.
    reportPhases(state, readS, checkS, restoreS, writeS, meter);
    state.counters["2016 rows after"] = benchmark::Counter(rows, benchmark::Counter::kAvgIterations);
}

}  // namespace

// The argument is the school's and the LA's pupils; the Vorn tree has six times as many.
BENCHMARK(SchoolReturnIntoLaTree)
    ->Arg(1250)
    ->Arg(5000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(VornExportOfLa)
    ->Arg(1250)
    ->Arg(5000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(LaReturnIntoVornTree)
    ->Arg(1250)
    ->Arg(5000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
