// The assessment imports at a large school's size and at a quarter of it, each phase timed by the
// progress texts the import shows, the median and the spread (min-max) of the repetitions printed
// per phase, and the whole import's wall and CPU time and own memory (bench::WorkMeter):
//  - a Common Transfer File of 1,500 (375) pupils with key stage teacher assessments of five years
//    (40 results a pupil, 60,000 in all) read and staged (target < 3 s), then written to the five
//    year tables, each year apart;
//  - a B Squared export of 500 (125) pupils with six assessment dates each, from the file to the log
//    (no validation, matching or restore point: the reader, the conversion and the write).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "WorkMeter.h"
#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/pupildata/AuditMethods.h"
#include "core/ui/UserInterface.h"
#include "import/assessment/AssessmentContext.h"
#include "import/assessment/AssessmentImport.h"
#include "import/assessment/BSquaredImport.h"
#include "import/assessment/CtfAssessmentImport.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;
using Clock = std::chrono::steady_clock;

// Yes and OK to everything; the file dialog gives the file; each new status line starts a phase.
class Timing : public ui::UserInterface {
public:
    // The answer to every file dialog, to be set before the import starts.
    std::string file;
    // Each phase's text with the time it began, in order of occurrence. No end is stored: a phase
    // lasts until the next entry.
    std::vector<std::pair<std::string, Clock::time_point>> phases;
    // Answers Yes where the message offers it and otherwise the message's default button, so no
    // question stops the run.
    ui::Button message(const ui::Message &m) override {
        return m.buttons.has(ui::Button::Yes) ? ui::Button::Yes : ui::defaultButtonOf(m);
    }
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &) override { return ui::FileAnswer{file, 1}; }
    std::string chooseFolder(const ui::FolderChoice &) override { return {}; }
    std::optional<std::string> askText(const ui::TextQuestion &) override { return std::nullopt; }
    bool waitForLock(ui::LockWaitModel &) override { return false; }
    void showWaitNotice(const ui::WaitNotice &) override {}
    void hideWaitNotice() override {}
    // Adds an entry unconditionally. The CTF benchmark also calls it directly, for a step it wants
    // timed under a name of its own.
    void mark(const std::string &phase) { phases.emplace_back(phase, Clock::now()); }

protected:
    // Opening counts as well as refreshing, since the first status text may already be there when
    // the form opens.
    void progressOpen(const ui::ProgressFormState &s) override { note(s); }
    void progressRefresh(const ui::ProgressFormState &s) override { note(s); }
    void progressClose() override {}

private:
    // The form is refreshed many times with the same status, so only a text that differs from the
    // last entry starts a phase, and an empty one is ignored. The statuses A, A, empty, A, B give
    // two entries, A and B.
    void note(const ui::ProgressFormState &s) {
        if (!s.status.empty() && (phases.empty() || phases.back().first != s.status)) mark(s.status);
    }
};

// Seconds of each phase of one run: from its status line to the next one (or `end`).
std::map<std::string, double> durations(const Timing &ui, Clock::time_point end) {
    // Time before the first status line belongs to no phase and is left out.
    std::map<std::string, double> out;
    for (std::size_t i = 0; i < ui.phases.size(); ++i) {
        const Clock::time_point to = i + 1 < ui.phases.size() ? ui.phases[i + 1].second : end;
        // Added up rather than assigned, because a status can return later in a run. With A at 0
        // s, B at 2 s, A at 3 s and the end at 4 s, A gets 3 s and B 1 s.
        out[ui.phases[i].first] += std::chrono::duration<double>(to - ui.phases[i].second).count();
    }
    return out;
}

// Median and min-max per phase over the runs, printed once the benchmark is done.
void printPhases(const char *what, const std::vector<std::map<std::string, double>> &runs) {
    // Turns the runs around, from phases per run to times per phase. A phase that some run did not
    // show has fewer values, but at least one, so the indexing below always finds an element.
    std::map<std::string, std::vector<double>> byPhase;
    for (const auto &r : runs)
        for (const auto &[phase, s] : r) byPhase[phase].push_back(s);
    std::printf("\n%s, %zu runs: median (min-max) seconds per phase\n", what, runs.size());
    // The map orders the phases by their text, not by when they ran.
    for (auto &[phase, v] : byPhase) {
        std::sort(v.begin(), v.end());
        // The middle element after sorting: index 1 of three values. For an even number it is the
        // upper of the two middle ones, index 2 of four.
        std::printf("  %-62s %7.3f (%.3f-%.3f)\n", phase.c_str(), v[v.size() / 2], v.front(), v.back());
    }
}

