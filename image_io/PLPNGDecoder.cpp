#include "PLPNGDecoder.h"

#include <algorithm>
#include <cstring>

#include <png.h>

#include "PLByteOrder.h"
#include "PLErrorCodes.h"
#include "PLPngText.h"

struct PLPNGDecoder::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool ranDry = false;
    char message[256] = {};
    bool palette = false;
    PLPixel32 entries[256];

    ~State() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

namespace {

using State = PLPNGDecoder::State;

// No chunk we read needs more than this; libpng refuses larger chunk buffers up front instead of
// allocating what a corrupt length claims and then finding the file too short. A compressed
// colour profile may unpack to more than the file holds.
constexpr size_t kMaxChunkBytes = size_t{8} << 20;
constexpr size_t kChunkSlack = 1024;
// Ancillary chunks libpng keeps (text, palettes, unknown ones) per file.
constexpr png_uint_32 kMaxCachedChunks = 128;

// Ancillary chunks the reader never uses: skipped unread, so that a corrupt one costs nothing.
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0gAMA\0hIST\0oFFs\0pCAL\0"
    "sCAL\0sBIT\0sPLT\0sRGB\0tIME";

constexpr png_byte kExifChunk[] = "eXIf";
// Kept as raw bytes, not through libpng's own handlers: that one fails the whole file for a bad
// Exif byte-order mark, where a bad Exif block should only cost the orientation; and libpng
// would unpack every compressed text chunk, where only XMP and IPTC are wanted.
constexpr png_byte kRawChunks[] = "eXIf\0iTXt\0tEXt\0zTXt";

void LimitChunks(State* s) {
    png_set_chunk_malloc_max(
        s->png, std::min(kMaxChunkBytes, std::max(s->size, kMaxIccProfileBytes)) + kChunkSlack);
    png_set_chunk_cache_max(s->png, kMaxCachedChunks);
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                                static_cast<int>(sizeof kIgnoredChunks / 5));
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_ALWAYS, kRawChunks,
                                static_cast<int>(sizeof kRawChunks / 5));
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* s = static_cast<State*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, size_t length) {
    auto* s = static_cast<State*>(png_get_io_ptr(png));
    if (length > s->size - s->pos) {
        s->ranDry = true;
        png_error(png, "End of file reached");
    }
    std::memcpy(out, s->data + s->pos, length);
    s->pos += length;
}

// The libpng calls live in these frames, which hold nothing with a destructor: an error
// longjmps back here, the frame returns false and the caller throws.
bool ReadInfo(State* s, int* components) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_read_fn(s->png, s, ReadData);
    LimitChunks(s);
    png_read_info(s->png, s->info);

    const int colorType = png_get_color_type(s->png, s->info);
    const int bitDepth = png_get_bit_depth(s->png, s->info);
    const bool trns = png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
    if (bitDepth == 16) png_set_scale_16(s->png);
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
        if (trns) {
            png_set_palette_to_rgb(s->png);
            png_set_tRNS_to_alpha(s->png);
            *components = 4;
        } else {
            png_set_packing(s->png);
            s->palette = true;
            *components = 1;
        }
        break;
    case PNG_COLOR_TYPE_GRAY:
        if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
        if (trns) {
            png_set_tRNS_to_alpha(s->png);
            png_set_gray_to_rgb(s->png);
            *components = 4;
        } else {
            *components = 1;
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(s->png);
        *components = 4;
        break;
    case PNG_COLOR_TYPE_RGB:
        if (trns) png_set_tRNS_to_alpha(s->png);
        *components = trns ? 4 : 3;
        break;
    default:  // RGB with alpha
        *components = 4;
        break;
    }
    if (*components >= 3) png_set_bgr(s->png);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);

    if (s->palette) {
        png_colorp entries = nullptr;
        int count = 0;
        for (auto& e : s->entries) e = PLPixel32(0, 0, 0, 255);
        if (png_get_PLTE(s->png, s->info, &entries, &count) && entries) {
            for (int i = 0; i < count && i < 256; ++i) {
                s->entries[i] = PLPixel32(entries[i].red, entries[i].green, entries[i].blue, 255);
            }
        }
    }
    return true;
}

bool ReadRows(State* s, uint8_t* const* rows) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_read_image(s->png, const_cast<png_bytepp>(rows));
    return true;
}

}  // namespace

PLPNGDecoder::PLPNGDecoder() = default;
PLPNGDecoder::~PLPNGDecoder() = default;

void PLPNGDecoder::Close() noexcept { m_State.reset(); }

