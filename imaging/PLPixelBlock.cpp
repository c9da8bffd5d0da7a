/*
 * Hands out raw pixel memory, from malloc below 4 MiB and from aligned_alloc above, and releases
 * both with free.
 */
#include "PLPixelBlock.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeThreshold = size_t{4} << 20;
}  // namespace

void PLPixelBlockDeleter::operator()(uint8_t* p) const noexcept { std::free(p); }

PLPixelBlock PLAllocatePixelBlock(size_t bytes) {
    void* p = nullptr;
    if (bytes >= kHugeThreshold) {
        // aligned_alloc wants a multiple of the alignment, so 5 MiB becomes 6 MiB.
        const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        p = std::aligned_alloc(kHugePage, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (p) madvise(p, rounded, MADV_HUGEPAGE);
#endif
    } else {
        // malloc(0) may return null, which would be taken for a failure below.
        p = std::malloc(bytes != 0 ? bytes : 1);
    }
    if (!p) throw std::bad_alloc();
    return PLPixelBlock(static_cast<uint8_t*>(p));
}
