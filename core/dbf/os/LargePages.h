#pragma once
// Large buffers that a piece of work fills once from start to end (the keys of an index being
// built, the fields gathered for it) pay for every fresh 4 KB page the first time it is written:
// on a virtual machine that fault costs more than filling the page. Backing such a buffer with
// the system's large pages takes one fault per 2 MB instead. Only memory that is written soon
// after should be offered: a large page is resident as a whole once any byte of it is touched.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarlo::dbf::os {

// The size of a large page where the system has them (2 MB on x86-64 Linux).
inline constexpr std::size_t kLargePage = std::size_t(2) << 20;

// Offers the whole large pages inside [data, data + size) to be backed by large pages. A hint:
// where the system cannot, nothing changes.
void preferLargePages(void *data, std::size_t size) noexcept;

struct FreeAligned {
    void operator()(std::uint8_t *p) const noexcept;
};
using AlignedBlock = std::unique_ptr<std::uint8_t[], FreeAligned>;

// A block of `size` bytes (rounded up to whole large pages) aligned to a large page and offered
// to be backed by large pages. Throws std::bad_alloc.
AlignedBlock largePageBlock(std::size_t size);

}  // namespace tarlo::dbf::os