void PLPNGDecoder::RaiseLibraryError() const {
    if (m_State->ranDry) raiseEndOfFile();
    raiseError(PL_ERR_FORMAT_UNKNOWN, std::string("PNG decoder: ") + m_State->message);
}

PLBmpInfo PLPNGDecoder::ReadHeader(PLDataSource& source) {
    m_Orientation = {};
    m_Metadata.Clear();
    m_State = std::make_unique<State>();
    State* s = m_State.get();
    s->data = source.GetBufferPtr();
    s->size = source.GetRemaining();
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, OnError, OnWarning);
    if (s->png) s->info = png_create_info_struct(s->png);
    if (!s->png || !s->info) raiseError(PL_ERR_NO_MEMORY, "PNG decoder: out of memory.");

    int components = 0;
    if (!ReadInfo(s, &components)) RaiseLibraryError();

    const png_uint_32 width = png_get_image_width(s->png, s->info);
    const png_uint_32 height = png_get_image_height(s->png, s->info);
    if (width > INT32_MAX || height > INT32_MAX ||
        png_get_rowbytes(s->png, s->info) != size_t{width} * components) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "PNG decoder: unexpected row layout.");
    }

    ReadMetadata();

    PLPoint resolution;
    png_uint_32 xPerUnit = 0, yPerUnit = 0;
    int unit = 0;
    if (png_get_pHYs(s->png, s->info, &xPerUnit, &yPerUnit, &unit) && unit == PNG_RESOLUTION_METER) {
        resolution = {PLDotsPerInch(xPerUnit, kMetresPerInch), PLDotsPerInch(yPerUnit, kMetresPerInch)};
    }
    const PLPixelFormat& format = components == 1 ? (s->palette ? PLPixelFormat::I8 : PLPixelFormat::L8)
                                  : components == 3 ? PLPixelFormat::R8G8B8
                                                    : PLPixelFormat::A8R8G8B8;
    return PLBmpInfo({static_cast<int>(width), static_cast<int>(height)}, resolution, format);
}

void PLPNGDecoder::ReadMetadata() {
    State* s = m_State.get();
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileBytes = 0;
    // libpng has checked the profile's length and header against the image.
    if (png_get_iCCP(s->png, s->info, &name, &compression, &profile, &profileBytes) && profile) {
        PLKeepBlock(m_Metadata.icc, profile, profileBytes, kMaxIccProfileBytes, "colour profile",
                    m_Metadata.warning);
    }

    png_unknown_chunkp chunks = nullptr;
    const int chunkCount = png_get_unknown_chunks(s->png, s->info, &chunks);
    bool exifSeen = false, xmpSeen = false, iptcSeen = false;
    for (int i = 0; i < chunkCount && chunks; ++i) {
        const png_unknown_chunk& chunk = chunks[i];
        if (std::memcmp(chunk.name, kExifChunk, 4) == 0) {
            if (exifSeen) continue;
            exifSeen = true;
            m_Orientation = PLReadExifOrientation(chunk.data, chunk.size);
            // An unreadable block is reported once, by the orientation, and not carried.
            if (m_Orientation.unreadable) continue;
            size_t skip = 0;
            if (chunk.size >= 6 && std::memcmp(chunk.data, "Exif\0\0", 6) == 0) skip = 6;
            m_Metadata.exif.assign(chunk.data + skip, chunk.data + chunk.size);
            continue;
        }
        PLPngText text;
        if (!PLParsePngText(chunk.name, chunk.data, chunk.size, text)) continue;
        if (text.keyword == kPngXmpKeyword && !xmpSeen) {
            xmpSeen = true;
            if (!PLPngTextValue(text, kMaxXmpPacketBytes, m_Metadata.xmp)) {
                PLJoinWarning(m_Metadata.warning, "unusable or too large XMP packet left out");
            }
        } else if (text.keyword == kPngIptcKeyword && !iptcSeen) {
            iptcSeen = true;
            std::vector<uint8_t> profileText;
            if (!PLPngTextValue(text, 4 * kMaxIptcBytes, profileText) ||
                !PLIptcFromRawProfile(profileText, m_Metadata.iptc)) {
                PLJoinWarning(m_Metadata.warning, "unusable or too large IPTC data left out");
            }
        }
    }
}

void PLPNGDecoder::GetImage(PLBmp& bmp) {
    State* s = m_State.get();
    if (s->palette) bmp.AssignPalette(s->entries);
    if (!ReadRows(s, bmp.Rows())) RaiseLibraryError();
}
