/*
 * Decodes the first image of a GIF in two steps that share one State. ReadHeader opens giflib on
 * the source's remaining bytes, walks the records to the first image descriptor and settles screen
 * size, palette and pixel format. GetImage then paints the background and has giflib decode rows
 * from where ReadHeader stopped. ReadHeader must therefore come first, GetImage can run once per
 * header, and the source's bytes must stay in place until it is done. State owns the giflib
 * handle, which Close or another ReadHeader frees.
 */
#include "PLGIFDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "PLBitmapLimits.h"
#include "PLErrorCodes.h"

struct PLGIFDecoder::State {
    GifFileType* gif = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // Set when giflib asked for more bytes than were left, so that the failure is reported as an
    // early end of data.
    bool ranDry = false;

    int screenWidth = 0;
    int screenHeight = 0;
    int transparent = -1;  // the transparent colour index, or -1
    PLPixel32 palette[256];

    ~State() {
        if (gif) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

namespace {

using State = PLGIFDecoder::State;

// A byte holds at most four 2-bit codes of up to 4096 pixels each, so 100 bytes can yield at most
// 1,638,400 pixels.
constexpr uint64_t kMaxPixelsPerByte = 4 * 4096;
// A screen beyond this many pixels must be covered by at least 1/kMaxScreenToImage of image.
constexpr uint64_t kMaxBackgroundPixels = uint64_t{1} << 24;
constexpr uint64_t kMaxScreenToImage = 64;

int ReadData(GifFileType* gif, GifByteType* out, int length) {
    auto* s = static_cast<State*>(gif->UserData);
    if (length <= 0) return 0;
    size_t n = static_cast<size_t>(length);
    // Comparing with what is left, rather than adding n to pos, cannot overflow. The short count
    // returned makes giflib fail the read.
    if (n > s->size - s->pos) {
        s->ranDry = true;
        n = s->size - s->pos;
    }
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
}

}  // namespace

PLGIFDecoder::PLGIFDecoder() = default;
PLGIFDecoder::~PLGIFDecoder() = default;

void PLGIFDecoder::Close() noexcept { m_State.reset(); }

void PLGIFDecoder::RaiseLibraryError(int error) const {
    // Checked before giflib's own code, which would only name a failed read or a damaged record.
    if (m_State->ranDry) raiseEndOfFile();
    const char* text = GifErrorString(error);
    raiseError(PL_ERR_FORMAT_UNKNOWN, std::string("GIF decoder: ") + (text ? text : "unknown error"));
}

PLBmpInfo PLGIFDecoder::ReadHeader(PLDataSource& source) {
    m_State = std::make_unique<State>();
    State* s = m_State.get();
    s->data = source.GetBufferPtr();
    s->size = source.GetRemaining();

    int error = 0;
    // giflib keeps s as UserData for ReadData, so the State must stay at one address while the
    // handle is open.
    s->gif = DGifOpen(s, ReadData, &error);
    if (!s->gif) RaiseLibraryError(error);
    GifFileType* gif = s->gif;

    // Skip extensions up to the first image, remembering the transparent colour.
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) RaiseLibraryError(gif->Error);
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) RaiseLibraryError(gif->Error);
            break;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            raiseError(PL_ERR_FORMAT_UNKNOWN, "GIF decoder: the file holds no image.");
        }
        if (record != EXTENSION_RECORD_TYPE) RaiseLibraryError(D_GIF_ERR_WRONG_RECORD);
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) RaiseLibraryError(gif->Error);
        // The block's first byte is its length and the fields follow it. A later control block
        // replaces the index of an earlier one, and one without transparency sets it back to -1.
        if (code == GRAPHICS_EXT_FUNC_CODE && block) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                s->transparent = control.TransparentColor;
            }
        }
        // The remaining sub-blocks must be read up to the null block, or the next record type
        // would be taken from inside the extension.
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) RaiseLibraryError(gif->Error);
        }
    }

    const GifImageDesc& image = gif->Image;
    if (image.Width <= 0 || image.Height <= 0 || image.Left < 0 || image.Top < 0) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "GIF decoder: invalid image size.");
    }
    s->screenWidth = gif->SWidth;
    s->screenHeight = gif->SHeight;
    if (s->screenWidth <= 0 || s->screenHeight <= 0) {
        // No logical screen: the image's own extent stands in for it.
        s->screenWidth = image.Left + image.Width;
        s->screenHeight = image.Top + image.Height;
    }

    // Entries past the end of the colour table stay opaque black, so every 8-bit index has a
    // defined colour.
    for (auto& e : s->palette) e = PLPixel32(0, 0, 0, 255);
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (map && map->Colors) {
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
            const GifColorType& c = map->Colors[i];
            s->palette[i] = PLPixel32(c.Red, c.Green, c.Blue, 255);
        }
    }
    if (s->transparent > 255) s->transparent = -1;

    const PLPixelFormat& format = s->transparent >= 0 ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::I8;

    // The image comes from the LZW data in the rest of the file, where a code of at least two
    // bits stands for at most 4096 pixels: rows beyond that are cut short for certain. The
    // screen around the image is only background, so a vast one around a small image is
    // refused rather than painted.
    const uint64_t visibleRows = std::clamp(s->screenHeight - image.Top, 0, image.Height);
    const uint64_t visibleColumns = std::clamp(s->screenWidth - image.Left, 0, image.Width);
    const uint64_t screenPixels = uint64_t(s->screenWidth) * uint64_t(s->screenHeight);
    // The full image width counts here, not the visible columns, because giflib decodes whole rows
    // even when they are clipped.
    if (visibleRows * uint64_t(image.Width) > uint64_t{s->size - s->pos} * kMaxPixelsPerByte) {
        raiseEndOfFile();
    }
    PLCheckedPixelBlockBytes(s->screenWidth, s->screenHeight,
                             PLUnpaddedRowBytes(s->screenWidth, format.BitsPerPixel()));
    // An 8192 by 4096 screen has 33,554,432 pixels, so at least 524,288 of them must be covered by
    // the image.
    if (screenPixels > kMaxBackgroundPixels &&
        screenPixels / kMaxScreenToImage > visibleRows * visibleColumns) {
        raiseError(PL_ERR_FORMAT_UNKNOWN,
                   "GIF decoder: the screen is out of all proportion to the image.");
    }
    return PLBmpInfo({s->screenWidth, s->screenHeight}, {0, 0}, format);
}

