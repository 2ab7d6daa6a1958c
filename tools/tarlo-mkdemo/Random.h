#pragma once
// The demo tree's only source of chance: xoshiro256** seeded through SplitMix64, with integer
// arithmetic only (no std:: distributions, whose results differ between standard libraries),
// so one seed gives the same tree on every machine.

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tarlo::mkdemo {

class Random {
public:
    explicit Random(std::uint64_t seed) {
        for (std::uint64_t &s : state_) s = splitMix(seed);
    }

    // An independent stream for one purpose and one item (a pupil, a table), so that adding
    // items of one kind never shifts the values drawn for another.
    static Random stream(std::uint64_t seed, std::string_view purpose, std::uint64_t item = 0) {
        std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
        for (unsigned char c : purpose) h = (h ^ c) * 0x100000001b3ULL;
        std::uint64_t mixed = seed ^ h;
        mixed = splitMix(mixed) ^ (item * 0x9e3779b97f4a7c15ULL);
        return Random(mixed);
    }

    std::uint64_t next() {
        const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }

    // 0 <= n < bound (bound > 0); the bias of a 64-bit multiply-shift is negligible here.
    int below(int bound) {
        return static_cast<int>((static_cast<unsigned __int128>(next()) * static_cast<std::uint64_t>(bound)) >> 64);
    }
    int between(int low, int high) { return low + below(high - low + 1); }
    // 0 <= x < 1 with 53 random bits.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    // Roughly standard normal: the sum of twelve uniforms less six (Irwin-Hall), exact in any
    // floating-point implementation.
    double normal() {
        double sum = 0;
        for (int i = 0; i < 12; ++i) sum += unit();
        return sum - 6.0;
    }
    // An index chosen with the given weights.
    int weighted(std::initializer_list<double> weights) {
        double total = 0;
        for (double w : weights) total += w;
        double x = unit() * total;
        int i = 0;
        for (double w : weights) {
            if (x < w) return i;
            x -= w;
            ++i;
        }
        return i - 1;
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t splitMix(std::uint64_t &x) {
        std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint64_t state_[4];
};

}  // namespace tarlo::mkdemo
