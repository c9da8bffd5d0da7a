#pragma once

#include <cstdint>

#include "PLPixel32.h"
#include "PLPixelFormat.h"

// Converts one row of `width` source pixels into 32-bit B, G, R, A pixels.
using PLRowConverter = void (*)(const uint8_t* src, PLPixel32* dst, int width,
                                const PLPixel32* palette);

// The converter for a source format into "A8R8G8B8", by the source's bits per pixel:
//   32: bytes unchanged; 24: B, G, R, alpha 255; 16: 5-6-5 with low bits zero, alpha 255;
//   8: the palette entry; 1, 2, 4: palette entries, most significant bits first (1-bit
//   without palette: set bit black, clear bit white, alpha 255); 48: the high byte of each
//   16-bit sample, alpha 255. Any other depth gives opaque black, never undefined bytes.
PLRowConverter PLSelectRowConverterTo32(const PLPixelFormat& source, const PLPixel32* palette);
