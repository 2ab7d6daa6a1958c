// The bulk rewrites of the pupil data on a School tree of 2,000 pupils: packing with 20,000
// evidence records of which a tenth are deleted (each deleted one's file goes too), rolling the
// pupils forward into an empty new year (restore point, integrity checks and the audit of every
// carried value included), and recoding 16 earlier years to the new scoring scheme. Seconds for
// each; a fresh tree is made outside the timing before every round. Beside them, the start's check
// for text to compose on an LA tree of 20,000 pupils, without and with the mark a start leaves.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "core/AppContext.h"
#include "core/maintenance/PackDatabase.h"
#include "core/maintenance/RollForward.h"
#include "core/maintenance/ScoreConversion.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/maintenance/TextComposition.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/tables/TableUtilities.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;
namespace fs = std::filesystem;

// A started School installation with a System manager logged in.
struct SchoolTree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    test::ScriptedUserInterface startupUi, ui;
    std::unique_ptr<shell::MainFormStartup> startup;

    explicit SchoolTree(int historyYears = 5, int year = 2011) {
        options.type = mkdemo::InstallType::School;
        options.pupils = 2000;
        options.historyYears = historyYears;
        options.year = year;
        ctx = std::make_unique<core::AppContext>(bench::writeTree(dir, options));
        startup = bench::startTree(dir, *ctx, startupUi);
        ctx->user.CurrentUserId = 1;
        ctx->user.CurrentUserName = "MANAGER";
        ctx->user.CurrentUserRole = "Administrator";
        ctx->user.IsSystemManager = true;
    }

    std::string data(const std::string &relative) const { return options.outDir + "/" + relative; }

    // Marks every record of the table deleted.
    void empty(core::TableComponent &table) {
        core::OpenedTable t(table);
        t->setOrder("");
        for (bool on = t->first(); on; on = t->first()) t->deleteRecord();
    }
};

std::string lastMessage(test::ScriptedUserInterface &ui) {
    const auto messages = ui.messages();
    return messages.empty() ? std::string() : messages.back().text;
}

// The benchmark library keeps the text's address: the text must outlive the run.
void skipWith(benchmark::State &state, const std::string &what, test::ScriptedUserInterface &ui) {
    static std::string text;
    text = what + " ended with: " + lastMessage(ui);
    state.SkipWithError(text.c_str());
}

// 20,000 evidence records over the pupils, every tenth deleted with a file of its own in the
// evidence folder.
void addEvidence(SchoolTree &t) {
    core::TableComponent &e = t.ctx->dmPupilData.taEvidence;
    core::OpenedTable table(e);
    const std::string folder = t.data("Evidence/");
    fs::create_directories(folder);
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "item" + std::to_string(i) + ".jpg";
        table->append();
        table->setField("PUPIL_ID", dbf::Value::number(1 + i % 2000));
        table->setField("YEAR", dbf::Value::text("2011"));
        table->setField("FILENAME", dbf::Value::text(name));
        table->setField("SUMMARY", dbf::Value::text("Evidence " + std::to_string(i)));
        table->post();
        if (i % 10 == 0) {
            table->deleteRecord();
            std::ofstream(folder + name) << "x";
        }
    }
}

void PackWithTwentyThousandEvidenceRecords(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        SchoolTree t;
        addEvidence(t);
        state.ResumeTiming();
        core::PackDatabase(t.ctx->dmPupilData, t.ctx->folders, t.ui);
        state.PauseTiming();
        if (lastMessage(t.ui) != "All deleted records now removed") {
            skipWith(state, "the pack", t.ui);
            return;
        }
        state.ResumeTiming();
    }
}

// No pupil left at the end of last year.
struct NoLeavers : core::LeaverSelection {
    explicit NoLeavers(core::AppContext &ctx) : ctx(ctx) {}
    bool selectLeavers() override {
        core::WriteLeavingDates(ctx.dmPupilData, ctx.years, {});
        return true;
    }
    core::AppContext &ctx;
};

void RollForwardASchoolOf2000(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        SchoolTree t;
        t.empty(t.ctx->dmPupilData.taMinus0Edit);
        core::CloseAllDataModules(core::dataModuleSet(*t.ctx));
        NoLeavers leavers(*t.ctx);
        t.ui.answer(ui::Button::Yes);
        const core::BulkWriteSteps steps =
            core::standardBulkWriteSteps(core::liveFileParts(*t.ctx), t.ui, [] { return true; });
        state.ResumeTiming();
        core::RollForwardPupilData(core::rollForwardParts(*t.ctx), t.ui, leavers, steps);
        state.PauseTiming();
        if (lastMessage(t.ui).rfind("Pupil data in TARLO has been successfully rolled forward", 0) != 0) {
            skipWith(state, "the roll forward", t.ui);
            return;
        }
        state.ResumeTiming();
    }
}

void ConvertSixteenEarlierYears(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        SchoolTree t(16, 2016);  // year slots reach back to 2000, so 16 earlier years need 2016
        {
            core::OpenedTable local(t.ctx->dmSettings.taLocalSettings);
            local->first();
            local->edit();
            local->setField("OLD_SCHNUM", dbf::Value::number(0));
            local->post();
        }
        t.ctx->settings.OldSchemeNumber = "0";
        t.empty(t.ctx->dmPupilData.taMinus0);
        core::CloseAllDataModules(core::dataModuleSet(*t.ctx));
        t.ui.answer(ui::Button::Ok);
        const core::BulkWriteSteps steps =
            core::standardBulkWriteSteps(core::liveFileParts(*t.ctx), t.ui, [] { return true; });
        state.ResumeTiming();
        const bool converted = core::ConvertToNewScoringScheme(*t.ctx, t.ui, steps);
        state.PauseTiming();
        if (!converted) {
            skipWith(state, "the conversion", t.ui);
            return;
        }
        state.ResumeTiming();
    }
}

// The start's check for text to compose on an LA tree of 20,000 pupils with sixteen earlier
// years, whose tables were last written an hour before: without the mark (the first start of this
// version, or a tree whose mark is gone) every record of every table is read; with the mark the
// first start left, only the files' sizes and times are looked at. Milliseconds for each.
void ComposeCheckOnTwentyThousandPupilLa(benchmark::State &state) {
    const bool marked = state.range(0) == 1;
    bench::ScratchDir dir;
    mkdemo::DemoOptions options = bench::largeLaOptions(20000);
    core::AppContext ctx(bench::writeTree(dir, options));
    test::ScriptedUserInterface startupUi, ui;
    const auto startup = bench::startTree(dir, ctx, startupUi);
    core::CloseAllDataModules(core::dataModuleSet(ctx));
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto &entry : fs::recursive_directory_iterator(options.outDir))
        if (entry.is_regular_file()) fs::last_write_time(entry.path(), anHourAgo);
    const std::string mark = options.outDir + "/Data/LCK/TextComposition.txt";
    fs::remove(mark);
    if (marked && !core::ComposeOlderText(ctx, ui)) {
        skipWith(state, "the composition check", ui);
        return;
    }
    for (auto _ : state) {
        if (!marked) {
            state.PauseTiming();
            fs::remove(mark);
            state.ResumeTiming();
        }
        if (!core::ComposeOlderText(ctx, ui)) {
            skipWith(state, "the composition check", ui);
            return;
        }
    }
}

}  // namespace

BENCHMARK(PackWithTwentyThousandEvidenceRecords)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(RollForwardASchoolOf2000)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(ConvertSixteenEarlierYears)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(ComposeCheckOnTwentyThousandPupilLa)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
