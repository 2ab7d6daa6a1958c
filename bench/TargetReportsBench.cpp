// The movement report, expected-level generation and the target report on a 5,000-pupil LA tree
// with 16 earlier years, tables encrypted: the movement report of every pupil by aspect (its first
// page, target under 1 s; the whole report to PDF, over 200 pages a second), the generation of both
// years' levels for every pupil (under 15 s) and the first page of the target versus actual report
// (under 0.5 s). Each also runs on a tree of 1,250 pupils, so that a cost growing faster than the
// tree shows, and prints its wall and CPU time and the memory it adds to the process.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "BenchSupport.h"
#include "analysis/AnalysisContext.h"
#include "BenchTree.h"
#include "QtBenchApp.h"
#include "SilentUserInterface.h"
#include "WorkMeter.h"
#include "analysis/CompData.h"
#include "analysis/ExpectedLevels.h"
#include "analysis/ExpectedLevelsContext.h"
#include "core/AppContext.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "progress/ProgressContext.h"
#include "progress/ProgressReportForms.h"
#include "progress/TfmPupilRep.h"
#include "progress/TfmPupilTargetRep.h"
#include "reports/defs/TfmMovementReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

// The tree is shared: every benchmark here asked for the same size works on this one started
// context, so tables, orders and settings that one leaves behind are what the next finds.
struct LaTree : bench::StartedTree {
    explicit LaTree(int pupils) : StartedTree(bench::largeLaOptions(pupils), "the target reports") {
        // Set in the constructor body because ctx belongs to the base, which must be constructed
        // first.
        ctx->user.CurrentUserRole = analysis::kExpectedLevelsRole;
    }
};

// Returns the one tree for a pupil count, written and started on the first request and kept until
// the process ends. The first benchmark with 1250 pays for that tree outside its timed loop, and
// the later ones with 1250 reuse it. The returned reference stays valid when another size is
// added, since the map holds pointers.
LaTree &laTree(int pupils = 5000) {
    static std::map<int, std::unique_ptr<LaTree>> trees;
    std::unique_ptr<LaTree> &tree = trees[pupils];
    // A new map entry starts as a null pointer. If building the tree throws, it stays null and the
    // next call tries again.
    if (!tree) tree = std::make_unique<LaTree>(pupils);
    return *tree;
}

// CompData.dbf of every pupil by aspect, last year to now, ordered as the report reads it.
void buildCompData(LaTree &t) {
    core::AppContext &ctx = *t.ctx;
    core::OpenYearTablesUpTo(core::yearTableSet(ctx), 16);
    core::UnlinkYearTables(core::yearTableSet(ctx));
    // Only tables still closed are opened, because the call above or an earlier benchmark on the
    // shared tree may have opened some of them.
    for (core::TableComponent *x : {&ctx.dmPupilData.taMinus0, &ctx.dmPupilData.taPupils,
                                    &ctx.dmComparative.taPercentilesFitted, &ctx.dmLookup.taPgQuartiles})
        if (!x->isOpen()) x->open();
    ctx.dmPupilData.taMinus0.setOrder("SCHNAMEPUP");
    core::TableComponent &compData = ctx.dmTemporary.taCompData;
    // The table can still be open from an earlier benchmark on this tree, so it is closed before
    // the switch to exclusive use and then opened again in that mode.
    compData.close();
    compData.setExclusive(true);
    compData.open();
    analysis::ComparisonPoints points;
    // Only the start point is moved, one year back; the end point keeps the defaults of
    // ComparisonPoints.
    points.start.offset = -1;
    points.start.slot = 1;
    analysis::CompDataRequest request;
    request.byGroup = false;
    request.byAspect = true;
    request.basisNeed = "Default";
    analysis::BuildCompData(analysis::compDataParts(ctx), t.ui, points, request);
    compData.setOrder("GROUP_NAME");
}

// The texts are fixed and not derived from the points set in buildCompData, so a change of the
// points there has to be repeated here by hand. The basis "Default" is likewise the one requested
// there.
reports::MovementReportInputs inputs(core::AppContext &ctx) {
    reports::MovementReportRequest r;
    r.title = "Progress analysis report from Summer 2015 (Result) to Current 2016 (Result)";
    r.scope = "All pupils";
    r.groupCaption = "Aspect";
    r.startText = "Summer 2015 (Result)";
    r.endText = "Current 2016 (Result)";
    r.groupField = "GROUP_VAL";
    return reports::movementReportInputs(analysis::compDataParts(ctx), "Default", r);
}

