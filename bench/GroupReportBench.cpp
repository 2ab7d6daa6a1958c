// The group report window on a 5,000-pupil School tree: the Report button's index for
// "PositiveMovement" (under 0.5 s) and for "95thPercentileReport", 26 percentile seeks a pupil
// (under 1 s), and a change of pupil filter or grouping (under 100 ms each). The report itself is
// not made: the run ends where the dispatcher would take over.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "SilentUserInterface.h"
#include "core/AppContext.h"
#include "reports/dispatch/ContextReportTables.h"
#include "reports/groupreport/GroupReportContext.h"
#include "reports/groupreport/RepSpec.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

// Times the report button, the filter box and the grouping box of one group report window over a
// generated School tree. The constructor builds context, startup, report tables and window in that
// order, each step using what came before. All three benchmarks share the one instance from
// schoolTree, so the window keeps the choices of the benchmark before; each therefore picks its
// report kind first. Running a report is replaced by a counter.
struct SchoolTree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    bench::SilentUserInterface ui{"the group report window"};
    std::unique_ptr<shell::MainFormStartup> startup;
    std::unique_ptr<reports::ContextReportTables> tables;
    reports::groupreport::RepSpecChoices choices;
    std::unique_ptr<reports::groupreport::RepSpec> window;
    int reported = 0;

    SchoolTree() {
        options.type = mkdemo::InstallType::School;
        options.pupils = 5000;
        // The options must be complete by now, as writeTree makes the tree from them and its
        // result goes straight to the context.
        ctx = std::make_unique<core::AppContext>(bench::writeTree(dir, options));
        startup = bench::startTree(dir, *ctx, ui);
        tables = std::make_unique<reports::ContextReportTables>(reports::reportTableParts(*ctx), ui);
        // Throwing leaves the static in schoolTree unmade, so no benchmark gets a window without
        // its tables.
        if (!tables->open()) throw std::runtime_error("the report tables did not open");
        reports::groupreport::RepSpecServices services;
        // Captures this, so the object must stay where it was built; the static in schoolTree sees
        // to that.
        services.runReport = [this](const std::string &, const std::string &, const reports::GroupReportRequest &) {
            ++reported;
        };
        window = std::make_unique<reports::groupreport::RepSpec>(reports::groupreport::groupReportParts(*ctx), ui,
                                                                 choices, services);
        window->FormCreate("");
        window->FormShow();
    }

    // Turns a report kind into its row in the list, which is what the window's handler takes. A
    // kind that is not listed changes nothing, and the earlier selection stays.
    void choose(int kind) {
        const auto &nodes = window->reportNodes();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].kind == kind) window->cbReportSelectionChange(static_cast<int>(i));
    }
};

SchoolTree &schoolTree() {
    static SchoolTree tree;
    return tree;
}

// Arg: the report kind (13 "PositiveMovement", 9 "95thPercentileReport").
void GroupReportIndex(benchmark::State &state) {
    SchoolTree &tree = schoolTree();
    tree.choose(static_cast<int>(state.range(0)));
    tree.window->cbFilterDescriptionChange(reports::groupreport::kFilterAllPupils);
    for (auto _ : state) tree.window->bbReportClick();
    state.counters["pupils"] = static_cast<double>(tree.ctx->dmPupilData.taMinus0.count());
    // A running total since the tree was made, so it also holds the clicks of earlier runs and of
    // the other report kind.
    state.counters["reports"] = tree.reported;
}
BENCHMARK(GroupReportIndex)->Arg(13)->Arg(9)->Unit(benchmark::kMillisecond);

void GroupReportFilterChange(benchmark::State &state) {
    SchoolTree &tree = schoolTree();
    tree.choose(1);
    int kind = reports::groupreport::kFilterNcYearEquals;
    for (auto _ : state) {
        tree.window->cbFilterDescriptionChange(kind);
        // Switches between two filters so that each call is a real change: NC year, all pupils, NC
        // year and so on. The time reported is the mean of the two directions.
        kind = kind == reports::groupreport::kFilterNcYearEquals ? reports::groupreport::kFilterAllPupils
                                                                 : reports::groupreport::kFilterNcYearEquals;
    }
}
BENCHMARK(GroupReportFilterChange)->Unit(benchmark::kMillisecond);

void GroupReportGroupingChange(benchmark::State &state) {
    SchoolTree &tree = schoolTree();
    tree.choose(1);
    tree.window->cbFilterDescriptionChange(reports::groupreport::kFilterAllPupils);
    // Counted after the report and filter are set. It must not be zero, since it divides below.
    const int count = static_cast<int>(tree.window->groupItems().size());
    int i = 0;
    for (auto _ : state) {
        tree.window->cbGroupConditionChange(i);
        // Goes round the list: with five groupings the order is 0, 1, 2, 3, 4, 0.
        i = (i + 1) % count;
    }
}
BENCHMARK(GroupReportGroupingChange)->Unit(benchmark::kMillisecond);

}  // namespace
