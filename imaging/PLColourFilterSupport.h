#pragma once

#include <cstdint>

#include "PLAnyBmp.h"

// Depth handling shared by the colour filters. They work on the colour bytes B, G, R of
// 24- and 32-bit pixels; anything else is first converted to "A8R8G8B8".

// Bytes per pixel when the colour filters can work on this depth directly (3 or 4), else 0.
int PLColourPixelStep(int bitsPerPixel);

// True for grey formats: the "L" channel takes every bit of the pixel ("L1", "L8", "L16").
bool PLIsGreyFormat(const PLPixelFormat& format);

// Replaces the bitmap by its "A8R8G8B8" conversion (size and resolution kept).
void PLConvertTo32InPlace(PLBmp& bitmap);

// Applies a per-pixel colour operation of the form "three channel bytes through a 256-entry
// table, byte 3 kept" from source rows into target rows; source and target may be the same rows.
void PLApplyChannelTable(const PLBmpBase& source, PLBmp& target, int pixelStep,
                         const uint8_t table[256]);

// The frame of the plain colour filters that keep the source's format. pass(source, target,
// pixelStep) fills the colour bytes of every target pixel and copies byte 3 of 32-bit pixels;
// source and target may be the same bitmap. Depths other than 24 and 32 bits are converted to
// "A8R8G8B8" first.
template <class Pass>
void PLColourFilterInto(const PLBmpBase& source, PLBmp& target, const Pass& pass) {
    const int step = PLColourPixelStep(source.BitsPerPixel());
    if (step == 0) {
        PLAnyBmp working;
        working.CopyFrom(source, PLPixelFormat::A8R8G8B8);
        PLColourFilterInto(working, target, pass);
        return;
    }
    if (&source != &target) {
        target.Allocate(source.Width(), source.Height(), source.Format(), nullptr, 0,
                        source.Resolution());
    }
    pass(source, target, step);
}

// In place, a pixel is read before it is written and nothing else reads it, so the bitmap's
// own rows serve as the target: no temporary image and no copy back. Same result as the
// default FilterInPlace.
template <class Pass>
void PLColourFilterInPlace(PLBmp& bitmap, const Pass& pass) {
    const int step = PLColourPixelStep(bitmap.BitsPerPixel());
    if (step == 0) {
        PLAnyBmp result;
        PLColourFilterInto(bitmap, result, pass);
        bitmap.CopyFrom(result);
        return;
    }
    pass(bitmap, bitmap, step);
}
