/*
 * Decodes a TIFF file from memory through libtiff, which reaches the bytes by the callbacks below
 * and a heap-held State. ReadHeader opens the file, reduces its many tag combinations to one
 * Layout, and collects orientation, metadata and resolution; it must run before GetImage, which
 * relies on the combinations it has ruled out. GetImage checks the line size and goes through
 * strips or tiles, one pass per plane. Both paths hand whole scan lines to StoreRow, which
 * converts them to the bitmap's byte order. The open libtiff handle lives in State until Close or
 * the next ReadHeader.
 */
#include "PLTIFFDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "PLBitmapLimits.h"
#include "PLByteOrder.h"
#include "PLErrorCodes.h"

namespace {

// The pixel arrangements left after ReadHeader has sorted the tags. The choice fixes the bitmap
// format, the number of planes read and the conversion loop, so a new value needs a case in each
// of those places.
enum class Layout { Bilevel, Grey, GreyAlpha, Palette, Rgb, Rgba };

// A decode buffer (a scan line, a row of tiles) may exceed this only while it stays within a
// few times the bitmap rows it fills.
constexpr uint64_t kMaxDecodeBufferBytes = uint64_t{16} << 20;
constexpr uint64_t kMaxDecodeBufferToRows = 4;

// Both limits must be passed. A buffer of 20 MiB is refused for 4 MiB of bitmap rows, as 20
// exceeds 4 * 4, but accepted for 6 MiB; one of 10 MiB passes whatever it fills.
bool OutgrowsItsRows(uint64_t bufferBytes, uint64_t rowsBytes) {
    return bufferBytes > kMaxDecodeBufferBytes && bufferBytes > kMaxDecodeBufferToRows * rowsBytes;
}

}  // namespace

// Doubles as the client handle and the error handler's user data, so libtiff keeps its address
// while the file is open. It must therefore stay in one place, which the heap allocation in
// ReadHeader ensures.
struct PLTIFFDecoder::State {
    TIFF* tif = nullptr;
    // Borrowed from the source, which must outlive the open TIFF: libtiff reads from it during
    // GetImage too.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    // May lie beyond size after a seek; ReadProc then delivers nothing.
    uint64_t pos = 0;
    std::string firstError;

    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 0;
    uint16_t samplesPerPixel = 0;
    // Zero means white. Grey samples are inverted on conversion, while bilevel rows keep their
    // bits and get a swapped palette instead.
    bool minIsWhite = false;
    bool separate = false;  // one plane per sample
    Layout layout = Layout::Grey;
    PLPixel32 palette[256];

    // TIFFClose still calls back with this object as its handle, which works because the members
    // are destroyed only after this body.
    ~State() {
        if (tif) TIFFClose(tif);
    }
};

namespace {

using State = PLTIFFDecoder::State;

// Delivers what is left when less than size remains, and 0 at or past the end. The test of pos
// comes first because size - pos would otherwise wrap around.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* s = static_cast<State*>(handle);
    if (size <= 0 || s->pos >= s->size) return 0;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return static_cast<tmsize_t>(n);
}

// The file is opened for reading only, but libtiff's open call wants a full set of callbacks.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

// SEEK_SET keeps the base of 0. A target past the end is accepted, as with an ordinary file; only
// a sum that overflows 64 bits fails.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<State*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = s->pos;
    if (whence == SEEK_END) base = s->size;
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    s->pos = base + offset;
    return s->pos;
}

// The bytes belong to the source, so closing has nothing to release.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<State*>(handle)->size; }

// Offers the whole file as if it were memory-mapped, so libtiff can take compressed data straight
// from it instead of copying through ReadProc. The cast only satisfies the signature, as the file
// is opened for reading.
int MapProc(thandle_t handle, void** base, toff_t* size) {
    auto* s = static_cast<State*>(handle);
    *base = const_cast<uint8_t*>(s->data);
    *size = s->size;
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first message, usually the cause, and drops those that follow from it. The text is cut
// to 511 characters. RaiseLibraryError turns it into an exception later, once control is back from
// libtiff, so nothing is thrown through C code.
int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* s = static_cast<State*>(user);
    if (s->firstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        s->firstError = std::string(module ? module : "libtiff") + ": " + text;
    }
    return 1;  // handled: nothing reaches libtiff's global handler
}

