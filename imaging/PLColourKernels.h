#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Row kernels of the colour filters. Where the processor offers wider instructions a vector
// version runs; every version gives the same bytes, because they are table lookups or the same
// IEEE double operations in the same order.

// dst[i] = table[src[i]] for n bytes. With keepAlpha, byte 3 of every 4 (the alpha of 32-bit
// pixels) is copied instead; n is then a multiple of 4. src may equal dst.
void PLMapBytes(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t table[256],
                bool keepAlpha);

// The grey values of width pixels that lie step (3 or 4) bytes apart.
void PLGreyRow(const uint8_t* src, int step, uint8_t* dst, int width);

// The intensity change of the first pixels of a row of 32-bit pixels, with valueTable[V] the new
// HSV value for each value V. Returns how many pixels it did (whole groups of eight, or none
// without vector instructions); the caller does the rest.
int PLIntensityRowVector(const uint8_t* src, uint8_t* dst, int width, const double valueTable[256]);

// The individual versions, for the tests that prove them equal.
namespace PLColourKernelVersions {
void MapBytesScalar(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t* table,
                    bool keepAlpha);
void GreyRowScalar(const uint8_t* src, int step, uint8_t* dst, int width);

using MapBytesFn = void (*)(const uint8_t*, uint8_t*, size_t, const uint8_t*, bool);
using GreyRow4Fn = void (*)(const uint8_t*, uint8_t*, int);
using IntensityRow4Fn = int (*)(const uint8_t*, uint8_t*, int, const double*);
// Null when the processor lacks the instructions.
MapBytesFn MapBytesVector();
IntensityRow4Fn IntensityRow4Vector();
// The vector versions the processor can run, best first.
std::vector<GreyRow4Fn> GreyRow4Vectors();
}  // namespace PLColourKernelVersions
