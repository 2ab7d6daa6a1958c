// The 'end of year' progress report and the report panels on a 300-pupil LA tree with 16 earlier
// years: the first page of the preview (under 0.5 s), the whole report to PDF (under 10 s), and
// a report panel's fill on a move to another pupil (under 30 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "SilentUserInterface.h"
#include "core/AppContext.h"
#include "core/audit/EditCapture.h"
#include "core/audit/TargetEditSession.h"
#include "progress/ContextProgress.h"
#include "progress/ProgressContext.h"
#include "progress/ProgressPanel.h"
#include "progress/QtProgressPanel.h"
#include "progress/TfmPupilRep.h"
#include "reports/dispatch/ContextReportTables.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/support/StubPupilWindowHost.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

// Widgets need a QApplication; another benchmark may have made a QGuiApplication first.
bool ensureWidgets() {
    // Static, so the application lasts until the process ends; later calls find the instance and
    // make no second one, which Qt doesn't allow.
    static std::unique_ptr<QApplication> app;
    if (!QGuiApplication::instance()) {
        // Must be set before the QApplication is constructed, which is when Qt picks its platform;
        // offscreen needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static too.
        static int argc = 1;
        static char name[] = "tarlo_bench";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    // False when a plain QGuiApplication was there first: it can't be replaced, and widgets can't
    // be made under it.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

using Host = test::StubPupilWindowHost;

// ctx and ui stand before startup and tables, which are given them, so they are destroyed after
// them.
struct LaTree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    bench::SilentUserInterface ui{"the progress report"};
    std::unique_ptr<shell::MainFormStartup> startup;
    std::unique_ptr<reports::ContextReportTables> tables;

    LaTree() {
        options.type = mkdemo::InstallType::La;
        options.pupils = 300;
        options.historyYears = 16;
        options.year = 2016;
        // ctx is held by pointer so that the options can be set in the body before the tree is
        // written from them.
        ctx = std::make_unique<core::AppContext>(bench::writeTree(dir, options));
        startup = bench::startTree(dir, *ctx, ui);
        ctx->targets.CurrentTargetsOn = ctx->targets.YearAheadTargetsOn = true;
        tables = std::make_unique<reports::ContextReportTables>(reports::reportTableParts(*ctx), ui);
        if (!tables->open()) throw std::runtime_error("the report tables did not open");
    }
};

LaTree &laTree() {
    // Built on the first call and shared by the three benchmarks, so the cost of the tree falls
    // outside their loops. If the constructor throws, the next call tries again.
    static LaTree tree;
    return tree;
}

std::unique_ptr<progress::TfmPupilRep> pupilReport(LaTree &tree) {
    core::TableComponent &year = tree.ctx->dmPupilData.taMinus0;
    // The table belongs to the shared tree, so a selection left by an earlier benchmark would
    // otherwise carry over into this report.
    year.clearSelection();
    return std::make_unique<progress::TfmPupilRep>(progress::contextReportRequest(
        progress::progressParts(*tree.ctx), progress::ProgressView::Results,
        std::make_unique<reports::CursorRows>(year), "Default"));
}

void PupilRepFirstPreviewPage(benchmark::State &state) {
    ensureWidgets();
    LaTree &tree = laTree();
    auto form = pupilReport(tree);
    for (auto _ : state) {
        // A new layout in each pass starts again from page one; the form is built once, outside
        // the measured loop.
        reports::ReportLayout layout(form->report(), reports::RenderTarget::Preview);
        reports::Page page;
        layout.start();
        benchmark::DoNotOptimize(layout.next(page));
    }
}
BENCHMARK(PupilRepFirstPreviewPage)->Unit(benchmark::kMillisecond);

void PupilRepWholeToPdf(benchmark::State &state) {
    ensureWidgets();
    LaTree &tree = laTree();
    auto form = pupilReport(tree);
    bench::ScratchDir out;
    int pages = 0;
    for (auto _ : state) {
        reports::ReportPages stream(form->report(), reports::RenderTarget::File);
        stream.start();
        // The callback keeps the latest number it is given, and the value left after the last pass
        // becomes the "pages" counter.
        reports::PdfExporter().write(stream, out.file("progress.pdf"),
                                     {form->report().title, [&](int n) { pages = n; }});
    }
    state.counters["pages"] = pages;
}
BENCHMARK(PupilRepWholeToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// Arg 0: the panel's logic (tables read, cells worked out, items filled); 1: with its widgets.
void ProgressPanelFillOnPupilMove(benchmark::State &state) {
    const bool widgets = state.range(0) == 1;
    // ensureWidgets stands first so that it runs for both arguments; only the widget case is
    // skipped when it fails.
    if (!ensureWidgets() && widgets) {
        state.SkipWithError("no QApplication in this run");
        return;
    }
    LaTree &tree = laTree();
    core::TableComponent &year = tree.ctx->dmPupilData.taMinus0;
    year.clearSelection();
    year.first();
    Host host;
    progress::ProgressPanel logic(progress::ProgressView::Results, progress::progressRows(tree.ctx->lookups.Subjects));
    core::EditCapture capture;
    // The session is given capture, so capture must be declared first and outlive it.
    core::TargetEditSession session(capture);
    std::unique_ptr<progress::QtProgressPanel> panel;
    if (widgets) {
        panel = std::make_unique<progress::QtProgressPanel>(progress::progressParts(*tree.ctx), tree.ui,
                                                            progress::ProgressView::Results);
        // The panel is set up once before the loop, so only its refresh is timed.
        panel->initialise(host);
        panel->prepare(host.m);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Moves to the next pupil with the timer paused and wraps to the first at the end, so
        // there may be more iterations than the tree's 300 pupils.
        if (!year.next() || year.eof()) year.first();
        state.ResumeTiming();
        if (panel) {
            panel->refresh();
        } else {
            // Working out the pupil's progress is timed together with the fill.
            logic.Fill(progress::currentPupilProgress(progress::progressParts(*tree.ctx), session,
                                                      progress::ProgressView::Results, "Default"));
            benchmark::DoNotOptimize(logic.items().data());
        }
    }
}
BENCHMARK(ProgressPanelFillOnPupilMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
