// Runs the benchmarks, then prints for every pair "Engine/<work>" and "SQLite/<work>" how many
// times faster the engine is (a ratio above 1 means the engine wins).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nEngine against SQLite (time of SQLite / time of the engine):\n");
        for (const auto &[name, engineTime] : times_) {
            if (name.rfind("Engine/", 0) != 0)
                continue;
            std::string work = name.substr(7);
            auto other = times_.find("SQLite/" + work);
            if (other == times_.end() || engineTime <= 0)
                continue;
            double ratio = other->second / engineTime;
            std::printf("  %-50s %6.2fx %s\n", work.c_str(), ratio, ratio >= 1.0 ? "" : "  <- slower than SQLite");
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
