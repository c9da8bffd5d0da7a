/*
 * Writes a picture as an uncompressed bitmap: a 54-byte header, then the rows from the last to the
 * first through one reused, padded row buffer. The sizes are worked out first because the header
 * carries them, so an image that is too large is refused before the sink receives a byte. Write
 * failures stay in the sink until the closing Finish throws them.
 */
#include "PLBmpEncoder.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "PLBmpBase.h"
#include "PLFileSink.h"
#include "PLTextException.h"

namespace {

void PutLE16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLE32(uint8_t* p, uint32_t v) {
    PutLE16(p, v);
    PutLE16(p + 2, v >> 16);
}

}  // namespace

void PLBmpEncoder::Encode(const PLBmpBase& bmp, PLFileSink& sink) const {
    const int step = CheckEncodable(bmp);
    const uint64_t width = static_cast<uint64_t>(bmp.Width());
    const uint64_t height = static_cast<uint64_t>(bmp.Height());
    // Rounds a row up to a multiple of 4: a width of 5 gives 15 bytes, and (15 + 3) & ~3 makes 16.
    const uint64_t stride = (width * 3 + 3) & ~uint64_t{3};
    const uint64_t imageBytes = stride * height;
    const uint64_t fileBytes = 14 + 40 + imageBytes;
    if (fileBytes > UINT32_MAX) {
        throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED,
                              "BMP encoder: the image is too large for a bitmap file.");
    }

    // Fields not set below stay 0, among them the compression and, without a known resolution, the
    // pixels per metre.
    uint8_t header[54] = {'B', 'M'};
    PutLE32(header + 2, static_cast<uint32_t>(fileBytes));
    PutLE32(header + 10, 54);  // offset of the pixels
    PutLE32(header + 14, 40);  // size of the info header
    PutLE32(header + 18, static_cast<uint32_t>(width));
    PutLE32(header + 22, static_cast<uint32_t>(height));  // positive: bottom-up
    PutLE16(header + 26, 1);   // planes
    PutLE16(header + 28, 24);  // bits per pixel
    PutLE32(header + 34, static_cast<uint32_t>(imageBytes));
    const PLPoint dpi = bmp.Resolution();
    if (dpi.x > 0 && dpi.y > 0) {
        // Dots per inch to pixels per metre: 96 / 0.0254 is 3779.5, stored as 3780.
        PutLE32(header + 38, static_cast<uint32_t>(std::lround(dpi.x / 0.0254)));
        PutLE32(header + 42, static_cast<uint32_t>(std::lround(dpi.y / 0.0254)));
    }
    sink.Write(header, sizeof header);

    // The padding bytes keep this zero, since the loop writes only width * 3 of them.
    std::vector<uint8_t> row(stride, 0);
    for (uint64_t y = height; y-- > 0;) {
        const uint8_t* in = bmp.Rows()[y];
        uint8_t* out = row.data();
        for (uint64_t x = 0; x < width; ++x, in += step, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        sink.Write(row.data(), row.size());
    }
    sink.Finish();
}