// Returning 1 marks the warning as handled, which keeps it from libtiff's global handler and its
// output.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff copies what it needs while opening, so the options can be freed when ReadHeader ends, on
// success or by exception.
struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

[[noreturn]] void Unsupported(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, std::string("TIFF decoder: ") + what);
}

// Rounds to the nearest value rather than cutting off: 128 gives 0, 129 gives 1, and 65535 gives
// 255. The largest product, 65535 * 255 plus the rounding term, fits in 32 bits.
uint8_t Scale16(uint16_t v) { return static_cast<uint8_t>((v * 255u + 32767u) / 65535u); }

// Sample i of a row of packed samples of the given depth (1 to 16 bits), scaled to 8 bits
// when scale is set.
uint8_t Sample(const uint8_t* row, size_t i, int bits, bool scale) {
    // Below 8 bits the first sample sits in the highest bits of its byte. With 4 bits, sample 3
    // starts at bit 12, so it is byte 1 shifted by 8 - 4 - 4 = 0, the low half. Scaling stretches
    // the largest value to 255: a 2-bit 2 becomes 2 * 255 / 3 = 170. ReadHeader admits only 1, 2
    // and 4 here, so no sample straddles two bytes.
    switch (bits) {
    case 8:
        return row[i];
    case 16: {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);  // libtiff hands out 16-bit samples in host order
        return Scale16(v);
    }
    default: {
        const size_t bit = i * bits;
        const unsigned v = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        return static_cast<uint8_t>(scale ? v * 255 / ((1u << bits) - 1) : v);
    }
    }
}

}  // namespace

// Constructor and destructor are defined here because State must be a complete type where its
// owner is destroyed.
PLTIFFDecoder::PLTIFFDecoder() = default;
PLTIFFDecoder::~PLTIFFDecoder() = default;

void PLTIFFDecoder::Close() noexcept { m_State.reset(); }

// Prefers libtiff's own message to the fallback, which appears only when nothing has been reported
// since the file was opened. Needs a live State, so it can be called from ReadHeader's creation of
// it until Close.
void PLTIFFDecoder::RaiseLibraryError(const char* fallback) const {
    const std::string& detail = m_State->firstError;
    raiseError(PL_ERR_FORMAT_UNKNOWN, "TIFF decoder: " + (detail.empty() ? std::string(fallback) : detail));
}

