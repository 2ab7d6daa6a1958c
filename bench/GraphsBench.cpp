// The graphs' two heavy steps: LoadP6Data over a 5,000-pupil LA tree with five year slots and
// expected progress (what the group progress graph waits for), also on a tree of 1,250 pupils so
// that a cost growing faster than the tree shows; and drawing one pupil's 27-series percentile
// chart into a report page (recorded as the page model records a chart holder: its work does not
// grow with the tree). Both print their wall and CPU time and the memory they add to the process.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPicture>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "QtBenchApp.h"
#include "WorkMeter.h"
#include "core/GlobalVariables.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/conversions/LookupLoad.h"
#include "core/dbf/cursor/Cursor.h"
#include "graphs/kinds/GraphOptions.h"
#include "graphs/kinds/PGraphUtils.h"
#include "graphs/kinds/PctlGrph.h"
#include "graphs/qt/ChartScene.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

// Times two graph steps against generated LA trees: filling a working table through LevelGraphs,
// and painting a percentile chart that was set up beforehand. openTable supplies the cursors,
// LaTree owns them with the lookups and year settings, and laTree keeps one tree for each pupil
// count. The graph objects work on those shared cursors, so a tree has to outlive them, and a
// cursor may stand wherever an earlier run left it. Trees, working table and chart are prepared
// before the measured loops, so their cost stays out of the figures.
std::unique_ptr<dbf::Cursor> openTable(const std::string &path, std::string_view order = {}) {
    auto c = std::make_unique<dbf::Cursor>();
    dbf::CursorOptions o;
    o.password = core::kDefaultTablePassword;
    c->open(path, o);
    if (!order.empty()) c->setOrder(order);
    return c;
}

// A generated LA tree with its lookups, percentiles and year tables open.
struct LaTree {
    // Declared first and so destroyed last: the cursors below go before the holder of the folder
    // their files lie in.
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    core::LevelTable levels;
    core::SubjectTable subjects;
    core::NcYearTable ncYears;
    core::YearGlobals years;
    core::TargetFlags targets;
    std::unique_ptr<dbf::Cursor> fitted, percentiles;
    // The index is the year slot: 0 is the current year and n is the table n years before it.
    std::vector<std::unique_ptr<dbf::Cursor>> yearTables;

    // The tree has to be written before the first openTable, since every table opened here comes
    // from it. The four lookup cursors are local and close when the constructor ends; the levels,
    // subjects and years loaded from them stay.
    explicit LaTree(int pupils) {
        options.outDir = dir.file("la");
        options.type = mkdemo::InstallType::La;
        options.pupils = pupils;
        options.historyYears = 5;
        mkdemo::writeDemoTree(options);
        const std::string lkp = options.outDir + "/Data/LKP/", cmp = options.outDir + "/Data/CMP/",
                          ppd = options.outDir + "/Data/PPD/";
        auto pdata = openTable(lkp + "PData.dbf"), aspects = openTable(lkp + "PAspects.dbf"),
             subjectRows = openTable(lkp + "PSubjects.dbf"), nc = openTable(lkp + "NC_YEARS.dbf");
        levels = core::loadLevelTable(*pdata);
        subjects = core::loadSubjects(*aspects, *subjectRows);
        ncYears = core::loadNcYears(*nc);
        fitted = openTable(cmp + "PercentilesFITTED.DBF", "NEEDSUBJYR");
        percentiles = openTable(cmp + "Percentiles.dbf", "NEEDSUBJYR");
        const int e = options.year;
        years.EffectiveYear = years.SystemYear = e;
        years.HistoryYearCount = options.historyYears;
        years.YearsSince2000 = e - 2000;
        // The current year fills one slot itself, hence the minus one: with six slots and 2011 as
        // the current year, the lowest would be 2011 - 5 = 2006.
        years.LowestYear = e - (core::kSlotCount - 1);
        targets.CurrentTargetsOn = targets.YearAheadTargetsOn = true;
        // The bound is inclusive, so five history years give six tables; for 2011 those are
        // 2011.dbf down to 2006.dbf. Only the earlier years are put in PUPIL_ID order; the current
        // year gets an empty order, for which openTable makes no setOrder call.
        for (int n = 0; n <= options.historyYears; ++n)
            yearTables.push_back(openTable(ppd + std::to_string(e - n) + ".dbf", n == 0 ? "" : "PUPIL_ID"));
    }

    // A slot past the last open table gives null rather than an error. The slot must not be
    // negative, as only the upper end is compared. The tree keeps ownership of the cursor.
    dbf::Cursor *yearTable(int slot) {
        return slot < static_cast<int>(yearTables.size()) ? yearTables[static_cast<std::size_t>(slot)].get() : nullptr;
    }
};

// Indexing the map adds an empty pointer for a new pupil count, and the tree is then built into
// it. If building throws, the pointer stays empty and the next call tries again. The reference
// stays good until the program ends.
LaTree &laTree(int pupils = 5000) {
    static std::map<int, std::unique_ptr<LaTree>> trees;
    std::unique_ptr<LaTree> &tree = trees[pupils];
    if (!tree) tree = std::make_unique<LaTree>(pupils);
    return *tree;
}

