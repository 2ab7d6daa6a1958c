// The basic group report on a 5,000-pupil School tree: "DataReport" with both target rows, its
// first page laid out (under 0.3 s) and the whole report written to PDF (under 10 s), and the
// category-change test over every pupil (under 20 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "QtBenchApp.h"
#include "SilentUserInterface.h"
#include "core/AppContext.h"
#include "reports/defs/CategoryChange.h"
#include "reports/defs/TfmBasicRep.h"
#include "reports/dispatch/ContextReportTables.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"

namespace {

using namespace tarlo;

struct BasicRepTree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    bench::SilentUserInterface ui{"the basic group report"};
    std::unique_ptr<shell::MainFormStartup> startup;
    std::unique_ptr<reports::ContextReportTables> tables;

    BasicRepTree() {
        options.type = mkdemo::InstallType::School;
        options.pupils = 5000;
        ctx = std::make_unique<core::AppContext>(bench::writeTree(dir, options));
        startup = bench::startTree(dir, *ctx, ui);
        tables = std::make_unique<reports::ContextReportTables>(*ctx, ui);
        if (!tables->open()) throw std::runtime_error("the report tables did not open");
        ctx->targets.CurrentTargetsOn = ctx->targets.YearAheadTargetsOn = true;
    }
    std::unique_ptr<reports::TfmBasicRep> dataReport() {
        reports::BasicRepRequest r;
        r.name = "DataReport";
        r.dataYear = ctx->years.CurrentYear;
        reports::fillBasicRepRequest(*ctx, r);
        return std::make_unique<reports::TfmBasicRep>(*ctx, r, reports::basicRepDataFor(*ctx, r, {}));
    }
};

BasicRepTree &tree() {
    bench::ensureQtApplication();
    static BasicRepTree t;
    return t;
}

void BasicRepFirstPage(benchmark::State &state) {
    BasicRepTree &t = tree();
    for (auto _ : state) {
        auto form = t.dataReport();
        reports::ReportLayout layout(form->report(), reports::RenderTarget::Preview);
        reports::Page page;
        if (!layout.next(page)) state.SkipWithError("no first page");
    }
}
BENCHMARK(BasicRepFirstPage)->Unit(benchmark::kMillisecond);

void BasicRepWholePdf(benchmark::State &state) {
    BasicRepTree &t = tree();
    int pages = 0;
    for (auto _ : state) {
        auto form = t.dataReport();
        reports::ReportLayout layout(form->report(), reports::RenderTarget::File);
        if (!layout.start()) state.SkipWithError("no report");
        reports::PdfExporter().write(layout, t.dir.file("data-report.pdf"), {form->report().title, {}});
        pages = layout.pagesMade();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BasicRepWholePdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void CategoryChangeOverAllPupils(benchmark::State &state) {
    BasicRepTree &t = tree();
    core::TableComponent &m = t.ctx->dmPupilData.taMinus0;
    int listed = 0;
    for (auto _ : state) {
        listed = 0;
        for (bool on = m.first(); on && !m.eof(); on = m.next())
            listed += reports::needsDifferFromCensus(
                {m.field("PLASCNEED1").asText(), m.field("PLASCNEED2").asText(), m.field("PLASCNEED3").asText()},
                {m.field("LEARN_DIFF").asText(), m.field("OTHERNEED1").asText(), m.field("OTHERNEED2").asText()},
                t.ctx->lookups.LearningDifficultyCodes, t.ctx->aspects.OtherNeedCodes);
    }
    state.counters["listed"] = listed;
}
BENCHMARK(CategoryChangeOverAllPupils)->Unit(benchmark::kMillisecond);

}  // namespace
