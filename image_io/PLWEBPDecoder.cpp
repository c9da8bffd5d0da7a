#include "PLWEBPDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <vector>

#include "PLErrorCodes.h"

struct PLWEBPDecoder::State {
    WebPDemuxer* demux = nullptr;
    WebPIterator frame{};
    bool haveFrame = false;
    int canvasWidth = 0;
    int canvasHeight = 0;

    ~State() {
        if (haveFrame) WebPDemuxReleaseIterator(&frame);
        WebPDemuxDelete(demux);
    }
};

namespace {

[[noreturn]] void RaiseStatus(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
        case VP8_STATUS_SUSPENDED:
            PLPicDecoder::raiseEndOfFile();
        case VP8_STATUS_OUT_OF_MEMORY:
            PLPicDecoder::raiseError(PL_ERR_NO_MEMORY, "WebP decoder: out of memory.");
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            PLPicDecoder::raiseError(PL_ERR_FORMAT_NOT_SUPPORTED,
                                     "WebP decoder: unsupported feature.");
        case VP8_STATUS_INVALID_PARAM:
            PLPicDecoder::raiseError(PL_ERR_INTERNAL, "WebP decoder: invalid parameter.");
        default:
            PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, "WebP decoder: bitstream error.");
    }
}

// libwebp writes into one block with a fixed stride; a bitmap whose rows lie that way is
// decoded in place. Returns 0 when they do not.
ptrdiff_t UniformStride(const PLBmp& bmp) {
    uint8_t* const* rows = bmp.Rows();
    if (bmp.Height() == 1) return static_cast<ptrdiff_t>(bmp.Width()) * bmp.BitsPerPixel() / 8;
    const ptrdiff_t stride = rows[1] - rows[0];
    if (stride <= 0) return 0;
    for (int y = 2; y < bmp.Height(); ++y) {
        if (rows[y] - rows[y - 1] != stride) return 0;
    }
    return stride;
}

// The frame's bitstream into width x height pixels at out (bytesPerPixel 3: B, G, R; 4: B, G,
// R, A), rows stride bytes apart.
void DecodeInto(const WebPData& bitstream, uint8_t* out, int width, int height, ptrdiff_t stride,
                int bytesPerPixel) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) RaiseStatus(VP8_STATUS_INVALID_PARAM);
    config.output.colorspace = bytesPerPixel == 4 ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.width = width;
    config.output.height = height;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = static_cast<size_t>(stride) * static_cast<size_t>(height - 1) +
                                static_cast<size_t>(width) * bytesPerPixel;
    const VP8StatusCode status = WebPDecode(bitstream.bytes, bitstream.size, &config);
    WebPFreeDecBuffer(&config.output);  // frees nothing of ours: the memory is external
    if (status != VP8_STATUS_OK) RaiseStatus(status);
}

// libwebp parses a bitstream's headers (a lossless one's transforms and codes included) before
// it looks at the output buffer; one too small for anything stops it right there. So a broken
// header fails before the bitmap is allocated for a size it merely claims.
void CheckHeaders(const WebPData& bitstream, int width, int bytesPerPixel) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) RaiseStatus(VP8_STATUS_INVALID_PARAM);
    uint8_t none = 0;
    config.output.colorspace = bytesPerPixel == 4 ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = &none;
    config.output.u.RGBA.stride = width * bytesPerPixel;
    config.output.u.RGBA.size = 0;
    const VP8StatusCode status = WebPDecode(bitstream.bytes, bitstream.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_INVALID_PARAM) RaiseStatus(status);
}

// A lossy frame codes every macroblock's prediction modes in its first partition, with fixed
// probabilities that cost over three bits a macroblock; one bit each is the floor taken here.
// A frame whose first partition is smaller cannot hold the picture it claims, and is refused
// before its bitmap is allocated.
void CheckLossyFirstPartition(const WebPData& fragment, int width, int height) {
    const uint8_t* p = fragment.bytes;
    size_t left = fragment.size;
    while (left >= 8) {
        const uint32_t size = p[4] | (p[5] << 8) | (p[6] << 16) | (uint32_t{p[7]} << 24);
        if (std::memcmp(p, "VP8 ", 4) == 0) {
            if (size < 3 || left - 8 < 3) return;  // libwebp's own checks refuse it
            const uint32_t tag = p[8] | (p[9] << 8) | (uint32_t{p[10]} << 16);
            const uint64_t firstPartitionBits = uint64_t{tag >> 5} * 8;
            const uint64_t macroblocks = ((uint64_t{static_cast<uint32_t>(width)} + 15) / 16) *
                                         ((uint64_t{static_cast<uint32_t>(height)} + 15) / 16);
            if (firstPartitionBits < macroblocks) PLPicDecoder::raiseEndOfFile();
            return;
        }
        const uint64_t step = 8 + uint64_t{size} + (size & 1);
        if (step > left) return;
        p += step;
        left -= static_cast<size_t>(step);
    }
}

}  // namespace

PLWEBPDecoder::PLWEBPDecoder() = default;
PLWEBPDecoder::~PLWEBPDecoder() = default;

void PLWEBPDecoder::Close() noexcept {
    m_State.reset();
}

