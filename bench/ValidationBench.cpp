// Validation and UPN matching at LA size: "ExportHq" over the current year of a 5,000-pupil LA
// tree and its history years, and the matching of 5,000 staged assessment records (one seek in
// Pupils.dbf each).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "validation/UpnMatching.h"
#include "validation/Validate.h"
#include "validation/ValidationContext.h"

namespace {

using namespace tarlo;

// Answers every question with its default; the error list closes with Continue.
class Quiet : public ui::UserInterface, public validation::ErrorListView, public validation::MatchServices {
public:
    // Returning the default button lets the work run on without a person, where
    // SilentUserInterface would throw and end the measurement.
    ui::Button message(const ui::Message &m) override { return ui::defaultButtonOf(m); }
    std::optional<ui::FileAnswer> chooseFile(const ui::FileChoice &) override { return std::nullopt; }
    std::string chooseFolder(const ui::FolderChoice &) override { return {}; }
    std::optional<std::string> askText(const ui::TextQuestion &) override { return std::nullopt; }
    bool waitForLock(ui::LockWaitModel &) override { return false; }
    void showWaitNotice(const ui::WaitNotice &) override {}
    void hideWaitNotice() override {}
    ui::Button showErrorList(validation::ErrorList &) override { return ui::Button::Ok; }
    void previewMatchReport(std::string_view) override {}
    // Accepting the matches lets the matching go on past its confirmation.
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }

protected:
    void progressOpen(const ui::ProgressFormState &) override {}
    void progressRefresh(const ui::ProgressFormState &) override {}
    void progressClose() override {}
};

// The order of the members matters: ctx is initialised from makeTree, which writes through dir and
// options, so both must be declared before it. Destruction runs the other way, so the context is
// gone before its directory object.
struct LaTree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    core::AppContext ctx;
    Quiet ui;

    // The tree is on disk before the context is constructed on it. Starting it waits for the body,
    // because ui is declared after ctx and does not exist until then.
    LaTree() : ctx(makeTree(dir, options)) {
        bench::startTree(dir, ctx, ui);
    }

    // Static because it runs while the object is still being constructed, and may touch only the
    // two members handed to it. It fills the caller's options and returns the path for the
    // context.
    static std::string makeTree(const bench::ScratchDir &dir, mkdemo::DemoOptions &options) {
        options.type = mkdemo::InstallType::La;
        options.pupils = 5000;
        options.historyYears = 5;
        return bench::writeTree(dir, options);
    }
};

void ValidateExportHqLa5000(benchmark::State &state) {
    LaTree tree;
    validation::ErrorList list(tree.ctx.years, tree.ctx.dmImport, tree.ui);
    list.setView(&tree.ui);
    validation::ValidationServices services{validation::validationParts(tree.ctx), tree.ui, list, nullptr};
    // Both tables are opened before the loop, so the opening is not part of the measured time.
    core::OpenedTable pupils(tree.ctx.dmPupilData.taPupils);
    core::OpenedTable year(tree.ctx.dmPupilData.taMinus0);
    for (auto _ : state) {
        validation::TableDataSet ds(*year);
        benchmark::DoNotOptimize(validation::ValidatePupilData(services, ds, "ExportHq"));
    }
}

void MatchPupilsToScores5000(benchmark::State &state) {
    LaTree tree;
    core::TableComponent &staging = tree.ctx.dmImport.taInterimBSquared;
    // The pupils are copied to memory once, so that refilling the staging table in each iteration
    // need not read Pupils.dbf again.
    std::vector<std::array<std::string, 4>> pupils;
    {
        core::OpenedTable p(tree.ctx.dmPupilData.taPupils);
        for (p->first(); !p->eof(); p->next())
            pupils.push_back({core::fieldText(*p, "UPN"), core::fieldText(*p, "SURNAME"),
                              core::fieldText(*p, "FORENAME"), core::fieldText(*p, "SEX")});
    }
    for (auto _ : state) {
        // Emptying and refilling the staging table is left out of the time. It is done for each
        // iteration so that every matching starts from the same records, one for each pupil read
        // above.
        state.PauseTiming();
        {
            core::OpenedTable t(staging);
            staging.setOrder("");
            for (staging.first(); !staging.eof(); staging.next()) staging.deleteRecord();
            for (const auto &p : pupils) {
                staging.append();
                staging.setField("UPN", dbf::Value::text(p[0]));
                staging.setField("SURNAME", dbf::Value::text(p[1]));
                staging.setField("FORENAME", dbf::Value::text(p[2]));
                staging.setField("SEX", dbf::Value::text(p[3]));
                staging.post();
            }
        }
        state.ResumeTiming();
        // New marks for each iteration, so none carry over from the one before.
        validation::RecordMarks marks;
        // The same object is passed twice, once as the user interface and once as the match
        // services.
        benchmark::DoNotOptimize(validation::MatchPupilsToScores(tree.ctx.dmPupilData, tree.ui, tree.ui, staging,
                                                                 "B Squared", "B Squared export file", marks));
    }
}

}  // namespace

// A fixed count keeps the framework from calling the function repeatedly to find one; each such
// call would write and start another tree.
BENCHMARK(ValidateExportHqLa5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MatchPupilsToScores5000)->Unit(benchmark::kMillisecond)->Iterations(3);
