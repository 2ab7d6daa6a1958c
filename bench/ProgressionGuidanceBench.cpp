// The key stage transitions window on the 5,000-pupil LA tree with 16 earlier years, all schools,
// Key Stage 1 to Key Stage 2 for the largest offered NC-year cohort: a refresh by group for one
// subject (under 0.5 s) and by aspect (26 bars, under 1 s), a filter change with its count and
// names (under 0.1 s) and the report's first page (under 0.5 s); the transition matrix of the
// cohort's bar (under 0.1 s) and a 300-pupil cell hint (under 20 ms). All also run on a tree of
// 1,250 pupils (the cell hint on a cell of 1,200 pupils: its work grows with the cell, not the tree),
// so that a cost growing faster than linear shows, and print their wall and CPU time and the memory
// they add to the process.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "BenchTree.h"
#include "analysis/AnalysisContext.h"
#include "QtBenchApp.h"
#include "SilentUserInterface.h"
#include "WorkMeter.h"
#include "core/AppContext.h"
#include "core/conversions/Subjects.h"
#include "analysis/TransitionMatrix.h"
#include "graphs/kinds/ProgressionGuidance.h"
#include "graphs/kinds/ProgressionGuidanceRun.h"
#include "graphs/page/GuidanceReportRun.h"
#include "graphs/qt/ChartHintWindow.h"
#include "reports/defs/TfmProgressionGuidanceReport.h"
#include "reports/document/ReportLayout.h"

namespace {

using namespace tarlo;

struct GuidanceTree : bench::StartedTree {
    explicit GuidanceTree(int pupils)
        : StartedTree(bench::largeLaOptions(pupils), "the key stage transitions window") {
        ctx->installation.SchoolNumber.clear();
    }
};

GuidanceTree &guidanceTree(int pupils = 5000) {
    static std::map<int, std::unique_ptr<GuidanceTree>> trees;
    std::unique_ptr<GuidanceTree> &tree = trees[pupils];
    if (!tree) tree = std::make_unique<GuidanceTree>(pupils);
    return *tree;
}

// The options handed over as the window hands them, and the analysis run when the logic asks.
void take(graphs::ProgressionGuidance &w, ui::UserInterface &ui, const analysis::GuidanceOptions &o,
          const analysis::GuidanceStep &step) {
    if (w.update(o, step)) graphs::runGuidanceAnalysis(w, ui, o);
}

// Key Stage 1 to Key Stage 2, the offered NC year with the most selected pupils, its first period;
// the subject chosen only when `subject` is set (otherwise nothing refreshes yet). Returns the
// options as the window holds them, handed to the logic after each choice.
analysis::GuidanceOptions prepare(graphs::ProgressionGuidance &w, ui::UserInterface &ui, core::AppContext &ctx,
                                  bool subject) {
    w.FormCreate();
    analysis::GuidanceOptions o = w.options();
    take(w, ui, o, o.chooseTransition(0, w.yearPupils()));
    int largest = -1, most = -1;
    for (int i = 0; i < static_cast<int>(o.ncYearItems().size()); ++i) {
        take(w, ui, o, o.chooseNcYear(i, w.yearPupils()));
        if (w.selectedPupilCount() > most) most = w.selectedPupilCount(), largest = i;
    }
    if (largest >= 0) take(w, ui, o, o.chooseNcYear(largest, w.yearPupils()));
    if (o.periodIndex() < 0) take(w, ui, o, o.choosePeriod(0));
    if (!subject) return o;
    const std::vector<std::string> names = o.subjectItems();
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (core::SubjectNameToCode(ctx.lookups.Subjects, names[static_cast<std::size_t>(i)]) == "READING")
            o.chooseSubject(i);
    // Handed over without drawing: each benchmark draws itself.
    take(w, ui, o, {});
    return o;
}

void GuidanceRefreshByGroup(benchmark::State &state) {
    GuidanceTree &tree = guidanceTree(static_cast<int>(state.range(0)));
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::ProgressionGuidance w(analysis::compDataParts(*tree.ctx), tree.ui);
    const analysis::GuidanceOptions o = prepare(w, tree.ui, *tree.ctx, true);
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        if (w.readyToDraw()) graphs::runGuidanceAnalysis(w, tree.ui, o);
        meter.stop();
        if (!w.outputsEnabled()) state.SkipWithError("no chart was drawn");
    }
    meter.report(state);
    state.counters["pupils"] = w.selectedPupilCount();
}
BENCHMARK(GuidanceRefreshByGroup)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

void GuidanceRefreshByAspect(benchmark::State &state) {
    GuidanceTree &tree = guidanceTree(static_cast<int>(state.range(0)));
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::ProgressionGuidance w(analysis::compDataParts(*tree.ctx), tree.ui);
    analysis::GuidanceOptions o = prepare(w, tree.ui, *tree.ctx, true);
    o.chooseGraphType(1);
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        take(w, tree.ui, o, o.plotBy(false));
        meter.stop();
        if (!w.outputsEnabled()) state.SkipWithError("no chart was drawn");
    }
    meter.report(state);
    state.counters["bars"] = static_cast<double>(w.bars().size());
    state.counters["pupils"] = w.selectedPupilCount();
}
BENCHMARK(GuidanceRefreshByAspect)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void GuidanceFilterChange(benchmark::State &state) {
    GuidanceTree &tree = guidanceTree(static_cast<int>(state.range(0)));
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::ProgressionGuidance w(analysis::compDataParts(*tree.ctx), tree.ui);
    analysis::GuidanceOptions o = prepare(w, tree.ui, *tree.ctx, false);
    int item = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        item = item == 0 ? 1 : 0;
        meter.start();
        take(w, tree.ui, o, o.chooseFilter(item));
        meter.stop();
    }
    meter.report(state);
    state.counters["names"] = static_cast<double>(w.SelectedPupilsList.size());
}
BENCHMARK(GuidanceFilterChange)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

