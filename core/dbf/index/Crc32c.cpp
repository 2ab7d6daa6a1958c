/*
 * Computes CRC32C checksums eight bytes at a time, then byte by byte for the rest. crc32c() picks
 * the SSE 4.2 instructions when the CPU has them and the tables otherwise, while crc32cPortable()
 * goes straight to the tables. Both paths work on the raw register, which their callers invert
 * before and after.
 */
#include "Crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace tarlo::dbf::index {

namespace {

constexpr std::uint32_t kPoly = 0x82F63B78u;  // reflected Castagnoli polynomial

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// t[0] steps one byte; t[s][i] is byte i after s more zero bytes, so eight lookups combine by XOR.
constexpr Tables makeTables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPoly : c >> 1;
        t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = makeTables();

std::uint32_t crcSoftware(std::uint32_t crc, const std::uint8_t *p, std::size_t len) {
    while (len >= 8) {
        // Assembled by shifts, so p needs no alignment and the host's byte order does not matter.
        std::uint32_t lo = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                  std::uint32_t(p[3]) << 24);
        crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
              kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
        p += 8;
        len -= 8;
    }
    while (len--) crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#if defined(__x86_64__)
// Call only after hasHardwareCrc() said yes: the attribute emits SSE 4.2 whatever CPU runs it.
__attribute__((target("sse4.2"))) std::uint32_t crcHardware(std::uint32_t crc, const std::uint8_t *p, std::size_t len) {
    std::uint64_t c = crc;
    while (len >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        c = _mm_crc32_u64(c, v);
        p += 8;
        len -= 8;
    }
    std::uint32_t c32 = std::uint32_t(c);
    while (len--) c32 = _mm_crc32_u8(c32, *p++);
    return c32;
}

bool hasHardwareCrc() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif

}  // namespace

std::uint32_t crc32c(const void *data, std::size_t len) {
    const auto *p = static_cast<const std::uint8_t *>(data);
#if defined(__x86_64__)
    // Empty input gives 0: ~0u comes back unchanged and is inverted.
    if (hasHardwareCrc()) return ~crcHardware(~0u, p, len);
#endif
    return ~crcSoftware(~0u, p, len);
}

std::uint32_t detail::crc32cPortable(const void *data, std::size_t len) {
    return ~crcSoftware(~0u, static_cast<const std::uint8_t *>(data), len);
}

}  // namespace tarlo::dbf::index