void MovementReportFirstPage(benchmark::State &state) {
    bench::ensureQtApplication();
    LaTree &t = laTree(static_cast<int>(state.range(0)));
    buildCompData(t);
    reports::TfmMovementReport form(inputs(*t.ctx), t.ctx->dmTemporary.taCompData);
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        // A new layout in each iteration makes next() deliver the first page again. The form and
        // the comparison data are made once, before the loop, and are not measured.
        reports::ReportLayout layout(form.report(), reports::RenderTarget::Preview);
        reports::Page page;
        benchmark::DoNotOptimize(layout.next(page));
        meter.stop();
    }
    meter.report(state);
    state.counters["rows"] = static_cast<double>(t.ctx->dmTemporary.taCompData.recordCount());
}
BENCHMARK(MovementReportFirstPage)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void MovementReportToPdf(benchmark::State &state) {
    bench::ensureQtApplication();
    LaTree &t = laTree(static_cast<int>(state.range(0)));
    buildCompData(t);
    reports::TfmMovementReport form(inputs(*t.ctx), t.ctx->dmTemporary.taCompData);
    bench::ScratchDir out;
    // The exporter's callback overwrites this with each number it passes, so the last one remains
    // as the page count of a single report.
    int pages = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        reports::ReportPages stream(form.report(), reports::RenderTarget::File);
        reports::PdfExporter().write(stream, out.file("movement.pdf"), {form.report().title, [&](int n) { pages = n; }});
        meter.stop();
    }
    meter.report(state);
    state.counters["pages"] = pages;
    // The count of one report times the iterations gives all pages written, which the rate flag
    // divides by the measured time: 600 pages in one iteration of 2 seconds show as 300.
    state.counters["pages_per_second"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(MovementReportToPdf)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

void ExpectedLevelsEveryPupilBothYears(benchmark::State &state) {
    LaTree &t = laTree(static_cast<int>(state.range(0)));
    core::AppContext &ctx = *t.ctx;
    // The movement benchmarks leave the tables of up to 16 years open on the shared tree. Closing
    // everything first lets the generation start with just the years opened on the next line.
    core::CloseAllDataModules(core::dataModuleSet(ctx));
    core::OpenYearTablesUpTo(core::yearTableSet(ctx), 1);
    core::TableComponent &m = ctx.dmPupilData.taMinus0;
    if (!m.isOpen()) m.open();
    m.setOrder("SCHNAMEPUP");
    ctx.audit.CurrentAuditMethod = core::auditMethodId(ctx.audit, "AUD_AutoTargets");
    analysis::ExpectedLevelResult result;
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        result = analysis::GenerateExpectedLevels(analysis::expectedLevelParts(ctx), t.ui, {true, true, true}, {});
        meter.stop();
    }
    meter.report(state);
    // The result is that of the last iteration; the levels counter adds those of the current year
    // and the year ahead.
    state.counters["pupils"] = result.pupils;
    state.counters["levels"] = result.currentLevels + result.yearAheadLevels;
    core::CloseAllDataModules(core::dataModuleSet(ctx));
}
BENCHMARK(ExpectedLevelsEveryPupilBothYears)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

void TargetReportFirstPage(benchmark::State &state) {
    bench::ensureQtApplication();
    LaTree &t = laTree(static_cast<int>(state.range(0)));
    core::AppContext &ctx = *t.ctx;
    core::TableComponent &m = ctx.dmPupilData.taMinus0;
    // The generation benchmark closes all modules when it ends, so the table may be closed here.
    if (!m.isOpen()) m.open();
    m.setOrder("SCHNAMEPUP");
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        // Here the form is built inside the measured part, so collecting the request from the
        // context counts towards the first page. The request takes ownership of its row source,
        // hence a new one in each iteration.
        progress::TfmPupilTargetRep form(
            progress::contextReportRequest(progress::progressParts(ctx), progress::ProgressView::Targets,
                                           std::make_unique<reports::CursorRows>(m), "Default"));
        reports::ReportLayout layout(form.report(), reports::RenderTarget::Preview);
        reports::Page page;
        benchmark::DoNotOptimize(layout.next(page));
        meter.stop();
    }
    meter.report(state);
}
// The larger tree has four times the pupils, so a cost in step with the tree shows about four
// times the time at 5000.
BENCHMARK(TargetReportFirstPage)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