void PLGIFDecoder::GetImage(PLBmp& bmp) {
    State* s = m_State.get();
    GifFileType* gif = s->gif;
    const GifImageDesc& image = gif->Image;
    const bool argb = s->transparent >= 0;

    // The screen outside the image: transparent, or the background colour.
    const uint8_t background = static_cast<uint8_t>(gif->SBackGroundColor);
    // The whole screen is painted first because the rows stored later overwrite only the visible
    // part of the image.
    for (int y = 0; y < s->screenHeight; ++y) {
        if (argb) {
            std::memset(bmp.Rows()[y], 0, size_t{4} * s->screenWidth);
        } else {
            std::memset(bmp.Rows()[y], background, s->screenWidth);
        }
    }
    if (!argb) bmp.AssignPalette(s->palette);

    // Only rows and columns on the screen are written; decoding stops after the last of them.
    const int visibleColumns = std::clamp(s->screenWidth - image.Left, 0, image.Width);
    const int visibleRows = std::clamp(s->screenHeight - image.Top, 0, image.Height);
    // Without this return, an image wholly off the screen would still be decoded to its last row.
    if (visibleColumns == 0 || visibleRows == 0) return;

    // Holds a full image row, clipped columns included, since giflib writes image.Width indices
    // into it.
    std::vector<GifPixelType> line(image.Width);
    const auto store = [&](int row) {
        uint8_t* dst = bmp.Rows()[image.Top + row];
        if (argb) {
            PLPixel32* out = reinterpret_cast<PLPixel32*>(dst) + image.Left;
            for (int x = 0; x < visibleColumns; ++x) {
                const int index = line[x];
                out[x] = index == s->transparent ? PLPixel32(0, 0, 0, 0) : s->palette[index];
            }
        } else {
            std::memcpy(dst + image.Left, line.data(), visibleColumns);
        }
    };

    // Interlaced rows arrive in four passes: for a height of 10 they are 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9.
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    const int passes = image.Interlace ? 4 : 1;
    int stored = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = image.Interlace ? kPassStart[pass] : 0;
        const int step = image.Interlace ? kPassStep[pass] : 1;
        for (int row = start; row < image.Height; row += step) {
            if (DGifGetLine(gif, line.data(), image.Width) == GIF_ERROR) RaiseLibraryError(gif->Error);
            if (row < visibleRows) {
                store(row);
                // Visible rows are counted because interlacing scatters them: with 3 of 10 rows
                // visible, rows 0, 2 and 1 arrive first, fourth and sixth, and decoding stops
                // there. Data that ends after that point raises no error.
                if (++stored == visibleRows) return;
            }
        }
    }
}
