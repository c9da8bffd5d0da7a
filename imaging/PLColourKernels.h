#pragma once

#include <cstddef>
#include <cstdint>

// Row kernels of the colour filters. Where the processor offers wider instructions a vector
// version runs; every version gives the same bytes, because they are table lookups or the same
// IEEE double operations in the same order.

// dst[i] = table[src[i]] for n bytes. With keepAlpha, byte 3 of every 4 (the alpha of 32-bit
// pixels) is copied instead; n is then a multiple of 4. src may equal dst.
void PLMapBytes(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t table[256],
                bool keepAlpha);

// The grey values of width pixels that lie step (3 or 4) bytes apart.
void PLGreyRow(const uint8_t* src, int step, uint8_t* dst, int width);

// The individual versions, for the tests that prove them equal.
namespace PLColourKernelVersions {
void MapBytesScalar(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t* table,
                    bool keepAlpha);
void GreyRowScalar(const uint8_t* src, int step, uint8_t* dst, int width);
// Null when the processor lacks the instructions.
using MapBytesFn = void (*)(const uint8_t*, uint8_t*, size_t, const uint8_t*, bool);
using GreyRow4Fn = void (*)(const uint8_t*, uint8_t*, int);
MapBytesFn MapBytesVector();
GreyRow4Fn GreyRow4Vector();
}  // namespace PLColourKernelVersions
