// Runs the benchmarks. The engine's side-by-side work (EngineBench.cpp) is registered here so
// that --tarlo_1m can add the million-row size; repetitions run interleaved unless told
// otherwise, and a table at the end gives, per work and size, the median cost of one row on
// each side, its spread, and how many times faster the engine is (SQLite time / engine time).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tarlo::bench {
// Adjusts the command line, registers the engine work and runs it through a reporter that keeps
// the library's console output and gathers figures on the way. ReportRuns files median, mean and
// standard deviation under the run's function name; Finalize then joins them by work and size and
// prints the comparison. Only aggregates are gathered, so without repetitions no closing table
// appears.
void registerEngineBenchmarks(bool withMillion);
}

namespace {

struct Figure {
    double perRow = 0;  // seconds
    double cv = 0;
    std::string label;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Single repetitions are passed over; only the aggregates computed from them count.
            if (run.run_type != Run::RT_Aggregate || run.error_occurred) continue;
            Figure &f = figures_[run.run_name.function_name];
            auto counter = run.counters.find("per_row");
            if (counter == run.counters.end()) continue;
            if (run.aggregate_name == "median") {
                f.perRow = counter->second.value;
                f.label = run.report_label;
            } else if (run.aggregate_name == "mean") {
                mean_[run.run_name.function_name] = counter->second.value;
            } else if (run.aggregate_name == "stddev") {
                stddev_[run.run_name.function_name] = counter->second.value;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        // Names are work/size/side.
        std::map<std::string, std::map<std::string, Figure>> byWork;
        // A figure whose median never arrived still has perRow 0 and is dropped here. The last
        // slash splits the rest: "scan/1000/SQLite" gives row "scan/1000" and side "SQLite".
        for (auto &[name, f] : figures_) {
            const auto slash = name.rfind('/');
            if (slash == std::string::npos || f.perRow <= 0) continue;
            const double mean = mean_[name];
            // The cv is relative: a stddev of 0.2 us on a mean of 4 us gives 0.05, printed as
            // 5.0%. A missing mean reads as 0 and yields 0 instead of a division by zero.
            f.cv = mean > 0 ? stddev_[name] / mean : 0;
            byWork[name.substr(0, slash)][name.substr(slash + 1)] = f;
        }
        if (byWork.empty()) return;
        std::printf("\nPer row, median of the repetitions (cv = spread: stddev / mean); ratio = SQLite / engine\n");
        std::printf("%-22s %14s %6s %14s %6s %14s %6s %8s %8s\n", "work/rows", "plain", "cv", "product", "cv", "SQLite",
                    "cv", "plain x", "prod x");
        for (const auto &[work, sides] : byWork) {
            auto get = [&](const char *side) {
                auto it = sides.find(side);
                return it == sides.end() ? Figure{} : it->second;
            };
            const Figure plain = get("Engine plain"), product = get("Engine product"), sqlite = get("SQLite");
            // Above 1 the engine is faster: SQLite at 3 us against 1.5 us prints 2.00x. An engine
            // side that was not run has perRow 0 and gives NAN.
            auto ratio = [&](const Figure &e) { return e.perRow > 0 ? sqlite.perRow / e.perRow : NAN; };
            std::printf("%-22s %11.3f us %5.1f%% %11.3f us %5.1f%% %11.3f us %5.1f%% %7.2fx %7.2fx\n", work.c_str(),
                        plain.perRow * 1e6, plain.cv * 100, product.perRow * 1e6, product.cv * 100, sqlite.perRow * 1e6,
                        sqlite.cv * 100, ratio(plain), ratio(product));
        }
        std::printf("\nSet-ups: engine plain = no password, exclusive; engine product = encrypted with the default\n"
                    "table password, shared where the product opens shared (scan, seek, walk); SQLite: %s\n",
                    sqliteLabel().c_str());
    }

private:
    // Takes the first SQLite label in name order and cuts it just after the " MiB" that follows
    // "mmap_size", so what comes later in the label is not printed.
    std::string sqliteLabel() const {
        for (const auto &[name, f] : figures_)
            if (name.size() > 7 && name.compare(name.size() - 7, 7, "/SQLite") == 0)
                return f.label.substr(0, f.label.find(" MiB", f.label.find("mmap_size")) + 4);
        return "-";
    }

    std::map<std::string, Figure> figures_;
    std::map<std::string, double> mean_, stddev_;
};

}  // namespace

int main(int argc, char **argv) {
    // Our own flag and the interleaving default, before the library reads the rest.
    bool withMillion = false;
    bool interleavingGiven = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tarlo_1m") == 0) {
            // Kept out of args, because the library would reject a flag it doesn't know.
            withMillion = true;
            continue;
        }
        // Compares the 38 characters of the flag's name, so any value given with it, even false,
        // suppresses the default.
        if (std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0) interleavingGiven = true;
        args.push_back(argv[i]);
    }
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleavingGiven) args.push_back(interleave);
    int count = static_cast<int>(args.size());
    // Added after the count is taken: the array ends in a null as argv does, but the null is not
    // counted as an argument.
    args.push_back(nullptr);

    // Must come before RunSpecifiedBenchmarks, which runs only what is registered by then.
    tarlo::bench::registerEngineBenchmarks(withMillion);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