// The pupils of the current year's register, as (UPN, surname, forename, sex).
std::vector<std::array<std::string, 4>> pupilsOf(core::AppContext &ctx, std::size_t most) {
    std::vector<std::array<std::string, 4>> out;
    core::TableComponent &p = ctx.dmPupilData.taPupils;
    if (!p.isOpen()) p.open();
    // Stops as soon as enough pupils are found. Those without a UPN are passed over and do not
    // count towards the limit, so the result is shorter when the register has too few. The table
    // is left open, and the callers close it.
    for (bool on = p.first(); on && out.size() < most; on = p.next()) {
        const std::string upn = core::trimmedText(p, "UPN");
        if (!upn.empty())
            out.push_back({upn, core::trimmedText(p, "SURNAME"), core::trimmedText(p, "FORENAME"),
                           core::trimmedText(p, "SEX")});
    }
    return out;
}

// The history has to be deep enough for the CTF benchmark, which imports into five years.
mkdemo::DemoOptions schoolOf(int pupils) {
    mkdemo::DemoOptions o;
    o.pupils = pupils;
    o.historyYears = 5;
    return o;
}

// ---- CTF ---------------------------------------------------------------------------------------

std::string ctfOf(const std::vector<std::array<std::string, 4>> &pupils, int effective) {
    // Subject, component and result qualifier. Eight rows for each of five years make the 40
    // results a pupil; another row here would change that figure and the printed title with it.
    static const char *results[][3] = {{"ENG", "AT1", "NF"}, {"ENG", "AT2", "NF"}, {"ENG", "AT3", "NL"},
                                       {"MAT", "AT2", "NF"}, {"MAT", "AT4", "NF"}, {"SCI", "SUB", "NL"},
                                       {"FRE", "LIS", "NF"}, {"SCI", "AT2", "NP"}};
    static const char *levels[] = {"1C", "1B", "1A", "2C", "2B", "2A", "3C", "3B", "3A", "4C"};
    static const char *whole[] = {"1", "2", "3", "4"};
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CTfile><Header><CTFversion>12.1</CTFversion></Header>"
         "<CTFpupilData>\n";
    // The pupil's position, which varies the stage and the results without random numbers, so the
    // same pupils give the same file in every run.
    std::size_t n = 0;
    for (const auto &[upn, surname, forename, sex] : pupils) {
        s << "<Pupil><UPN>" << upn << "</UPN><Surname>" << surname << "</Surname><Forename>" << forename
          << "</Forename><Sex>" << sex << "</Sex><StageAssessments><KeyStage><Stage>KS" << 1 + n % 3 << "</Stage>";
        // From the oldest year to the effective one: an effective year of 2010 gives 2006 to 2010.
        for (int back = 4; back >= 0; --back)
            for (std::size_t k = 0; k < std::size(results); ++k) {
                const std::string q = results[k][2];
                // The qualifier decides the form of the value: NP gives P4 to P8, NL a whole
                // level, and the rest a level with a letter. The first pupil's NP row, k = 7,
                // gives 4 + 7 % 5 = 6, so P6. Only the lettered levels depend on the year: that
                // pupil's first row is levels[4], 2B, four years back and levels[0], 1C, in the
                // effective year.
                const std::string value = q == "NP" ? "P" + std::to_string(4 + (n + k) % 5)
                                          : q == "NL" ? whole[(n + k) % std::size(whole)]
                                                      : levels[(n + k + static_cast<std::size_t>(back)) % std::size(levels)];
                s << "<StageAssessment><Year>" << effective - back << "</Year><Subject>" << results[k][0]
                  << "</Subject><Method>TA</Method><Component>" << results[k][1] << "</Component><ResultQualifier>"
                  << q << "</ResultQualifier><Result>" << value << "</Result></StageAssessment>";
            }
        s << "</KeyStage></StageAssessments></Pupil>\n";
        ++n;
    }
    s << "</CTFpupilData></CTfile>\n";
    return s.str();
}

