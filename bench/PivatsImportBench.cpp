// The PIVATS 4 assessment import on a School demo tree: a 49-column file of 500 pupils with an
// assessment in March of each of five academic years (2,500 lines), all five years chosen, from
// the file dialog to the import log with every question answered Yes. Each phase timed: reading
// and staging, the validation, conversion and UPN matching, the restore point, and the write
// with its History rows and log; the whole import's wall and CPU time and own memory
// (bench::WorkMeter). Repetitions give the median and the spread.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "WorkMeter.h"
#include "core/AppContext.h"
#include "core/audit/AuditTrail.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/ui/UserInterface.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/PivatsImport.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "validation/ErrorList.h"
#include "validation/UpnMatching.h"
#include "validation/Validate.h"
#include "validation/ValidationContext.h"
#include "validation/ValidationDataSet.h"

namespace {

using namespace tarlo;
using Clock = std::chrono::steady_clock;

// Pupils written to the file, five lines each, so 500 x 5 gives the 2,500 lines. writePivatsFile
// throws if the tree can't supply this many.
constexpr int kPupils = 500;
// Shared by the tree's history years, the years written to the file, the years selected for import
// and the History files counted. These four must agree, or lines would fall in years not selected
// or not counted.
constexpr int kYears = 5;

// Yes to every question, OK to every notice; the file dialog gives the file.
class Answering : public ui::UserInterface, public validation::ErrorListView, public validation::MatchServices {
public:
    // Set by PivatsRun once the file's path is known; it must be filled before the import asks for
    // a file.
    std::string file;
    ui::Button message(const ui::Message &m) override {
        // A message without a Yes button gets its own default button, so nothing waits for a
        // person.
        return m.buttons.has(ui::Button::Yes) ? ui::Button::Yes : ui::defaultButtonOf(m);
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

// Pads to two digits: 5 gives "05", 12 gives "12". pivatsDate passes year % 100, so 2005 becomes
// "05".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A date as PIVATS 4 exports write it: 05-Mar-11.
std::string pivatsDate(int year, int day) { return two(day) + "-Mar-" + two(year % 100); }

// Day first with a four-digit year, such as 05/03/2003. A blank date gives empty text, which
// leaves its column empty but still in place.
std::string ukDate(const dbf::Date &d) {
    if (d.isBlank()) return {};
    int y = 0, m = 0, day = 0;
    d.toYmd(y, m, day);
    return two(day) + "/" + two(m) + "/" + std::to_string(y);
}

// The file: the tree's first 500 pupils with a UPN, each assessed in March of the effective year
// and the four before it, in the 49-column layout (identity, six pupil columns, the date, 28
// subjects with ICT by its three strands, nine further columns).
void writePivatsFile(core::AppContext &ctx, const std::string &tree, int effectiveYear, const std::string &path) {
    // All ten values serve the ordinary subjects; the last three subject columns draw on the first
    // seven only, up to 8.00. The order matters for that reason.
    static const char *points[] = {"1.50", "2.50", "3.00", "4.00", "5.00", "6.00", "8.00", "10.00", "11.00", "12.00"};
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = ctx.tablePassword();
    o.naturalOrder = true;
    c.open(tree + "/Data/PPD/Pupils.dbf", o);
    // Binary mode keeps each "\r\n" as written; in text mode Windows would expand the "\n" again.
    // The stream closes when the function returns, before the import opens the file.
    std::ofstream out(path, std::ios::binary);
    out << "UPN";
    for (int i = 1; i < 49; ++i) out << ",Column " << i;
    out << "\r\n";
    int n = 0;
    // n counts pupils written, not records read, so skipped records don't shorten the file.
    for (c.first(); !c.eof() && n < kPupils; c.next()) {
        const std::string upn = c.field("UPN").asText();
        // True for an empty UPN as well as one of spaces only. The continue still reaches
        // c.next(), so the loop moves on.
        if (upn.find_first_not_of(' ') == std::string::npos) continue;
        // For text of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole text is erased.
        const auto trim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
        // Oldest year first: back runs 4 to 0, so a pupil's five lines stand together and end with
        // the effective year.
        for (int back = kYears - 1; back >= 0; --back) {
            // Five identity columns, then seven commas that leave six empty columns before the
            // date. With 28 subjects and nine trailing columns that makes 49. The day is 5 + n %
            // 20, so 5 to 24, the same in each of a pupil's years.
            out << trim(upn) << ',' << trim(c.field("SURNAME").asText()) << ',' << trim(c.field("FORENAME").asText())
                << ',' << trim(c.field("SEX").asText()) << ',' << ukDate(c.field("DOB").asDate()) << ",,,,,,,"
                << pivatsDate(effectiveYear - back, 5 + n % 20);
            for (int k = 0; k < 28; ++k) {
                const bool personal = k >= 25;
                // Pupil, subject and year each shift the index, so neighbouring cells differ. For
                // n = 3 and back = 4, k = 24 gives 31 % 10 = 1, "2.50", while k = 25 gives 32 % 7
                // = 4, "5.00".
                out << ',' << points[(n + k + back) % (personal ? 7 : 10)];
            }
            out << ",,,,,,,,,\r\n";
        }
        ++n;
    }
    if (n < kPupils) throw std::runtime_error("the tree has fewer than 500 pupils with a UPN");
}

// One run's tree, started, with the file beside it.
struct PivatsRun {
    // writeTree runs while ctx is being initialised, so the tree is on disk before the body starts
    // it. The file is written last because it takes its pupils from that tree.
    PivatsRun() : ctx(bench::writeTree(dir, optionsFor500())) {
        startup = bench::startTree(dir, ctx, ui);
        ui.file = dir.file("pivats4_500x5.csv");
        writePivatsFile(ctx, options.outDir, options.year, ui.file);
        list.setView(&ui);
    }
    // Called from ctx's initialiser, when ui, startup and list don't exist yet, so it may touch
    // only options. 600 pupils leave 100 to spare for records without a UPN.
    mkdemo::DemoOptions &optionsFor500() {
        options.pupils = 600;
        options.historyYears = kYears;
        return options;
    }

    // Members are built in this order and destroyed in reverse: dir and options must come before
    // ctx, which is made from them, and list after ctx and ui, which it is given.
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    core::AppContext ctx;
    Answering ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    validation::ErrorList list{ctx.years, ctx.dmImport, ui};
};

// Adds up the History rows of the effective year and the four before it. Called before and after
// the import, so the difference is what the import added.
std::uint64_t historyRows(PivatsRun &run) {
    std::uint64_t rows = 0;
    for (int back = 0; back < kYears; ++back) {
        const std::string path =
            run.options.outDir + "/Data/AUD/History_" + std::to_string(run.options.year - back) + ".dbf";
        // A year without a History file counts as no rows, so the difference holds even if the
        // file first appears during the import.
        if (!std::ifstream(path)) continue;
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = run.ctx.tablePassword();
        o.naturalOrder = true;
        c.open(path, o);
        rows += c.recordCount();
    }
    return rows;
}

void Pivats4ImportOf500PupilsOverFiveYears(benchmark::State &state) {
    double readS = 0, checkS = 0, restoreS = 0, writeS = 0, written = 0, history = 0;
    std::unique_ptr<PivatsRun> run;
    bench::WorkMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        // The old run goes first; assignment alone would build the new tree while the old one was
        // still alive.
        run.reset();
        run = std::make_unique<PivatsRun>();
        core::AppContext &ctx = run->ctx;
        Answering &ui = run->ui;
        // The locks are taken with the timer paused, so they are not part of the import's time.
        if (!core::LockForExclusiveUse(core::exclusiveUseParts(ctx), ui,
                                       core::daAudit | core::daPupilData | core::daImport, "Importing assessment data"))
            throw std::runtime_error("the import areas could not be locked");
        core::ImportRun chosen;
        for (int i = 0; i < kYears; ++i) chosen.YearsSelectedForImport[i] = true;
        chosen.AnyYearSelectedForImport = true;
        const std::uint64_t historyBefore = historyRows(*run);

        // Filled in by the callbacks below as the import reaches them, so the phases are split
        // without any timing code in the import itself.
        Clock::time_point start, read, checked, restored;
        bool readSeen = false;
        imports::assessment::PivatsServices p;
        p.chooseSubjects = [](const std::string &) { return true; };
        imports::assessment::PivatsImporter importer({ctx.dmImport, ctx.lookups, ctx.years, ctx.audit}, ui, p);
        imports::assessment::AssessmentServices s;
        // The first call marks the end of reading. Later calls leave the mark alone, so a repeated
        // validation counts towards the check phase.
        s.validate = [&](core::TableComponent &staging, std::string_view mode, const core::ImportRun &importRun) {
            if (!readSeen) read = Clock::now();
            readSeen = true;
            validation::ValidationServices services{validation::validationParts(ctx), ui, run->list, &importRun};
            validation::TableDataSet data(staging);
            return validation::ValidatePupilData(services, data, mode);
        };
        // Takes no time mark, so matching falls in the same phase as validation. ui is passed
        // twice, once as user interface and once as match services.
        s.match = [&](core::TableComponent &staging, std::string_view system, std::string_view file,
                      validation::RecordMarks &marks) {
            return validation::MatchPupilsToScores(ctx.dmPupilData, ui, ui, staging, system, file, marks);
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(ctx), ui, {});
        // The standard step is copied before being replaced and captured by value; calling through
        // s.bulk inside the wrapper would call the wrapper itself without end.
        const auto make = s.bulk.createRestorePoint;
        s.bulk.createRestorePoint = [&, make](std::string_view type, std::string &archive) {
            checked = Clock::now();
            const bool made = make(type, archive);
            restored = Clock::now();
            return made;
        };
        s.editCapture = [&run] { return &run->startup->auditTrail()->editCapture(); };
        state.ResumeTiming();

        meter.start();
        start = Clock::now();
        const imports::assessment::AssessmentResult r = imports::assessment::ImportAssessmentData(
            imports::assessment::assessmentParts(ctx), ui, importer, chosen, s);
        const auto end = Clock::now();
        meter.stop();
        state.PauseTiming();
        // Checked before the marks are used: an import that stopped early may not have reached
        // every callback.
        if (r.outcome != imports::ImportOutcome::Imported) throw std::runtime_error("the import stopped");
        const auto seconds = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double>(b - a).count();
        };
        // The four phases meet end to end, so together they make up the whole time from start to
        // end.
        readS += seconds(start, read);
        checkS += seconds(read, checked);
        restoreS += seconds(checked, restored);
        writeS += seconds(restored, end);
        written += double(r.written);
        history += double(historyRows(*run) - historyBefore);
        // The timer has to be running when the iteration ends, since the next one begins by
        // pausing it.
        state.ResumeTiming();
    }
    // The last tree is removed after the loop, outside the measured time.
    run.reset();
    meter.report(state);
    using benchmark::Counter;
    // kAvgIterations divides each sum by the iteration count, giving figures per import.
    state.counters["read s"] = Counter(readS, Counter::kAvgIterations);
    state.counters["check+match s"] = Counter(checkS, Counter::kAvgIterations);
    state.counters["restore point s"] = Counter(restoreS, Counter::kAvgIterations);
    state.counters["write+log s"] = Counter(writeS, Counter::kAvgIterations);
    state.counters["rows written"] = Counter(written, Counter::kAvgIterations);
    state.counters["History rows"] = Counter(history, Counter::kAvgIterations);
}

}  // namespace

// Five runs, each on a fresh tree: the median and the spread (standard deviation) of the whole
// import and of each phase.
BENCHMARK(Pivats4ImportOf500PupilsOverFiveYears)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
