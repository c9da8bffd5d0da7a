/*
 * Reduces colour images to 8-bit grey. Grey sources are only copied, 24-bit and 32-bit sources go
 * row by row through PLGreyRow, and other depths take a detour through a 32-bit working copy.
 */
#include "PLFilterGrayscale.h"

#include "PLAnyBmp.h"
#include "PLColourFilterSupport.h"
#include "PLColourKernels.h"

namespace {

void GreyRows(const PLBmpBase& source, PLBmp& target, int step) {
    uint8_t* const* srcRows = source.Rows();
    uint8_t* const* dstRows = target.Rows();
    const int width = source.Width();
    const int height = source.Height();
    for (int y = 0; y < height; ++y) PLGreyRow(srcRows[y], step, dstRows[y], width);
}

}  // namespace

void PLFilterGrayscale::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    if (PLIsGreyFormat(source.Format())) {
        if (&target != &source) target.CopyFrom(source);
        return;
    }
    const int step = PLColourPixelStep(source.BitsPerPixel());
    if (step == 0) {
        // Palette, 16-bit and other colour depths: read them as 32-bit colour.
        PLAnyBmp working;
        working.CopyFrom(source, PLPixelFormat::A8R8G8B8);
        // The working copy has a 4-byte pixel step, so the nested call goes straight to the
        // conversion. It also owns its pixels, so target may be the source itself.
        FilterInto(working, target);
        return;
    }
    // Allocate would turn the source into an 8-bit bitmap before its colours were read, so the
    // result is built separately.
    if (&target == &source) {
        PLAnyBmp result;
        FilterInto(source, result);
        target.CopyFrom(result);
        return;
    }
    // Allocate gives the 8-bit target its grey palette.
    target.Allocate(source.Width(), source.Height(), PLPixelFormat::L8, nullptr, 0,
                    source.Resolution());
    GreyRows(source, target, step);
}
