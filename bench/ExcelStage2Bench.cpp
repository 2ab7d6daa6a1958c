// The Excel/CSV wizard's Stage 2 on a large workbook: a 100,000-row x 30-column .xlsx (and one of
// 25,000 rows beside it, so that a cost growing faster than the sheet shows; a heading row, unique
// UPNs, surnames, dates of birth, levels and scores, the texts in the shared-string table as Excel
// keeps them) read through the reader the wizard uses, then each sheet put into a grid view through
// the wizard's own model and drawn once offscreen. Each workbook is written once, outside the timed
// runs. Five runs: the median, with the spread as min-max; the read and the grid are also given
// apart (read_s, grid_s, per run), with the wall and CPU time and the memory the whole Stage 2 adds.

#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "QtBenchApp.h"
#include "WorkMeter.h"
#include "import/assessment/ImportGrid.h"
#include "import/assessment/ImportGridModel.h"

namespace {

using namespace tarlo;
using namespace tarlo::imports::assessment;

constexpr int kStage2Columns = 30;

const char *const kStage2Levels[] = {"P8", "W", "1c", "1b", "1a", "2c", "2b", "2a", "3c", "3b", "3a", "4c"};
const char *const kStage2Surnames[] = {"Smith", "Jones", "Taylor", "Brown", "Williams", "Wilson", "Johnson",
                                       "Davies", "Robinson", "Wright", "Thompson", "Evans", "Walker", "White"};

// Written once per size for every run of the program.
const std::string &stage2Workbook(int rows) {
    static bench::ScratchDir dir;
    static std::map<int, std::string> paths;
    std::string &path = paths[rows];
    if (path.empty()) {
        const std::string p = dir.file("stage2-" + std::to_string(rows) + ".xlsx");
        lxw_workbook *book = workbook_new(p.c_str());
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Results");
        lxw_format *date = workbook_add_format(book);
        format_set_num_format(date, "dd/mm/yyyy");
        worksheet_write_string(sheet, 0, 0, "UPN", nullptr);
        worksheet_write_string(sheet, 0, 1, "Surname", nullptr);
        worksheet_write_string(sheet, 0, 2, "DOB", nullptr);
        for (lxw_col_t c = 3; c < kStage2Columns; ++c)
            worksheet_write_string(sheet, 0, c, ("Aspect " + std::to_string(c)).c_str(), nullptr);
        for (lxw_row_t r = 1; r <= lxw_row_t(rows); ++r) {
            worksheet_write_string(sheet, r, 0, ("A" + std::to_string(100000000000 + r)).c_str(), nullptr);
            worksheet_write_string(sheet, r, 1, kStage2Surnames[r % 14], nullptr);
            worksheet_write_number(sheet, r, 2, 36000 + r % 2000, date);
            for (lxw_col_t c = 3; c < kStage2Columns; ++c)
                if (c % 2)
                    worksheet_write_string(sheet, r, c, kStage2Levels[(r + c) % 12], nullptr);
                else
                    worksheet_write_number(sheet, r, c, (r % 400) * 0.25 + c, nullptr);
        }
        if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("the Stage 2 workbook was not written");
        path = p;
    }
    return path;
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void ExcelStage2By30(benchmark::State &state) {
    bench::ensureQtApplication();
    const int rows = static_cast<int>(state.range(0));
    const std::string &path = stage2Workbook(rows);
    double read = 0, grid = 0;
    bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        const auto start = std::chrono::steady_clock::now();
        const std::vector<ImportGrid> grids = readExcelGrids(path, 64);
        read = secondsSince(start);
        const auto shown = std::chrono::steady_clock::now();
        // As the wizard's window builds its sheet tabs: one view and model per sheet, the keyboard
        // on the first row, then drawn.
        std::vector<std::unique_ptr<QTableView>> views;
        for (const ImportGrid &g : grids) {
            auto view = std::make_unique<QTableView>();
            auto *model = new ImportGridModel(g, [](int row) { return std::to_string(row); }, view.get());
            view->setModel(model);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->verticalHeader()->setDefaultSectionSize(20);
            view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
            if (model->rowCount() > 0) view->setCurrentIndex(model->index(0, 0));
            view->resize(900, 600);
            view->show();
            views.push_back(std::move(view));
        }
        QCoreApplication::processEvents();
        for (auto &v : views) v->grab();
        grid = secondsSince(shown);
        meter.stop();
        if (grids.empty() || grids[0].rowCount() != rows + 1 || grids[0].columns != kStage2Columns)
            state.SkipWithError("the sheet was not read whole");
        benchmark::DoNotOptimize(grids.data());
    }
    meter.report(state);
    state.counters["read_s"] = read;
    state.counters["grid_s"] = grid;
}

double stage2Min(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }
double stage2Max(const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(ExcelStage2By30)
    ->Arg(25000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", stage2Min)
    ->ComputeStatistics("max", stage2Max)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