PLBmpInfo PLTIFFDecoder::ReadHeader(PLDataSource& source) {
    // The decoder may have read another file before; its orientation and metadata must not leak
    // into this one. Replacing the State below also closes that file.
    m_Orientation = {};
    m_Metadata.Clear();
    m_State = std::make_unique<State>();
    State* s = m_State.get();
    s->data = source.GetBufferPtr();
    s->size = source.GetRemaining();

    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) raiseError(PL_ERR_NO_MEMORY, "TIFF decoder: out of memory.");
    // Set in the options rather than after opening, so that errors raised by the opening itself
    // are caught too.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, s);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, s);
    // Bounds what a single damaged tag can make libtiff allocate.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxBitmapBlockBytes));
    s->tif = TIFFClientOpenExt("image", "r", s, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                               MapProc, UnmapProc, options.get());
    if (!s->tif) RaiseLibraryError("cannot open the file.");
    TIFF* tif = s->tif;

    uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    // The size has no default, so a file without it fails, whereas the tags read with the
    // Defaulted call fall back to the standard's values.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &s->width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &s->height)) {
        RaiseLibraryError("the image size is missing.");
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &s->bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &s->samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Without the tag the sample count decides: three or more are taken as RGB, fewer as grey with
    // 0 as black.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
        photometric = s->samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

    // Width and height are handed on as int at the end, so larger values must stop here.
    if (s->width == 0 || s->height == 0 || s->width > INT32_MAX || s->height > INT32_MAX) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "TIFF decoder: invalid image size.");
    }
    // Asked before any data is read, so a codec missing from this libtiff build gives a clear
    // error instead of a failure in GetImage.
    if (!TIFFIsCODECConfigured(compression)) Unsupported("this compression is not supported.");
    if (sampleFormat != SAMPLEFORMAT_UINT) Unsupported("only unsigned integer samples are supported.");
    // One sample per pixel is stored the same way in both arrangements, so it counts as
    // interleaved. StorePlaneRow thus never meets the bilevel, grey or palette layouts.
    s->separate = planar == PLANARCONFIG_SEPARATE && s->samplesPerPixel > 1;

    const uint16_t bits = s->bitsPerSample;
    const uint16_t spp = s->samplesPerPixel;
    const bool depth8or16 = bits == 8 || bits == 16;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        s->minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
        // A single bit keeps its packed form and becomes a two-colour bitmap; 2 and 4 bits are
        // widened to 8-bit grey.
        if (spp == 1 && bits == 1) {
            s->layout = Layout::Bilevel;
        } else if (spp == 1 && (bits == 2 || bits == 4 || depth8or16)) {
            s->layout = Layout::Grey;
        } else if (spp == 2 && depth8or16) {
            s->layout = Layout::GreyAlpha;
        } else {
            Unsupported("this grey layout is not supported.");
        }
        break;
    case PHOTOMETRIC_PALETTE: {
        if (spp != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8)) {
            Unsupported("this palette layout is not supported.");
        }
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) {
            RaiseLibraryError("the colour map is missing.");
        }
        const int entries = 1 << bits;
        // Some writers store 8-bit values in the 16-bit colour map.
        bool eightBit = true;
        // One value of 256 or more anywhere marks the map as 16-bit. Then 0xC800 becomes 200 by
        // its high byte, while in an 8-bit map 200 is taken as it is.
        for (int i = 0; i < entries; ++i) eightBit &= red[i] < 256 && green[i] < 256 && blue[i] < 256;
        const auto value = [&](uint16_t v) { return static_cast<uint8_t>(eightBit ? v : v >> 8); };
        // A 4-bit map fills 16 entries; the other 240 stay opaque black.
        for (auto& e : s->palette) e = PLPixel32(0, 0, 0, 255);
        for (int i = 0; i < entries; ++i) {
            s->palette[i] = PLPixel32(value(red[i]), value(green[i]), value(blue[i]), 255);
        }
        s->layout = Layout::Palette;
        break;
    }
    case PHOTOMETRIC_YCBCR:
        if (compression != COMPRESSION_JPEG || spp != 3 || bits != 8) {
            Unsupported("YCbCr is supported inside JPEG compression only.");
        }
        // libtiff converts YCbCr to RGB only where the samples are interleaved.
        if (s->separate) Unsupported("separate YCbCr planes are not supported.");
        // Has to happen before GetImage asks for the line size, which then counts three full bytes
        // per pixel instead of subsampled YCbCr data.
        if (!TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) {
            RaiseLibraryError("cannot convert YCbCr.");
        }
        s->layout = Layout::Rgb;
        break;
    case PHOTOMETRIC_RGB:
        if (spp < 3 || !depth8or16) Unsupported("this RGB layout is not supported.");
        // Samples after the fourth are ignored; the conversion steps over them.
        s->layout = spp >= 4 ? Layout::Rgba : Layout::Rgb;
        break;
    default:
        Unsupported("this colour space is not supported.");
    }
    // Only here can an extra sample reach the bitmap. The type array is looked at only when the
    // count is not 0.
    if (s->layout == Layout::GreyAlpha || s->layout == Layout::Rgba) {
        // The first extra sample is alpha unless it is tagged as something else.
        const bool alpha = extraCount == 0 || extraTypes[0] == EXTRASAMPLE_ASSOCALPHA ||
                           extraTypes[0] == EXTRASAMPLE_UNASSALPHA ||
                           extraTypes[0] == EXTRASAMPLE_UNSPECIFIED;
        // Grey with a second sample that is not alpha is refused, but RGB just loses its fourth
        // one. The samples per pixel stay 4, so ConvertRow still advances by the right distance.
        if (!alpha) {
            if (s->layout == Layout::GreyAlpha) Unsupported("this grey layout is not supported.");
            s->layout = Layout::Rgb;
        }
    }

    // The rows are read as stored; turning them upright is left to the caller, as for JPEG.
    if (uint16_t orientation = 0; TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation)) {
        m_Orientation = PLCheckedOrientation(orientation);
    }

    // Comes after the orientation, which helps to decide whether Exif data is collected.
    ReadMetadata();

    PLPoint resolution;
    float xRes = 0, yRes = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // With no absolute unit the two values give only an aspect ratio, so they are not reported as
    // a resolution.
    if (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER) {
        // Values per centimetre are multiplied up to values per inch. Each axis is taken on its
        // own, so a missing or non-finite one does not affect the other.
        const double perInch = unit == RESUNIT_INCH ? 1.0 : kCentimetresPerInch;
        if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes) && std::isfinite(xRes)) {
            resolution.x = PLDotsPerInch(xRes, perInch);
        }
        if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes) && std::isfinite(yRes)) {
            resolution.y = PLDotsPerInch(yRes, perInch);
        }
    }

    const PLPixelFormat* format = &PLPixelFormat::R8G8B8;
    switch (s->layout) {
    case Layout::Bilevel: format = &PLPixelFormat::L1; break;
    case Layout::Grey: format = &PLPixelFormat::L8; break;
    case Layout::Palette: format = &PLPixelFormat::I8; break;
    // Grey with alpha has no format of its own; the grey value is repeated in all three colour
    // bytes.
    case Layout::GreyAlpha:
    case Layout::Rgba: format = &PLPixelFormat::A8R8G8B8; break;
    case Layout::Rgb: format = &PLPixelFormat::R8G8B8; break;
    }
    return PLBmpInfo({static_cast<int>(s->width), static_cast<int>(s->height)}, resolution, *format);
}

