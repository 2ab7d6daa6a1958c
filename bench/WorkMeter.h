#pragma once
// What one piece of timed work costs: wall time, the process's CPU time (every thread, user and
// system), the bytes it reads and writes through the file system and the memory the work itself
// adds to the process.
//
// The process's peak resident size says little about one piece of work: it includes making the
// tree and whatever ran before in the same process. The meter hands memory that earlier work
// freed back to the system, resets the kernel's peak (Linux: "5" into /proc/self/clear_refs),
// and reports the new peak less the resident size at the start: the work's own growth, mapped
// table pages included. Where the reset is refused the own growth is not known and shows as -1.
//
// Use: start() and stop() around the work in each iteration (outside PauseTiming), or around the
// whole loop of iterations with stop(state.iterations()) where no iteration pauses; then
// report(state), which adds the counters "wall s", "CPU s", "read MB", "written MB" and "writes"
// (per iteration: the bytes of read and write calls and the number of write calls, as
// /proc/self/io counts them; pages read through a mapping are not counted), "own MB" (the
// largest over the iterations) and "peak MB" (the process's). Run with
// --benchmark_repetitions=3 (or more) for the median and spread of each.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
        ioStart_ = processIo();
        wallStart_ = Clock::now();
    }

    void stop(std::int64_t runs = 1) {
        wall_ += std::chrono::duration<double>(Clock::now() - wallStart_).count();
        cpu_ += processCpuSeconds() - cpuStart_;
        const Io io = processIo();
        readBytes_ += io.read - ioStart_.read;
        writtenBytes_ += io.written - ioStart_.written;
        writeCalls_ += io.writes - ioStart_.writes;
        if (resetOk_ && rssStart_ >= 0) {
            const long peak = statusKb("VmHWM:");
            ownMb_ = std::max(ownMb_, static_cast<double>(std::max(0L, peak - rssStart_)) / 1024);
        } else {
            ownKnown_ = false;
        }
        runs_ += runs;
    }

    double wallSeconds() const { return runs_ ? wall_ / runs_ : 0; }
    double cpuSeconds() const { return runs_ ? cpu_ / runs_ : 0; }
    double ownMegabytes() const { return ownKnown_ ? ownMb_ : -1; }
    double readMegabytes() const { return runs_ ? readBytes_ / runs_ / 1e6 : 0; }
    double writtenMegabytes() const { return runs_ ? writtenBytes_ / runs_ / 1e6 : 0; }
    double writeCalls() const { return runs_ ? writeCalls_ / runs_ : 0; }

    void report(benchmark::State &state) const {
        state.counters["wall s"] = wallSeconds();
        state.counters["CPU s"] = cpuSeconds();
        state.counters["read MB"] = readMegabytes();
        state.counters["written MB"] = writtenMegabytes();
        state.counters["writes"] = writeCalls();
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

    struct Io {
        double read = 0, written = 0, writes = 0;
    };
    // rchar, wchar and syscw of /proc/self/io; zeros where it cannot be read.
    static Io processIo() {
        std::ifstream in("/proc/self/io");
        std::string name;
        double value = 0;
        Io io;
        while (in >> name >> value) {
            if (name == "rchar:")
                io.read = value;
            else if (name == "wchar:")
                io.written = value;
            else if (name == "syscw:")
                io.writes = value;
        }
        return io;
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
    Io ioStart_;
    double readBytes_ = 0, writtenBytes_ = 0, writeCalls_ = 0;
    long rssStart_ = -1;
    bool resetOk_ = false, ownKnown_ = true;
    std::int64_t runs_ = 0;
};

}  // namespace tarlo::bench