PLBmpInfo PLWEBPDecoder::ReadHeader(PLDataSource& source) {
    m_Orientation = {};
    m_Metadata.Clear();
    m_State = std::make_unique<State>();
    State* s = m_State.get();

    const WebPData data{source.GetBufferPtr(), source.GetRemaining()};
    WebPDemuxState demuxState = WEBP_DEMUX_PARSING_HEADER;
    s->demux = WebPDemuxPartial(&data, &demuxState);
    // The partial parse tells a file that ends early (a chunk running past the end included)
    // from one that is malformed; a partial file is refused whole.
    if (demuxState == WEBP_DEMUX_PARSE_ERROR ||
        (!s->demux && demuxState != WEBP_DEMUX_PARSING_HEADER)) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "WebP decoder: malformed RIFF container.");
    }
    if (!s->demux || demuxState != WEBP_DEMUX_DONE) raiseEndOfFile();

    const uint32_t canvasWidth = WebPDemuxGetI(s->demux, WEBP_FF_CANVAS_WIDTH);
    const uint32_t canvasHeight = WebPDemuxGetI(s->demux, WEBP_FF_CANVAS_HEIGHT);
    if (canvasWidth == 0 || canvasHeight == 0 || canvasWidth > INT32_MAX ||
        canvasHeight > INT32_MAX) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "WebP decoder: the canvas has no pixels.");
    }
    s->canvasWidth = static_cast<int>(canvasWidth);
    s->canvasHeight = static_cast<int>(canvasHeight);
    CheckBitmapSize(s->canvasWidth, s->canvasHeight, PLPixelFormat::A8R8G8B8);

    s->haveFrame = WebPDemuxGetFrame(s->demux, 1, &s->frame) != 0;
    const WebPIterator& f = s->frame;
    if (!s->haveFrame || !f.complete)
        raiseError(PL_ERR_FORMAT_UNKNOWN, "WebP decoder: the file holds no image.");
    if (f.width <= 0 || f.height <= 0 || f.x_offset < 0 || f.y_offset < 0 ||
        f.width > s->canvasWidth - f.x_offset || f.height > s->canvasHeight - f.y_offset) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "WebP decoder: the frame lies outside the canvas.");
    }
    const bool covers = f.width == s->canvasWidth && f.height == s->canvasHeight;
    const PLPixelFormat& format =
        f.has_alpha || !covers ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::R8G8B8;
    // The bitstream, checked as far as possible before the bitmap is allocated for it.
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(f.fragment.bytes, f.fragment.size, &features);
        status != VP8_STATUS_OK) {
        RaiseStatus(status);
    }
    if (features.format == 1) CheckLossyFirstPartition(f.fragment, f.width, f.height);
    CheckHeaders(f.fragment, f.width, format.BitsPerPixel() / 8);

    ReadMetadata();

    return PLBmpInfo({s->canvasWidth, s->canvasHeight}, PLPoint(), format);
}

void PLWEBPDecoder::ReadMetadata() {
    WebPDemuxer* demux = m_State->demux;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        PLKeepBlock(m_Metadata.icc, chunk.chunk.bytes, chunk.chunk.size, kMaxIccProfileBytes,
                    "colour profile", m_Metadata.warning);
    }
    WebPDemuxReleaseChunkIterator(&chunk);
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        const uint8_t* bytes = chunk.chunk.bytes;
        size_t size = chunk.chunk.size;
        m_Orientation = PLReadExifOrientation(bytes, size);
        // An unreadable block is reported once, by the orientation, and not carried. Some
        // writers put JPEG's "Exif\0\0" in front; the block is kept without it.
        if (!m_Orientation.unreadable) {
            if (size >= 6 && std::memcmp(bytes, "Exif\0\0", 6) == 0) {
                bytes += 6;
                size -= 6;
            }
            m_Metadata.exif.assign(bytes, bytes + size);
        }
    }
    WebPDemuxReleaseChunkIterator(&chunk);
    if (WebPDemuxGetChunk(demux, "XMP ", 1, &chunk)) {
        PLKeepBlock(m_Metadata.xmp, chunk.chunk.bytes, chunk.chunk.size, kMaxXmpPacketBytes,
                    "XMP packet", m_Metadata.warning);
    }
    WebPDemuxReleaseChunkIterator(&chunk);
}

void PLWEBPDecoder::GetImage(PLBmp& bmp) {
    State* s = m_State.get();
    const WebPIterator& f = s->frame;
    const int bytesPerPixel = bmp.BitsPerPixel() / 8;
    if (bmp.Width() != s->canvasWidth || bmp.Height() != s->canvasHeight ||
        (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        raiseError(PL_ERR_INTERNAL, "WebP decoder: unexpected bitmap layout.");
    }
    const bool covers = f.width == s->canvasWidth && f.height == s->canvasHeight;
    if (!covers) {
        // The first frame of an animation over a transparent canvas.
        for (int y = 0; y < bmp.Height(); ++y) {
            std::memset(bmp.Rows()[y], 0, static_cast<size_t>(bmp.Width()) * bytesPerPixel);
        }
    }
    const size_t left = static_cast<size_t>(f.x_offset) * bytesPerPixel;
    if (const ptrdiff_t stride = UniformStride(bmp); stride > 0) {
        DecodeInto(f.fragment, bmp.Rows()[f.y_offset] + left, f.width, f.height, stride,
                   bytesPerPixel);
        return;
    }
    const size_t rowBytes = static_cast<size_t>(f.width) * bytesPerPixel;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(f.height));
    DecodeInto(f.fragment, pixels.data(), f.width, f.height, static_cast<ptrdiff_t>(rowBytes),
               bytesPerPixel);
    for (int y = 0; y < f.height; ++y) {
        std::memcpy(bmp.Rows()[f.y_offset + y] + left, pixels.data() + rowBytes * y, rowBytes);
    }
}