// Collects the colour profile, XMP and IPTC blocks through libtiff, and the Exif data by a
// separate pass over the whole file. The tags are optional, and a missing one leaves its block
// empty.
void PLTIFFDecoder::ReadMetadata() {
    TIFF* tif = m_State->tif;
    // For these tags libtiff returns a count and a pointer into its own memory, valid only while
    // the file is open, hence the block to keep the data in.
    const auto keep = [&](ttag_t tag, std::vector<uint8_t>& block, size_t max, const char* name) {
        uint32_t count = 0;
        const void* data = nullptr;
        if (TIFFGetField(tif, tag, &count, &data) && data && count > 0) {
            PLKeepBlock(block, static_cast<const uint8_t*>(data), count, max, name,
                        m_Metadata.warning);
        }
    };
    keep(TIFFTAG_ICCPROFILE, m_Metadata.icc, kMaxIccProfileBytes, "colour profile");
    keep(TIFFTAG_XMLPACKET, m_Metadata.xmp, kMaxXmpPacketBytes, "XMP packet");
    keep(TIFFTAG_RICHTIFFIPTC, m_Metadata.iptc, kMaxIptcBytes, "IPTC data");

    // exiv2 walks the directories only for a file that has camera or photo fields to carry.
    static constexpr ttag_t kDescriptive[] = {
        TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL,
        TIFFTAG_SOFTWARE,     TIFFTAG_DATETIME,         TIFFTAG_ARTIST, TIFFTAG_HOSTCOMPUTER,
        TIFFTAG_COPYRIGHT};
    // An orientation other than 1 is reason enough, as it is itself an Exif field.
    bool wanted = m_Orientation.value != 1;
    // The presence of either directory counts; the offset itself is not used.
    for (const ttag_t tag : {TIFFTAG_EXIFIFD, TIFFTAG_GPSIFD}) {
        uint64_t offset = 0;
        if (TIFFGetField(tif, tag, &offset)) wanted = true;
    }
    for (const ttag_t tag : kDescriptive) {
        const char* text = nullptr;
        // Once one field is found, the remaining tags are not looked up.
        if (!wanted && TIFFGetField(tif, tag, &text) && text) wanted = true;
    }
    if (wanted) m_Metadata.exif = PLExifFromTiff(m_State->data, m_State->size);
}

