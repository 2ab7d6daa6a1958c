/*
 * Rounds addresses and sizes to whole large pages, so that the hint covers only pages lying fully
 * inside the buffer.
 */
#include "core/dbf/os/LargePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tarlo::dbf::os {

void preferLargePages(void *data, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~std::uintptr_t(kLargePage - 1);
    // From 3 MB to 7 MB only 4 to 6 MB is offered. A small buffer can put end below first, and the
    // length would then wrap.
    const std::uintptr_t end = (begin + size) & ~std::uintptr_t(kLargePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void FreeAligned::operator()(std::uint8_t *p) const noexcept { std::free(p); }

AlignedBlock largePageBlock(std::size_t size) {
    // aligned_alloc wants a multiple of the alignment; a size of 0 still gets one page.
    const std::size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
    void *p = std::aligned_alloc(kLargePage, rounded == 0 ? kLargePage : rounded);
    if (!p) throw std::bad_alloc();
    preferLargePages(p, rounded);
    return AlignedBlock(static_cast<std::uint8_t *>(p));
}

}  // namespace tarlo::dbf::os