// Arguments: the subject (0 an aspect, READING; 1 a subject, LL) and the tree's pupils.
void LoadP6DataOnAnLaTree(benchmark::State &state) {
    LaTree &tree = laTree(static_cast<int>(state.range(1)));
    graphs::GraphSettings settings;
    graphs::ProgressGraphOptions options(tree.years, tree.targets, settings);
    options.customGraph = true;  // four earlier years and this year: five slots
    // Starts at 1, because the entries stand for earlier years; entry 0 is left as it was.
    for (int n = 1; n <= 4; ++n) options.minus[static_cast<std::size_t>(n)].active = true;
    options.progressChecked = true;
    graphs::LevelGraphSources sources{tree.years, tree.targets, tree.levels, tree.subjects, tree.ncYears};
    sources.yearTable = [&](int slot) { return tree.yearTable(slot); };
    sources.fittedPercentiles = tree.fitted.get();
    sources.basisNeedKeyFor = [](const dbf::Cursor &) { return std::string("ANY"); };
    graphs::LevelGraphs graphs(sources, options, settings);

    const std::string p6Path = tree.dir.file("P6Data.dbf");
    // The working table is made from the catalogue's own declaration, so its fields and tags
    // follow any change there. The result is dereferenced at once, so the catalogue must hold this
    // file name.
    const core::TableDecl &decl = *core::findTableByFile("P6Data.dbf");
    std::vector<dbf::FieldDef> fields;
    for (const core::FieldDecl &f : decl.fields)
        fields.push_back({std::string(f.name), f.type, f.width, f.decimals, 0});
    std::vector<dbf::TagDef> tags;
    for (const core::TagDecl &t : decl.tags)
        tags.push_back({.name = std::string(t.name), .expression = std::string(t.expression), .unique = t.unique});
    dbf::Cursor::create(p6Path, fields, tags);
    dbf::Cursor p6;
    // The loader gets the cursor with two callbacks, so it can close the table and reopen it
    // exclusively or shared as it goes. The callbacks hold p6, p6Path and decl's neighbours here
    // by reference, so these locals must outlive the calls.
    graphs::WorkingTable working{p6,
                                 [&](bool exclusive) {
                                     dbf::CursorOptions o;
                                     o.mode = exclusive ? dbf::OpenMode::Exclusive : dbf::OpenMode::Shared;
                                     p6.open(p6Path, o);
                                 },
                                 [&] { p6.close(); }};
    graphs::P6Grouping grouping;
    grouping.reportGroupField = "CLASS";
    std::size_t rows = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        // A fresh interface for each run, made before the meter starts, so nothing carries over
        // from the last run or counts towards this one.
        test::ScriptedUserInterface ui;
        meter.start();
        // A refusal ends the benchmark with an error before meter.report, so no figures appear for
        // a load that did not happen.
        if (!graphs.LoadP6Data(state.range(0) ? "LL" : "READING", *tree.yearTable(0), working, grouping, ui)) {
            state.SkipWithError("LoadP6Data refused");
            return;
        }
        meter.stop();
        // Read after the meter has stopped. The "pupils" counter is therefore the number of rows
        // the last load left in the table, not the number asked for.
        rows = p6.recordCount();
    }
    meter.report(state);
    state.counters["pupils"] = static_cast<double>(rows);
}

void PercentileChartIntoAPage(benchmark::State &state) {
    // Qt needs an application object before text can be painted, so this comes before any drawing.
    bench::ensureQtApplication();

    LaTree &tree = laTree();
    dbf::Cursor &current = *tree.yearTable(0);
    // The same cursor serves slot 0 of the chart's sources, and a load benchmark may have moved
    // it; this puts it on the first record.
    current.first();
    graphs::PercentileChart chart(graphs::PercentileSources{
        tree.years, tree.targets, tree.levels, tree.subjects, *tree.percentiles, *tree.fitted,
        [&](int slot) { return tree.yearTable(slot); }, [](const dbf::Cursor &) { return std::string("ANY"); }});
    // The lines and their functions are linked once, before the subject, preparation and axes. The
    // loop then only paints the finished chart.
    chart.UnlinkPercentileLines();
    chart.LinkPercentileLines();
    chart.AttachPercentileLineFunctions();
    chart.PercentileSubjectCode = "READING";
    chart.PreparePercentileGraph(true, false, true, false, true, true);
    chart.SetPercentileGraphAxes("NC Levels");
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        // A new picture for each run, so that drawing commands do not pile up from one run to the
        // next.
        QPicture picture;
        QPainter painter(&picture);
        graphs::qt::paintChart(chart.chart, painter, QRectF(0, 0, 1047, 651));
        // Ends the recording before the picture's size is read.
        painter.end();
        benchmark::DoNotOptimize(picture.size());
        meter.stop();
    }
    meter.report(state);
}

}  // namespace

// The product gives four runs, both subjects on both trees, of three loads each. The argument
// order must match state.range(0) and state.range(1) above. A load whose cost grows in step with
// the tree takes about four times as long on 5,000 pupils as on 1,250.
BENCHMARK(LoadP6DataOnAnLaTree)
    ->ArgNames({"subject", "pupils"})
    ->ArgsProduct({{0, 1}, {1250, 5000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(PercentileChartIntoAPage)->Unit(benchmark::kMillisecond);