// Converts one line of interleaved samples to the bitmap's layout, where colour is stored as B, G,
// R and A. src must hold a full packed line, which GetImage checks by comparing libtiff's line
// size with the computed one.
void PLTIFFDecoder::ConvertRow(const uint8_t* src, uint8_t* dst) const {
    const State& s = *m_State;
    const int bits = s.bitsPerSample;
    const size_t spp = s.samplesPerPixel;
    const size_t w = s.width;
    switch (s.layout) {
    case Layout::Bilevel:
        // The bits are already in bitmap order: 10 pixels take 2 bytes. Which of them is white is
        // settled by the palette set in GetImage.
        std::memcpy(dst, src, (w + 7) / 8);
        break;
    case Layout::Grey:
        for (size_t x = 0; x < w; ++x) {
            const uint8_t v = Sample(src, x, bits, true);
            // Inverted after scaling, so 255 is the right complement at every depth.
            dst[x] = s.minIsWhite ? static_cast<uint8_t>(255 - v) : v;
        }
        break;
    case Layout::Palette:
        // Indices must not be scaled, or a 4-bit 3 would become 51 and point at the wrong colour.
        for (size_t x = 0; x < w; ++x) dst[x] = Sample(src, x, bits, false);
        break;
    case Layout::GreyAlpha:
        for (size_t x = 0; x < w; ++x, dst += 4) {
            uint8_t v = Sample(src, x * spp, bits, true);
            // Only grey is inverted; alpha means the same in both photometric kinds.
            if (s.minIsWhite) v = static_cast<uint8_t>(255 - v);
            dst[0] = dst[1] = dst[2] = v;
            dst[3] = Sample(src, x * spp + 1, bits, true);
        }
        break;
    case Layout::Rgb:
    case Layout::Rgba: {
        const bool alpha = s.layout == Layout::Rgba;
        const size_t outBytes = alpha ? 4 : 3;
        if (bits == 8) {
            // Advancing by spp skips extra samples: with 5 per pixel the fifth is passed over, and
            // the fourth too when it is not alpha.
            for (size_t x = 0; x < w; ++x, src += spp, dst += outBytes) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                if (alpha) dst[3] = src[3];
            }
        } else {
            for (size_t x = 0; x < w; ++x, dst += outBytes) {
                dst[0] = Sample(src, x * spp + 2, bits, true);
                dst[1] = Sample(src, x * spp + 1, bits, true);
                dst[2] = Sample(src, x * spp, bits, true);
                if (alpha) dst[3] = Sample(src, x * spp + 3, bits, true);
            }
        }
        break;
    }
    }
}

// Writes one plane's samples into their byte of each pixel and leaves the others alone, so the row
// is complete only after every plane has passed. Each call starts at the row's first pixel.
void PLTIFFDecoder::StorePlaneRow(const uint8_t* src, int plane, uint8_t* dst) const {
    const State& s = *m_State;
    const int bits = s.bitsPerSample;
    const size_t w = s.width;
    if (s.layout == Layout::GreyAlpha) {
        for (size_t x = 0; x < w; ++x, dst += 4) {
            uint8_t v = Sample(src, x, bits, true);
            if (plane == 1) {
                dst[3] = v;
            } else {
                if (s.minIsWhite) v = static_cast<uint8_t>(255 - v);
                dst[0] = dst[1] = dst[2] = v;
            }
        }
        return;
    }
    // Red, green and blue land in reverse order, alpha last.
    const size_t outBytes = s.layout == Layout::Rgba ? 4 : 3;
    // Planes 0, 1 and 2 go to bytes 2, 1 and 0, and plane 3 to byte 3.
    const size_t channel = plane < 3 ? 2 - plane : 3;
    dst += channel;
    for (size_t x = 0; x < w; ++x, dst += outBytes) *dst = Sample(src, x, bits, true);
}

