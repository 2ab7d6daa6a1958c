// The percentile graph and the chart-mark pupil list on a 5,000-pupil LA tree, all schools:
// "Plot current results" for Reading, need ignored (the school plot counted into the chart; target
// under 0.5 s) and a pupil list of 5,000 lines filled, measured and placed (target under 0.3 s).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchTree.h"
#include "QtBenchApp.h"
#include "SilentUserInterface.h"
#include "core/AppContext.h"
#include "core/conversions/Subjects.h"
#include "graphs/kinds/PercentileGraph.h"
#include "graphs/qt/TfmChartMarksPopup.h"

namespace {

using namespace tarlo;

struct GraphTree : bench::StartedTree {
    GraphTree() : StartedTree(bench::largeLaOptions(), "the graph reports") {
        ctx->installation.SchoolNumber.clear();
        // Every pupil with a result plotted: the need ignored.
        ctx->analysis.BasisNeedSetting = 0;
        for (core::TableComponent *pctl : {&ctx->dmComparative.taPercentiles, &ctx->dmComparative.taPercentilesFitted}) {
            pctl->setIndexName("NEEDSUBJYR");
            if (!pctl->isOpen()) pctl->open();
        }
        ctx->dmPupilData.taMinus0.setIndexName("SCHNAMEPUP");
        if (!ctx->dmPupilData.taMinus0.isOpen()) ctx->dmPupilData.taMinus0.open();
    }
};

GraphTree &graphTree() {
    static GraphTree tree;
    return tree;
}

void PercentilePlotCurrentResults(benchmark::State &state) {
    GraphTree &tree = graphTree();
    graphs::PercentileGraph g(*tree.ctx, tree.ui, "Standard");
    g.FormCreate();
    int reading = -1;
    for (std::size_t i = 0; i < g.subjectItems().size(); ++i)
        if (core::SubjectNameToCode(tree.ctx->lookups.Subjects, g.subjectItems()[i]) == "READING")
            reading = static_cast<int>(i);
    if (reading < 0) {
        state.SkipWithError("no Reading in the subject list");
        return;
    }
    g.cbSubjectChange(reading);
    std::size_t pupils = 0;
    for (auto _ : state) {
        g.acShowSchool(true);
        pupils = 0;
        for (const graphs::SchoolMark &m : g.schoolMarks()) pupils += m.lines.size();
    }
    state.counters["points"] = static_cast<double>(g.schoolMarks().size());
    state.counters["pupils"] = static_cast<double>(pupils);
    g.FormClose();
}
BENCHMARK(PercentilePlotCurrentResults)->Unit(benchmark::kMillisecond)->Iterations(5);

void PupilListOfFiveThousand(benchmark::State &state) {
    bench::ensureQtApplication();
    GraphTree &tree = graphTree();
    std::vector<std::string> lines;
    for (int i = 1; i <= 5000; ++i)
        lines.push_back(std::to_string(i) + "=9991234, Pupil" + std::to_string(i) +
                        ", Ann (No needs recorded):     PM: P03 to 14, +11 Lvls, UQ     TARLO: P03 to 14, Pctl +43, "
                        "Pts +6.00");
    for (auto _ : state) {
        graphs::ChartMarksFields f;
        f.PupilLines = lines;
        f.CallerName = "CompGrphNew1";
        f.HidePmPart = true;
        f.IsChartMark = true;
        graphs::ChartMarksPopup logic(*tree.ctx, tree.ui, f, {});
        logic.caption = "Class: 4B, above expected progress";
        graphs::qt::TfmChartMarksPopup window(logic);
        window.prepare(QPoint(100, 100));
        benchmark::DoNotOptimize(window.width());
    }
    tree.ctx->dmPupilData.taMinus0.clearSelection();
}
BENCHMARK(PupilListOfFiveThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
