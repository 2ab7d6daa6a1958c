#pragma once
// CRC32C (Castagnoli), the checksum of every index page; hardware-assisted where the CPU has it.

#include <cstddef>
#include <cstdint>

namespace tarlo::dbf::index {

std::uint32_t crc32c(const void *data, std::size_t len);

namespace detail {
// The table-driven form, always available; the hardware form must agree with it.
std::uint32_t crc32cPortable(const void *data, std::size_t len);
}  // namespace detail

}  // namespace tarlo::dbf::index