// Calls the importer's steps itself, in the order read, open the tables, write, so that staging
// and writing can be told apart. Each iteration builds a new tree, because the import changes the
// one it runs on.
void CtfReadStagedAndWrittenToFiveYears(benchmark::State &state) {
    const int pupils = static_cast<int>(state.range(0));
    std::vector<std::map<std::string, double>> runs;
    bench::WorkMeter meter;
    for (auto _ : state) {
        // Building the tree, starting it and writing the transfer file are preparation and stay
        // out of the times.
        state.PauseTiming();
        Timing ui;
        bench::ScratchDir dir;
        mkdemo::DemoOptions options = schoolOf(pupils);
        core::AppContext ctx(bench::writeTree(dir, options));
        auto startup = bench::startTree(dir, ctx, ui);
        ui.file = dir.file("results.xml");
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the importer reads it.
        std::ofstream(ui.file, std::ios::binary) << ctfOf(pupilsOf(ctx, static_cast<std::size_t>(pupils)), options.year);
        // Left open by pupilsOf, and closed here before the import opens its tables exclusively.
        ctx.dmPupilData.taPupils.close();
        imports::ImportRunState run(ctx.folders.TempFolder, 64);
        run.path = ui.file;
        // Selects the first five years. The flag for any year is a separate field and is set by
        // hand beside them.
        for (int n = 0; n < 5; ++n) run.years.YearsSelectedForImport[static_cast<std::size_t>(n)] = true;
        run.years.AnyYearSelectedForImport = true;
        ctx.audit.CurrentAuditMethod = core::auditMethodId(ctx.audit, "AUD_ImportCTF");
        imports::assessment::CtfAssessmentImporter importer({ctx.dmImport.taInterimCTF, ctx.lookups, ctx.years},
                                                            ctx.dmLookup.taCTFXRef, ui, "Import",
                                                            std::string(TARLO_SOURCE_DIR) + "/data/mappings");
        // Starting the tree used the same interface and may have left phases of its own, which
        // would otherwise be counted with the import.
        ui.phases.clear();
        const ui::ProgressHandle shown = ui.progress().ShowProgress({.caption = importer.texts().progressCaption});
        state.ResumeTiming();
        meter.start();
        importer.read(run);
        // Without this mark the time spent opening the tables would be added to the last phase of
        // reading.
        ui.mark("Opening the tables exclusively");
        // A failed opening ends the benchmark with an error. The break is needed because
        // SkipWithError does not leave the loop by itself.
        if (!imports::assessment::openImportTables(imports::assessment::assessmentParts(ctx), importer.staging())) {
            state.SkipWithError("tables not opened");
            break;
        }
        importer.write(imports::assessment::assessmentParts(ctx).tables, run, nullptr, {}, ui);
        // Taken before the meter stops, so that the meter's own work is not added to the last
        // phase.
        const Clock::time_point end = Clock::now();
        meter.stop();
        state.PauseTiming();
        runs.push_back(durations(ui, end));
        // Overwritten in each iteration, so the report shows the counts of the last run.
        state.counters["staged"] = static_cast<double>(run.counts.staged);
        state.counters["written"] = static_cast<double>(run.counts.written);
        // Undoes the opening and the progress form while timing is paused, before the context they
        // belong to is destroyed.
        imports::assessment::releaseImportTables(imports::assessment::assessmentParts(ctx), importer.staging());
        ui.progress().HideProgress(shown);
        state.ResumeTiming();
    }
    meter.report(state);
    printPhases(("CTF of " + std::to_string(pupils) + " pupils, 40 teacher assessments each").c_str(), runs);
}

// ---- B Squared ---------------------------------------------------------------------------------