// For interleaved data plane is always 0 and is ignored.
void PLTIFFDecoder::StoreRow(const uint8_t* src, int plane, uint8_t* dst) const {
    if (m_State->separate) {
        StorePlaneRow(src, plane, dst);
    } else {
        ConvertRow(src, dst);
    }
}

// Needs the State of a successful ReadHeader. The palette is set first, then the line size is
// checked before either reader allocates a buffer from it.
void PLTIFFDecoder::GetImage(PLBmp& bmp) {
    State* s = m_State.get();
    TIFF* tif = s->tif;
    if (s->layout == Layout::Palette) bmp.AssignPalette(s->palette);
    if (s->layout == Layout::Bilevel) {
        const PLPixel32 black(0, 0, 0, 255), white(255, 255, 255, 255);
        // Entry 0 is the colour of a 0 bit, so swapping the two stands in for inverting every row.
        const PLPixel32 entries[2] = {s->minIsWhite ? white : black, s->minIsWhite ? black : white};
        bmp.AssignPalette(entries);
    }

    // With separate planes a scan line holds one sample per pixel.
    const uint64_t samplesPerRow = s->separate ? 1 : s->samplesPerPixel;
    // Rounded up to whole bytes: 10 RGB pixels of 8 bits need 30 bytes, 10 pixels of 1 bit need 2.
    const uint64_t packedRow = (uint64_t{s->width} * samplesPerRow * s->bitsPerSample + 7) / 8;
    const uint64_t scanline = TIFFScanlineSize64(tif);
    // The conversion loops read packedRow bytes without further checks, so a shorter line would
    // send them past the buffer.
    if (scanline == 0 || scanline < packedRow) RaiseLibraryError("unexpected scan line size.");
    if (scanline > kMaxBitmapBlockBytes) PLThrowOutOfMemory();
    // Thousands of extra samples per pixel, which the bitmap never holds, would make each
    // line cost far more than the picture.
    if (OutgrowsItsRows(scanline, static_cast<uint64_t>(bmp.RowBytes()))) {
        RaiseLibraryError("too many samples per pixel.");
    }
    // Planes that hold further extra samples are not read at all. Interleaved data needs a single
    // pass.
    const int planes = !s->separate                     ? 1
                       : s->layout == Layout::GreyAlpha ? 2
                       : s->layout == Layout::Rgba      ? 4
                                                        : 3;
    if (TIFFIsTiled(tif)) {
        ReadTiles(bmp, scanline, planes);
    } else {
        ReadStrips(bmp, scanline, planes);
    }
}

void PLTIFFDecoder::ReadStrips(PLBmp& bmp, uint64_t scanline, int planes) {
    // A line at a time: a strip's decoded size comes from its tags, not from what it holds,
    // and libtiff decodes strips line by line from the mapped file anyway.
    State* s = m_State.get();
    std::vector<uint8_t> row(scanline);
    // Planes form the outer loop and rows rise within each, because libtiff decodes a compressed
    // strip forward; stepping back would make it start the strip again.
    for (int plane = 0; plane < planes; ++plane) {
        for (uint32_t y = 0; y < s->height; ++y) {
            if (TIFFReadScanline(s->tif, row.data(), y, static_cast<uint16_t>(plane)) < 0) {
                RaiseLibraryError("cannot read a strip.");
            }
            // With separate planes the same bitmap row is visited once for each plane.
            StoreRow(row.data(), plane, bmp.Rows()[y]);
        }
    }
}

