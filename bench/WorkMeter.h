#pragma once
// What one piece of timed work costs: wall time, the process's CPU time (every thread, user and
// system) and the memory the work itself adds to the process.
//
// The process's peak resident size says little about one piece of work: it includes making the
// tree and whatever ran before in the same process. The meter hands memory that earlier work
// freed back to the system, resets the kernel's peak (Linux: "5" into /proc/self/clear_refs),
// and reports the new peak less the resident size at the start: the work's own growth, mapped
// table pages included. Where the reset is refused the own growth is not known and shows as -1.
//
// Use: start() and stop() around the work in each iteration (outside PauseTiming), then
// report(state), which adds the counters "wall s", "CPU s" (per iteration), "own MB" (the
// largest over the iterations) and "peak MB" (the process's). Run with
// --benchmark_repetitions=3 (or more) for the median and spread of each.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace tarlo::bench {

class WorkMeter {
public:
    void start() {
        malloc_trim(0);
        resetOk_ = resetPeak();
        rssStart_ = statusKb("VmRSS:");
        cpuStart_ = processCpuSeconds();
        wallStart_ = Clock::now();
    }

    void stop() {
        wall_ += std::chrono::duration<double>(Clock::now() - wallStart_).count();
        cpu_ += processCpuSeconds() - cpuStart_;
        if (resetOk_ && rssStart_ >= 0) {
            const long peak = statusKb("VmHWM:");
            ownMb_ = std::max(ownMb_, static_cast<double>(std::max(0L, peak - rssStart_)) / 1024);
        } else {
            ownKnown_ = false;
        }
        ++runs_;
    }

    double wallSeconds() const { return runs_ ? wall_ / runs_ : 0; }
    double cpuSeconds() const { return runs_ ? cpu_ / runs_ : 0; }
    double ownMegabytes() const { return ownKnown_ ? ownMb_ : -1; }

    void report(benchmark::State &state) const {
        state.counters["wall s"] = wallSeconds();
        state.counters["CPU s"] = cpuSeconds();
        state.counters["own MB"] = ownMegabytes();
        state.counters["peak MB"] = processPeakMegabytes();
    }

    static double processPeakMegabytes() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_maxrss) / 1024;
    }

private:
    using Clock = std::chrono::steady_clock;

    static double processCpuSeconds() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }

    static bool resetPeak() {
        std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
        if (!f) return false;
        const bool ok = std::fputs("5", f) >= 0;
        return std::fclose(f) == 0 && ok;
    }

    // A "Name:   123 kB" line of /proc/self/status; -1 when absent.
    static long statusKb(const char *name) {
        std::ifstream in("/proc/self/status");
        std::string line;
        const std::size_t n = std::strlen(name);
        while (std::getline(in, line))
            if (line.compare(0, n, name) == 0) return std::stol(line.substr(n));
        return -1;
    }

    Clock::time_point wallStart_;
    double cpuStart_ = 0, wall_ = 0, cpu_ = 0, ownMb_ = 0;
    long rssStart_ = -1;
    bool resetOk_ = false, ownKnown_ = true;
    int runs_ = 0;
};

}  // namespace tarlo::bench
