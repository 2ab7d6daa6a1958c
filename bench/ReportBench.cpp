// The report framework on a 5,000-pupil LA tree: the demonstration pupil list (one row per
// pupil, grouped by school) over the effective year's table in school-and-name order. Times the
// first page of a preview, and the whole report to PDF with its pages per second.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "core/dbf/cursor/Cursor.h"
#include "reports/demo/DemoReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

struct LaTree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    std::string yearTable;
    LaTree() {
        options.outDir = dir.file("la");
        options.type = mkdemo::InstallType::La;
        mkdemo::writeDemoTree(options);
        yearTable = options.outDir + "/Data/PPD/" + std::to_string(options.year) + ".dbf";
    }
};

const LaTree &laTree() {
    static const auto tree = std::make_unique<LaTree>();
    return *tree;
}

// Text layout needs a GUI application; the benchmarks run without a display.
void ensureApplication() {
    static std::unique_ptr<QGuiApplication> app;
    if (app || QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarlo_bench";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
}

std::unique_ptr<reports::Report> pupilList(dbf::Cursor &pupils) {
    reports::DemoReportOptions o;
    o.groupField = "SCHOOL_NUM";
    o.pagePerGroup = false;
    return reports::makeDemoReport(pupils, o);
}

void ReportFirstPagePreview(benchmark::State &state) {
    ensureApplication();
    const LaTree &tree = laTree();
    dbf::Cursor pupils;
    pupils.open(tree.yearTable, {.password = tree.options.password});
    pupils.setOrder("SCHNAMEPUP");
    auto report = pupilList(pupils);
    for (auto _ : state) {
        reports::ReportLayout layout(*report, reports::RenderTarget::Preview);
        reports::Page page;
        benchmark::DoNotOptimize(layout.next(page));
    }
}
BENCHMARK(ReportFirstPagePreview)->Unit(benchmark::kMillisecond);

// The layout alone, pages made and dropped: what the outputs add is the rest of the PDF time.
void ReportLayoutOnly(benchmark::State &state) {
    ensureApplication();
    const LaTree &tree = laTree();
    dbf::Cursor pupils;
    pupils.open(tree.yearTable, {.password = tree.options.password});
    pupils.setOrder("SCHNAMEPUP");
    auto report = pupilList(pupils);
    int pages = 0;
    for (auto _ : state) pages = reports::countPages(*report, reports::RenderTarget::File);
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ReportLayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void ReportWholeToPdf(benchmark::State &state) {
    ensureApplication();
    const LaTree &tree = laTree();
    dbf::Cursor pupils;
    pupils.open(tree.yearTable, {.password = tree.options.password});
    pupils.setOrder("SCHNAMEPUP");
    auto report = pupilList(pupils);
    bench::ScratchDir out;
    int pages = 0;
    for (auto _ : state) {
        reports::ReportPages stream(*report, reports::RenderTarget::File);
        reports::PdfExporter().write(stream, out.file("list.pdf"), {report->title, [&](int n) { pages = n; }});
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ReportWholeToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
