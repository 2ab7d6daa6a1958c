// Opening every table of a 5,000-pupil LA tree once, shared and with the table password, and
// closing it again: what a start-up or a bulk close-and-reopen costs in files and time.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "LaDemoTree.h"
#include "core/dbf/cursor/Cursor.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

void OpenEveryTableOfAnLaTree(benchmark::State &state) {
    const bench::LaDemoTree &tree = bench::laDemoTree();
    const std::vector<mkdemo::TreeTable> tables = mkdemo::treeTables(tree.options);
    std::size_t files = 0;
    for (auto _ : state) {
        files = 0;
        for (const mkdemo::TreeTable &t : tables) {
            dbf::Cursor c;
            dbf::CursorOptions o;
            o.password = tree.options.password;
            o.tableName = std::string(t.table->fileName);
            c.open(tree.options.outDir + "/" + t.relativePath, o);
            files += 1 + (t.table->tags.empty() ? 0 : 1);
            c.close();
        }
    }
    state.counters["tables"] = static_cast<double>(tables.size());
    state.counters["files"] = static_cast<double>(files);
}

}  // namespace

BENCHMARK(OpenEveryTableOfAnLaTree)->Unit(benchmark::kMillisecond);
