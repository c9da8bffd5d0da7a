#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "PLBmpBase.h"

// A picture's embedded colour profile (ICC), read by Little CMS: whether it can describe the
// decoded pixels, and those pixels converted from it to sRGB.
//
// An RGB profile describes colour bitmaps: 24- and 32-bit pixels with 8-bit channels in any
// order, and paletted ones ("I8"). A grey profile describes grey pixels: "L" formats, or a
// palette or 24/32-bit pixels whose red, green and blue agree (readers widen grey with alpha so).
// Other formats are refused; a caller may widen them to 32 bits first.
//
// Transforms are built once per thread for each profile and pixel layout and kept in a small
// cache, so the photos of a batch that share a profile pay for it once per worker. Safe to call
// from several threads at once.

// Profiles longer than this are refused unread.
inline constexpr size_t kPLColourProfileMaxBytes = size_t{16} << 20;

// True when bmp's pixel format is one of those above, whose colours a profile can describe.
bool PLTakesColourProfile(const PLBmpBase& bmp);

// Empty when profile can serve as the source profile of bmp's pixels; otherwise why not, as a
// phrase for the file's warning. Builds (and caches) the transform PLConvertToSRGB will use.
// Never throws for any bytes; std::bad_alloc may pass.
std::string PLCheckColourProfile(std::span<const uint8_t> profile, const PLBmpBase& bmp);

// Converts bmp in place from profile to sRGB (relative colorimetric, black point compensated):
// its pixels, or for 8 bits per pixel or fewer its palette. Alpha, and an unused fourth byte,
// stay as they are. Throws PLTextException with the reason PLCheckColourProfile gives when the
// profile does not fit: code PL_ERR_FORMAT_NOT_SUPPORTED for a pixel format outside the list
// above, PL_ERR_FORMAT_UNKNOWN for a fault of the profile.
void PLConvertToSRGB(std::span<const uint8_t> profile, PLBmpBase& bmp);