std::string bSquaredOf(const std::vector<std::array<std::string, 4>> &pupils, int effective) {
    // Subject and strand in one name, divided by a comma. Eight strands on six dates make 48
    // results a pupil.
    static const char *strands[] = {"English, Reading", "English, Writing", "English, Speaking and Listening",
                                    "Mathematics, Number", "Mathematics, Data Handling", "Science, Science",
                                    "Science, Physical Processes", "Religious Education, Learning about religions"};
    std::ostringstream s;
    s << "<?xml version=\"1.0\"?>\n<BSquaredExport><School Name=\"Bench\" CompletionPercentage=\"75%\">\n";
    std::size_t n = 0;
    for (const auto &[upn, surname, forename, sex] : pupils) {
        s << "<Student><LastName>" << surname << "</LastName><FirstName>" << forename << "</FirstName><Gender>" << sex
          << "</Gender><UPN>" << upn << "</UPN>";
        for (int d = 0; d < 6; ++d) {
            // Two dates a term over the effective year: October, December, February, March, May, July.
            static const int months[] = {10, 12, 2, 3, 5, 7};
            // Months after August fall in the calendar year before the effective one. For 2010 the
            // dates run from 05-10-2009 and 06-12-2009 to 10-07-2010, the day rising by one with
            // each date.
            const int year = months[d] > 8 ? effective - 1 : effective;
            char date[16];
            std::snprintf(date, sizeof date, "%02d-%02d-%04d", 5 + d, months[d], year);
            s << "<Status Date=\"" << date << "\">";
            // The whole part runs from 2 to 16 and the decimal from 0 to 9. For n = 3, k = 4, d =
            // 1 it is 2 + 8 % 15 = 10 and 7 % 10 = 7, written as 10.7. The date moves only the
            // whole part.
            for (std::size_t k = 0; k < std::size(strands); ++k)
                s << "<Result Name=\"" << strands[k] << "\" Value=\"" << 2 + (n + k + static_cast<std::size_t>(d)) % 15
                  << "." << (n + k) % 10 << "\" Book=\"P Levels\"/>";
            s << "</Status>";
        }
        s << "</Student>\n";
        ++n;
    }
    s << "</School></BSquaredExport>\n";
    return s.str();
}

// Unlike the CTF benchmark, this one runs the import through a single call, so its phases come
// from the progress texts alone. Every iteration again gets its own tree.
void BSquaredBySixDatesToTheLog(benchmark::State &state) {
    const int pupils = static_cast<int>(state.range(0));
    std::vector<std::map<std::string, double>> runs;
    bench::WorkMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        Timing ui;
        bench::ScratchDir dir;
        mkdemo::DemoOptions options = schoolOf(pupils);
        core::AppContext ctx(bench::writeTree(dir, options));
        auto startup = bench::startTree(dir, ctx, ui);
        ui.file = dir.file("bsquared.xml");
        std::ofstream(ui.file, std::ios::binary) << bSquaredOf(pupilsOf(ctx, static_cast<std::size_t>(pupils)), options.year);
        ctx.dmPupilData.taPupils.close();
        core::ImportRun chosen;
        // One year is enough here, as the six dates all lie in the effective year.
        chosen.YearsSelectedForImport[0] = true;
        chosen.AnyYearSelectedForImport = true;
        ctx.audit.CurrentAuditMethod = core::auditMethodId(ctx.audit, "AUD_ImportBSQ");
        imports::assessment::BSquaredImporter importer({ctx.dmImport.taInterimBSquared, ctx.lookups, ctx.years}, ui,
                                                       "Import", std::string(TARLO_SOURCE_DIR) + "/data/mappings");
        // The reader, the conversion and the write alone: no validation, matching or restore point.
        imports::assessment::AssessmentServices s;
        // Reports success without making anything, so the import goes on and no restore point
        // enters the times.
        s.bulk.createRestorePoint = [](std::string_view, std::string &) { return true; };
        ui.phases.clear();
        state.ResumeTiming();
        meter.start();
        const auto result = imports::assessment::ImportAssessmentData(imports::assessment::assessmentParts(ctx), ui,
                                                                      importer, chosen, s);
        const Clock::time_point end = Clock::now();
        meter.stop();
        state.PauseTiming();
        // Checked before the run is recorded, so an import that stopped early cannot lower the
        // median.
        if (result.outcome != imports::ImportOutcome::Imported) {
            state.SkipWithError("the import did not finish");
            break;
        }
        runs.push_back(durations(ui, end));
        state.counters["written"] = static_cast<double>(result.written);
        state.ResumeTiming();
    }
    meter.report(state);
    printPhases(("B Squared export of " + std::to_string(pupils) + " pupils x 6 dates").c_str(), runs);
}

}  // namespace

// The count is fixed so that the library does not choose its own number of these long imports.
// Three runs give the median a true middle value, and the two sizes, a quarter and the full
// school, show how the time grows.
BENCHMARK(CtfReadStagedAndWrittenToFiveYears)->Arg(375)->Arg(1500)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BSquaredBySixDatesToTheLog)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);