void GuidanceReportFirstPage(benchmark::State &state) {
    bench::ensureQtApplication();
    GuidanceTree &tree = guidanceTree(static_cast<int>(state.range(0)));
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::ProgressionGuidance w(analysis::compDataParts(*tree.ctx), tree.ui);
    analysis::GuidanceOptions o = prepare(w, tree.ui, *tree.ctx, true);
    o.showTarlo(true);
    take(w, tree.ui, o, {});
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        displayProgressionGuidanceReport(w, 0, false, [&](const reports::GuidanceReportInputs &in) {
            reports::TfmProgressionGuidanceReport form(in, tree.ctx->dmTemporary.taCompData);
            reports::ReportLayout layout(form.report(), reports::RenderTarget::Preview);
            reports::Page page;
            if (!layout.next(page)) state.SkipWithError("no first page");
        });
        meter.stop();
    }
    meter.report(state);
    state.counters["pupils"] = w.selectedPupilCount();
}
BENCHMARK(GuidanceReportFirstPage)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

namespace {

using Matrix = analysis::TransitionMatrix;

Matrix matrixOf(core::AppContext &ctx, const analysis::TransitionParams &p) {
    Matrix m(ctx.lookups, p);
    ctx.dmTemporary.taCompData.first();
    m.LoadData(ctx.dmTemporary.taCompData);
    m.CalculateGridCellColors(Matrix::P, ctx.dmLookup.taPgQuartiles);
    m.CalculateGridCellColors(Matrix::Nc, ctx.dmLookup.taPgQuartiles);
    return m;
}

// The matrix of the refreshed cohort (one bar): counted, coloured and every grid text read.
void TransitionMatrixOfTheCohort(benchmark::State &state) {
    GuidanceTree &tree = guidanceTree(static_cast<int>(state.range(0)));
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::ProgressionGuidance w(analysis::compDataParts(*tree.ctx), tree.ui);
    const analysis::GuidanceOptions o = prepare(w, tree.ui, *tree.ctx, true);
    if (w.readyToDraw()) graphs::runGuidanceAnalysis(w, tree.ui, o);
    if (w.bars().empty()) {
        state.SkipWithError("no bar was drawn");
        return;
    }
    const analysis::TransitionParams p = w.transitionParams(graphs::ChartProgress, 0);
    int pupils = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        const Matrix m = matrixOf(*tree.ctx, p);
        std::size_t chars = 0;
        for (Matrix::Grid g : {Matrix::P, Matrix::Nc})
            for (int r = 0; r < m.rowCount(g); ++r)
                for (int c = 0; c < m.columnCount(g); ++c) chars += m.cellText(g, c, r).size();
        benchmark::DoNotOptimize(chars);
        pupils = m.total();
        meter.stop();
    }
    meter.report(state);
    state.counters["pupils"] = pupils;
}
BENCHMARK(TransitionMatrixOfTheCohort)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

// A hover over a cell of 300 (and 1,200) pupils: the hint's text from the cell's lines and the
// hint window measured and placed (taller than the work area, so it says to double-click instead).
void TransitionMatrixCellHint(benchmark::State &state) {
    bench::ensureQtApplication();
    GuidanceTree &tree = guidanceTree();
    graphs::ComparisonTables tables(analysis::compDataParts(*tree.ctx));
    graphs::ProgressionGuidance w(analysis::compDataParts(*tree.ctx), tree.ui);
    const analysis::GuidanceOptions o = prepare(w, tree.ui, *tree.ctx, true);
    if (w.readyToDraw()) graphs::runGuidanceAnalysis(w, tree.ui, o);
    if (w.bars().empty()) {
        state.SkipWithError("no bar was drawn");
        return;
    }
    const Matrix m = matrixOf(*tree.ctx, w.transitionParams(graphs::ChartProgress, 0));
    // The fullest cell's lines repeated to the cell's size.
    std::vector<std::string> fullest;
    for (Matrix::Grid g : {Matrix::P, Matrix::Nc})
        for (int r = 1; r < m.rowCount(g); ++r)
            for (int c = 1; c < m.columnCount(g); ++c)
                if (m.pupilLines(g, c, r).size() > fullest.size()) fullest = m.pupilLines(g, c, r);
    if (fullest.empty()) {
        state.SkipWithError("no pupils in the matrix");
        return;
    }
    std::vector<std::string> lines;
    const auto size = static_cast<std::size_t>(state.range(0));
    while (lines.size() < size) lines.push_back(fullest[lines.size() % fullest.size()]);
    graphs::qt::ChartHintWindow hint;
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        std::string text = "Double-click chart mark to drill down to pupil results\r" + std::string(31, '=');
        for (const std::string &line : lines) text += "\r" + line.substr(line.find('=') + 1);
        hint.showForMark(QString::fromStdString(text), QRect(400, 300, 28, 16));
        hint.release();
        meter.stop();
    }
    meter.report(state);
    state.counters["pupils"] = static_cast<double>(size);
}
BENCHMARK(TransitionMatrixCellHint)->Arg(300)->Arg(1200)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
