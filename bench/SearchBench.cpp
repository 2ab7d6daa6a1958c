// The surname search box of the pupil browser over the effective year's table of a
// 30,000-pupil Vorn tree (six LAs), in the browser's order SCHNAMEPUP: the time of one
// keystroke, its search and the completion shown. Words are surnames taken from the table
// itself and a few that begin no surname (the slowest: every school is asked). The natural
// order, where only a scan can answer, is there to compare.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/base/CursorReading.h"
#include "core/components/binding/CursorSearch.h"
#include "core/components/logic/IncrementalSearchLogic.h"
#include "core/components/logic/Utf32.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace {

using namespace tarlo;

struct VornTree {
    bench::ScratchDir dir;
    mkdemo::DemoOptions options;
    std::string yearTable;
    VornTree() {
        options.outDir = dir.file("vorn");
        options.type = mkdemo::InstallType::Vorn;
        mkdemo::writeDemoTree(options);
        yearTable = options.outDir + "/Data/PPD/" + std::to_string(options.year) + ".dbf";
    }
};

const VornTree &vornTree() {
    static const auto tree = std::make_unique<VornTree>();
    return *tree;
}

// Every 1,500th surname of the table, upper-cased as the box types it, and three that match nothing.
std::vector<std::u32string> sampleWords(dbf::Cursor &c) {
    std::vector<std::u32string> words;
    int n = 0;
    for (bool on = c.first(); on; on = c.next())
        if (n++ % 1500 == 0) {
            words.push_back(components::upperU32(components::toU32(core::rightTrimmedText(c, "SURNAME"))));
        }
    for (const char32_t *none : {U"QZX", U"ZZZZZZ", U"XAVIERQ"}) words.push_back(none);
    c.first();
    return words;
}

void SearchPerKeystroke(benchmark::State &state, const char *order) {
    const VornTree &tree = vornTree();
    dbf::Cursor pupils;
    pupils.open(tree.yearTable, {.password = tree.options.password});
    pupils.setOrder(order);
    const std::vector<std::u32string> words = sampleWords(pupils);

    components::DataSource source(&pupils);
    test::ScriptedUserInterface ui;
    components::IncrementalSearchLogic box(ui, "isSurname");
    box.setDataSource(&source);
    box.searchField = "SURNAME";
    box.showMatchText = true;
    box.upperCaseEntry = true;
    box.caseSensitivity = components::CaseSensitivity::CaseInsensitive;

    // The first word once before timing: its keystrokes read the index pages the rest find
    // in the cache (the browser has read them when it showed its list).
    const auto firstStart = std::chrono::steady_clock::now();
    for (char32_t ch : words.front()) {
        box.keyPress(ch);
        box.keyRelease(0xBA);
    }
    state.counters["cold_word_us"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - firstStart).count() * 1e6;

    std::int64_t keystrokes = 0, found = 0;
    std::vector<double> times;
    for (auto _ : state) {
        for (const std::u32string &word : words) {
            box.setEditState(box.text(), 0, static_cast<int>(box.text().size()));  // typing replaces it all
            for (char32_t ch : word) {
                const auto start = std::chrono::steady_clock::now();
                box.keyPress(ch);
                box.keyRelease(ch >= U'A' && ch <= U'Z' ? static_cast<int>(ch) : 0xBA);
                times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                found += box.colour() == components::SearchColour::WindowText;
                ++keystrokes;
            }
        }
    }
    state.counters["pupils"] = static_cast<double>(pupils.count());
    state.counters["plan"] = static_cast<double>(components::planPrefixSearch(pupils, "SURNAME", true).plan);
    std::sort(times.begin(), times.end());
    state.counters["p99_us"] = times[times.size() * 99 / 100] * 1e6;
    state.counters["slowest_us"] = times.back() * 1e6;
    state.counters["over_1ms"] = static_cast<double>(times.end() - std::upper_bound(times.begin(), times.end(), 0.001));
    state.counters["found%"] = 100.0 * static_cast<double>(found) / static_cast<double>(keystrokes);
    // Seconds per keystroke, shown in the unit below.
    state.counters["per_keystroke"] =
        benchmark::Counter(static_cast<double>(keystrokes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SurnameSearchBrowserOrder(benchmark::State &state) { SearchPerKeystroke(state, "SCHNAMEPUP"); }
void SurnameSearchNaturalOrder(benchmark::State &state) { SearchPerKeystroke(state, ""); }

}  // namespace

BENCHMARK(SurnameSearchBrowserOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(SurnameSearchNaturalOrder)->Unit(benchmark::kMillisecond)->Iterations(1);
