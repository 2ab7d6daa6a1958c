// The import wizards' work after the file is read (the workbook read itself is in ImportBench): the
// Excel/CSV wizard's value list and staging rows over a 100,000 x 30 sheet and over 25,000 x 30, and
// the AM7 wizard's staging rows over 50,000 results and over 25,000 (linear in the results). Each
// prints wall and CPU time and the memory the work adds to the process.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "WorkMeter.h"
#include "import/assessment/Am7File.h"
#include "import/assessment/ExcelStaging.h"
#include "import/assessment/ImportTargetFields.h"
#include "import/assessment/ValueMapping.h"

namespace {

using namespace tarlo::imports::assessment;

const char *const kLevels[] = {"P8", "W", "1c", "1b", "1a", "2c", "2b", "2a", "3c", "3b", "3a", "4c"};

// Headings on row 1: UPN, then 29 scored target fields' names; levels in the cells.
ImportGrid bigSheet(int rows) {
    ImportGrid g;
    g.columns = 30;
    std::vector<std::string> heading{"UPN"};
    const auto fields = scoredTargetFields();
    for (int c = 1; c < 30; ++c) heading.push_back(fields[static_cast<std::size_t>(c)].name);
    g.rows.push_back(heading);
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row{"A" + std::to_string(100000000000 + r)};
        for (int c = 1; c < 30; ++c) row.push_back(kLevels[(r + c) % 12]);
        g.rows.push_back(std::move(row));
    }
    return g;
}

void ExcelValueListAndStagingBy30(benchmark::State &state) {
    const ImportGrid grid = bigSheet(static_cast<int>(state.range(0)));
    tarlo::bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        ValueMapping values;
        for (int c = 2; c <= 30; ++c)
            for (int r = 2; r <= grid.rowCount(); ++r) {
                const std::string text = trimmedText(grid.cell(r, c));
                if (!text.empty() && text != "0") values.addValue(text);
            }
        for (std::size_t i = 0; i < values.rows().size(); ++i) values.setLevel(static_cast<int>(i), values.rows()[i].name);
        ExcelStagingInput in;
        in.grid = &grid;
        in.firstDataRow = 2;
        for (int c = 1; c <= 30; ++c) in.columns[grid.cell(1, c)] = c;
        in.scoreOf = [&values](const std::string &v) -> std::optional<double> {
            return values.levelOf(v).empty() ? std::nullopt : std::optional<double>(10.0);
        };
        in.nearestNc = [](double s) { return s; };
        benchmark::DoNotOptimize(buildExcelStagedScores(in).size());
        meter.stop();
    }
    meter.report(state);
}

Am7File am7Results(int count) {
    Am7File f;
    for (int a = 0; a < 26; ++a) f.aspects.push_back({"A" + std::to_string(a), "Aspect " + std::to_string(a), "G"});
    f.gradesets.push_back({"G", "Levels", {{"01/09/2000", ""}}});
    for (int i = 0; i < count; ++i)
        f.results.push_back({"S" + std::to_string(100000000000 + i / 25), "Smith", "Amy", "05/03/2001", "F",
                             "A" + std::to_string(i % 26), kLevels[i % 12], "", "01/03/2011"});
    return f;
}

void Am7Staging(benchmark::State &state) {
    const Am7File file = am7Results(static_cast<int>(state.range(0)));
    std::vector<std::size_t> all(file.results.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const auto fields = scoredTargetFields();
    tarlo::bench::WorkMeter meter;
    for (auto _ : state) {
        meter.start();
        Am7StagingInput in;
        in.file = &file;
        in.results = &all;
        in.targetOf = [&fields](const std::string &aspect) {
            return std::string(fields[std::stoul(aspect.substr(7)) % fields.size()].name);
        };
        in.scoreOf = [](const std::string &) { return std::optional<double>(12.0); };
        in.nearestNc = [](double s) { return s; };
        benchmark::DoNotOptimize(buildAm7StagedScores(in).size());
        meter.stop();
    }
    meter.report(state);
}

}  // namespace

BENCHMARK(ExcelValueListAndStagingBy30)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Am7Staging)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