void PLTIFFDecoder::ReadTiles(PLBmp& bmp, uint64_t scanline, int planes) {
    // Decode a row of tiles at a time into a band of whole scan lines, then convert.
    State* s = m_State.get();
    TIFF* tif = s->tif;
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    if (tileWidth == 0 || tileLength == 0) RaiseLibraryError("invalid tile size.");
    const uint64_t bitsPerPixel =
        (s->separate ? 1 : uint64_t{s->samplesPerPixel}) * s->bitsPerSample;
    // Tiles are joined by copying bytes, so each must begin on a byte boundary: 16 one-bit pixels
    // make 2 bytes, while 10 would end inside one.
    if (uint64_t{tileWidth} * bitsPerPixel % 8 != 0) {
        Unsupported("tiles that do not start on whole bytes are not supported.");
    }
    // Tiles taller than the image need no more rows than the image has: 256-row tiles over 100
    // rows give a band of 100.
    const uint32_t bandRows = std::min(tileLength, s->height);
    const uint64_t bandBytes = scanline * bandRows;
    if (bandBytes > kMaxBitmapBlockBytes) PLThrowOutOfMemory();
    // Many rows of lines that extra samples widen: the band, like a line, answers for the
    // bitmap rows it fills.
    if (OutgrowsItsRows(bandBytes, static_cast<uint64_t>(bmp.RowBytes()) * bandRows)) {
        RaiseLibraryError("too many samples per pixel.");
    }
    std::vector<uint8_t> band(bandBytes);

    // Only the rows of a tile that lie in the image are decoded. A tile far wider than the
    // image would still cost more than the image itself: no writer makes one.
    const uint64_t tileBytes = TIFFTileSize64(tif);
    const uint64_t tileRowBytes = TIFFTileRowSize64(tif);
    // The copying below steps through a tile by tileRowBytes, so the two sizes libtiff reports
    // must agree.
    if (tileBytes == 0 || tileRowBytes == 0 || tileBytes < tileRowBytes * tileLength) {
        RaiseLibraryError("invalid tile size.");
    }
    const uint64_t tileBufferBytes = tileRowBytes * bandRows;
    if (OutgrowsItsRows(tileBufferBytes, bandBytes)) {
        RaiseLibraryError("invalid tile size.");
    }
    std::vector<uint8_t> tile(tileBufferBytes);

    for (int plane = 0; plane < planes; ++plane) {
        // Steps stay on tile borders, because bandRows is either the tile length or the whole
        // height. With 600 rows and tiles of 256, top is 0, 256 and 512.
        for (uint32_t top = 0; top < s->height; top += bandRows) {
            const uint32_t rows = std::min(bandRows, s->height - top);
            // The last band is usually shorter, 88 rows in that example. Asking for just these
            // bytes keeps the decoded data within the buffer, which holds bandRows rows and not
            // always a full tile.
            const auto wanted = static_cast<tmsize_t>(tileRowBytes * rows);
            for (uint32_t left = 0; left < s->width; left += tileWidth) {
                const uint32_t index =
                    TIFFComputeTile(tif, left, top, 0, static_cast<uint16_t>(plane));
                if (TIFFReadEncodedTile(tif, index, tile.data(), wanted) < 0) {
                    RaiseLibraryError("cannot read a tile.");
                }
                // The last tile of a row is cut at the image's right edge: at a width of 600, the
                // tile at 512 supplies 88 columns.
                const uint32_t columns = std::min(tileWidth, s->width - left);
                // An exact division, thanks to the whole-byte test above.
                const uint64_t offset = uint64_t{left} * bitsPerPixel / 8;
                const uint64_t bytes =
                    std::min<uint64_t>((uint64_t{columns} * bitsPerPixel + 7) / 8, tileRowBytes);
                for (uint32_t r = 0; r < rows; ++r) {
                    // The second limit keeps a tile from running into the next line of the band.
                    // The subtraction cannot wrap, since left lies inside the image and a scan
                    // line covers its full width.
                    std::memcpy(band.data() + r * scanline + offset, tile.data() + r * tileRowBytes,
                                std::min(bytes, scanline - offset));
                }
            }
            // Conversion waits until every tile across the band is in place, since StoreRow takes
            // complete lines.
            for (uint32_t r = 0; r < rows; ++r) {
                StoreRow(band.data() + r * scanline, plane, bmp.Rows()[top + r]);
            }
        }
    }
}
