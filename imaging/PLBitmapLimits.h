#pragma once

#include <cstddef>
#include <cstdint>

// The largest single pixel block (and row table) a bitmap may allocate: 1 GiB, which is
// 268,435,456 pixels of 32 bits. Sizes from file headers and filter parameters are untrusted;
// anything beyond this fails cleanly with code 10 instead of exhausting the machine.
inline constexpr uint64_t kMaxBitmapBlockBytes = uint64_t{1} << 30;

// The longest side a bitmap may have: 1,048,576 pixels, libpng's own default for the files it
// reads. Without it a picture one pixel wide and tens of millions of rows tall passes the
// block ceiling with a few hundred bytes of RLE or LZW, while its row table (8 bytes a row)
// and every copy of it cost more than the pixels themselves.
inline constexpr int kMaxBitmapSide = 1 << 20;

// Unpadded bytes per row: width * bitsPerPixel / 8, rounded up to whole bytes. Returns 0 for
// negative or zero widths; the 64-bit arithmetic cannot overflow for int widths.
uint64_t PLUnpaddedRowBytes(int64_t width, int bitsPerPixel);

// Throws PLTextException code 10 "Out of memory creating bitmap." when width or height is
// negative or longer than kMaxBitmapSide, or when rowBytes * height, or the row table for
// height rows, exceeds the ceiling.
// Returns the size of the pixel block in bytes.
size_t PLCheckedPixelBlockBytes(int width, int height, uint64_t rowBytes);

[[noreturn]] void PLThrowOutOfMemory();
