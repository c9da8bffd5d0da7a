#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Uninitialised memory for pixel data. Large blocks are aligned to 2 MiB and marked for
// transparent huge pages: a fresh 100 MB image otherwise costs tens of thousands of page
// faults, which take longer than the filter that fills it. Throws std::bad_alloc.
struct PLPixelBlockDeleter {
    void operator()(uint8_t* p) const noexcept;
};
using PLPixelBlock = std::unique_ptr<uint8_t[], PLPixelBlockDeleter>;

PLPixelBlock PLAllocatePixelBlock(size_t bytes);
