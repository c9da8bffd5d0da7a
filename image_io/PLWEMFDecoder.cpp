#include "PLWEMFDecoder.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "PLBitmapLimits.h"
#include "PLErrorCodes.h"
#include "metafile/CairoHandles.h"
#include "metafile/GdiCanvas.h"

namespace {

constexpr int kCairoMaxSide = 32767;
// The largest piece of the picture drawn at once (when it needs a surface of its own).
constexpr int64_t kMaxTilePixels = int64_t{1} << 26;

[[noreturn]] void PlayFailed() {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_NOT_SUPPORTED,
                             "Windows Metafile functions failed to load this image.");
}

// Plays the metafile onto surface (w x h pixels), white first; pictureToSurface places the
// picture's pixels on it, upside down when flipped.
void PlayOnto(cairo_surface_t* surface, const uint8_t* data, size_t size,
              const metafile::MetafileLayout& layout, const metafile::Affine& pictureToSurface,
              int w, int h, bool flipped) {
    using namespace metafile;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) PLThrowOutOfMemory();
    CairoContext cr(cairo_create(surface));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) PLThrowOutOfMemory();
    cairo_set_source_rgb(cr.get(), 1.0, 1.0, 1.0);
    cairo_paint(cr.get());
    GdiCanvas canvas(cr.get(), w, h, Affine::Then(layout.deviceToPicture, pictureToSurface),
                     layout.pixelsPerMm, flipped);
    if (layout.enhanced) {
        PlayEmf(data, size, layout, canvas);
    } else {
        PlayWmf(data, size, layout, canvas);
    }
    cr.reset();
    cairo_surface_flush(surface);
}

// The distance in bytes from each row of bmp to the next one down when the rows lie evenly
// in one block (negative for bottom-up storage), else 0.
ptrdiff_t EvenRowStride(const PLBmp& bmp) {
    uint8_t* const* rows = bmp.Rows();
    const int height = bmp.Height();
    const ptrdiff_t stride = height > 1 ? rows[1] - rows[0] : ptrdiff_t{bmp.Width()} * 4;
    for (int y = 2; y < height; ++y) {
        if (rows[y] - rows[y - 1] != stride) return 0;
    }
    return stride;
}

// Plays the metafile into the pixels [x, x + w) x [y, y + h) of bmp. When the rows lie evenly
// in memory (stride, from EvenRowStride), cairo draws straight into them (through a vertical
// flip for bottom-up rows); otherwise on a surface of its own that is then copied.
void PlayTile(const uint8_t* data, size_t size, const metafile::MetafileLayout& layout, PLBmp& bmp,
              ptrdiff_t stride, int x, int y, int w, int h) {
    using namespace metafile;
    const ptrdiff_t magnitude = stride < 0 ? -stride : stride;
    const bool direct = std::endian::native == std::endian::little && stride != 0 &&
                        magnitude % 4 == 0 && magnitude <= std::numeric_limits<int>::max() &&
                        magnitude >= cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w);
    if (direct) {
        // cairo's RGB24 words lie in memory as B, G, R and an unused byte, as X8R8G8B8 does.
        const bool bottomUp = stride < 0;
        uint8_t* first = bmp.Rows()[bottomUp ? y + h - 1 : y] + static_cast<size_t>(x) * 4;
        CairoSurface surface(cairo_image_surface_create_for_data(first, CAIRO_FORMAT_RGB24, w, h,
                                                                 static_cast<int>(magnitude)));
        const Affine toTile = bottomUp ? Affine{1, 0, 0, -1, -double(x), double(y) + h}
                                       : Affine::Translation(-double(x), -double(y));
        PlayOnto(surface.get(), data, size, layout, toTile, w, h, bottomUp);
        for (int row = y; row < y + h; ++row) {
            uint8_t* p = bmp.Rows()[row] + static_cast<size_t>(x) * 4;
            for (int col = 0; col < w; ++col) p[4 * col + 3] = 255;
        }
        return;
    }

    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    PlayOnto(surface.get(), data, size, layout, Affine::Translation(-double(x), -double(y)), w, h,
             false);
    const uint8_t* pixels = cairo_image_surface_get_data(surface.get());
    const int surfaceStride = cairo_image_surface_get_stride(surface.get());
    for (int row = 0; row < h; ++row) {
        const auto* src =
            reinterpret_cast<const uint32_t*>(pixels + static_cast<ptrdiff_t>(row) * surfaceStride);
        uint8_t* dst = bmp.Rows()[y + row] + static_cast<size_t>(x) * 4;
        for (int col = 0; col < w; ++col, dst += 4) {
            const uint32_t v = src[col];
            dst[0] = static_cast<uint8_t>(v);
            dst[1] = static_cast<uint8_t>(v >> 8);
            dst[2] = static_cast<uint8_t>(v >> 16);
            dst[3] = 255;
        }
    }
}

}  // namespace

void PLWEMFDecoder::Close() noexcept {
    m_pData = nullptr;
    m_Size = 0;
    m_Layout.reset();
}

PLBmpInfo PLWEMFDecoder::ReadHeader(PLDataSource& source) {
    using namespace metafile;
    m_pData = source.GetBufferPtr();
    m_Size = source.GetRemaining();
    m_Layout = ReadWmfLayout(m_pData, m_Size);
    if (!m_Layout) m_Layout = ReadEmfLayout(m_pData, m_Size);
    if (!m_Layout) PlayFailed();
    const MetafileLayout& layout = *m_Layout;
    const bool draws = layout.enhanced ? EmfDrawsSomething(m_pData, m_Size, layout)
                                       : WmfDrawsSomething(m_pData, m_Size, layout);
    if (!draws) PlayFailed();

    constexpr int64_t kMaxInt = std::numeric_limits<int>::max();
    if (layout.width > kMaxInt || layout.height > kMaxInt) PLThrowOutOfMemory();
    const int width = static_cast<int>(layout.width);
    const int height = static_cast<int>(layout.height);
    PLCheckedPixelBlockBytes(width, height, PLUnpaddedRowBytes(width, 32));
    const int dpi = layout.physicalSize ? static_cast<int>(kScreenDpi) : 0;
    return PLBmpInfo({width, height}, {dpi, dpi}, PLPixelFormat::X8R8G8B8);
}

void PLWEMFDecoder::GetImage(PLBmp& bmp) {
    if (!m_Layout || bmp.Width() != m_Layout->width || bmp.Height() != m_Layout->height ||
        bmp.BitsPerPixel() != 32) {
        raiseError(PL_ERR_INTERNAL, "The metafile's bitmap was not allocated as described.");
    }
    // cairo draws at most 32767 pixels each way; larger pictures (and very large ones, to bound
    // the memory beside the bitmap) are played once for each tile.
    const int width = bmp.Width();
    const int height = bmp.Height();
    const int tileWidth = std::min(width, kCairoMaxSide);
    const int tileHeight = static_cast<int>(
        std::clamp<int64_t>(kMaxTilePixels / tileWidth, 1, std::min(height, kCairoMaxSide)));
    // Looked at once: a tall picture has many tiles, and the walk is over every row.
    const ptrdiff_t stride = EvenRowStride(bmp);
    for (int y = 0; y < height; y += tileHeight) {
        for (int x = 0; x < width; x += tileWidth) {
            PlayTile(m_pData, m_Size, *m_Layout, bmp, stride, x, y, std::min(tileWidth, width - x),
                     std::min(tileHeight, height - y));
        }
    }
}
