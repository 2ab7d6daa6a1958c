// The basic group report on a 5,000-pupil School tree: "DataReport" with both target rows, its
// first page laid out (under 0.3 s) and the whole report written to PDF (under 10 s), and the
// category-change test over every pupil (under 20 ms), and for comparison the table walk that reads
// the six need fields.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>
#include <stdexcept>

#include "BenchSupport.h"
#include "BenchTree.h"
#include "QtBenchApp.h"
#include "SilentUserInterface.h"
#include "core/AppContext.h"
#include "core/base/Year.h"
#include "reports/defs/CategoryChange.h"
#include "reports/defs/ReportsContext.h"
#include "reports/defs/TfmBasicRep.h"
#include "reports/dispatch/ContextReportTables.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"

namespace {

using namespace tarlo;

mkdemo::DemoOptions largeSchool() {
    mkdemo::DemoOptions options;
    options.type = mkdemo::InstallType::School;
    options.pupils = 5000;
    return options;
}

struct BasicRepTree : bench::StartedTree {
    std::unique_ptr<reports::ContextReportTables> tables;

    BasicRepTree() : StartedTree(largeSchool(), "the basic group report") {
        tables = std::make_unique<reports::ContextReportTables>(reports::reportTableParts(*ctx), ui);
        if (!tables->open()) throw std::runtime_error("the report tables did not open");
        ctx->targets.CurrentTargetsOn = ctx->targets.YearAheadTargetsOn = true;
    }
    std::unique_ptr<reports::TfmBasicRep> dataReport() {
        reports::BasicRepRequest r;
        r.name = "DataReport";
        r.dataYear = core::Year(ctx->years.EffectiveYear);
        reports::fillBasicRepRequest(reports::basicRepParts(*ctx), {}, r);
        return std::make_unique<reports::TfmBasicRep>(reports::basicRepParts(*ctx), r,
                                                      reports::basicRepDataFor(reports::basicRepParts(*ctx), r, {}));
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

struct PupilNeedTexts {
    std::array<std::string, 3> census, analysis;
};

// The six need fields of every pupil of the current year table, read in its order.
std::vector<PupilNeedTexts> readNeeds(core::TableComponent &m) {
    const int fields[6] = {m.fieldIndex("PLASCNEED1"), m.fieldIndex("PLASCNEED2"), m.fieldIndex("PLASCNEED3"),
                           m.fieldIndex("LEARN_DIFF"), m.fieldIndex("OTHERNEED1"), m.fieldIndex("OTHERNEED2")};
    std::vector<PupilNeedTexts> needs;
    for (bool on = m.first(); on && !m.eof(); on = m.next())
        needs.push_back({{m.field(fields[0]).asText(), m.field(fields[1]).asText(), m.field(fields[2]).asText()},
                         {m.field(fields[3]).asText(), m.field(fields[4]).asText(), m.field(fields[5]).asText()}});
    return needs;
}

// The test itself over every pupil's needs as the group report's record pass holds them in memory.
void CategoryChangeOverAllPupils(benchmark::State &state) {
    BasicRepTree &t = tree();
    const std::vector<PupilNeedTexts> needs = readNeeds(t.ctx->dmPupilData.taMinus0);
    int listed = 0;
    for (auto _ : state) {
        listed = 0;
        for (const PupilNeedTexts &n : needs)
            listed += reports::needsDifferFromCensus(n.census, n.analysis, t.ctx->lookups.LearningDifficultyCodes,
                                                     t.ctx->aspects.OtherNeedCodes);
        benchmark::DoNotOptimize(listed);
    }
    state.counters["pupils"] = static_cast<double>(needs.size());
    state.counters["listed"] = listed;
}
BENCHMARK(CategoryChangeOverAllPupils)->Unit(benchmark::kMillisecond);

// For comparison: the encrypted, shared current-year table walked in its order for the six fields,
// which is what the report's detail band costs before the test.
void CategoryChangeFieldsReadFromTable(benchmark::State &state) {
    BasicRepTree &t = tree();
    std::size_t pupils = 0;
    for (auto _ : state) pupils = readNeeds(t.ctx->dmPupilData.taMinus0).size();
    state.counters["pupils"] = static_cast<double>(pupils);
}
BENCHMARK(CategoryChangeFieldsReadFromTable)->Unit(benchmark::kMillisecond);

}  // namespace
