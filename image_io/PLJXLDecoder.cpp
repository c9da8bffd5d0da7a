/*
 * Drives libjxl as a pull-style event loop over the mapped file and turns its events into header
 * facts, metadata and B, G, R(, A) rows. Advance is the engine: it feeds the loop, takes Exif and
 * XMP boxes as they pass through BeginBox and EndBox, and stops at the event its caller names.
 * ReadHeader stops first at the basic info and then at the colour encoding, and GetImage resumes
 * the same decoder from there, so the order is fixed and the source bytes must stay mapped until
 * GetImage is done. The position in the file, the box being received and the pixel target are
 * shared through State, which StorePixels also reaches as its callback argument.
 */
#include "PLJXLDecoder.h"

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PLErrorCodes.h"

namespace {

// None also means that libjxl holds no box buffer of ours; the other kinds mean that it writes
// into State::box.
enum class BoxKind { None, Exif, Xmp };

// The box a block is first given when the container does not say how large it is.
constexpr size_t kFirstBoxBytes = 64 * 1024;

bool IsSrgb(const JxlColorEncoding& c) {
    // Grey has no primaries to compare, so only its white point and transfer function decide.
    const bool space = c.color_space == JXL_COLOR_SPACE_GRAY ||
                       (c.color_space == JXL_COLOR_SPACE_RGB && c.primaries == JXL_PRIMARIES_SRGB);
    return space && c.white_point == JXL_WHITE_POINT_D65 &&
           c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

}  // namespace

// Lives from ReadHeader to Close; a second ReadHeader replaces it, decoder and all.
struct PLJXLDecoder::State {
    // The null argument selects libjxl's own allocator. Creation can fail, which ReadHeader tests
    // before the first use.
    JxlDecoderPtr dec = JxlDecoderMake(nullptr);
    JxlBasicInfo info{};
    // The whole file is handed over at once, so libjxl asking for more means it ended early,
    // except after the image where only closing the input tells it where the last box ends.
    // Closing is kept to those cases because libjxl reports the shortfall on stderr.
    size_t inputSize = 0;
    // Set when the full image is reported; until then a request for more input counts as a
    // truncated file.
    bool imageDone = false;
    bool inputClosed = false;
    // Where the current box ends, from the sizes of the boxes so far; unbounded runs to the end.
    uint64_t boxEnd = 0;
    bool boxUnbounded = false;

    // The metadata box being received.
    BoxKind boxKind = BoxKind::None;
    // Largest content accepted for the current box; the buffer may grow one byte past it, which is
    // how an oversized box is noticed.
    size_t boxLimit = 0;
    // Lent to libjxl by raw pointer, so it may be resized or cleared only after
    // JxlDecoderReleaseBoxBuffer.
    std::vector<uint8_t> box;

    // Where the pixels go.
    uint8_t* const* rows = nullptr;
    // Copies of the header's size that bound the writes of StorePixels; GetImage fills them before
    // it registers the callback.
    size_t width = 0;
    size_t height = 0;
    size_t channels = 0;
};

namespace {

// libjxl hands over RGB(A) runs of a row; the bitmap keeps B, G, R(, A).
void StorePixels(void* opaque, size_t x, size_t y, size_t count, const void* pixels) {
    const auto* s = static_cast<const PLJXLDecoder::State*>(opaque);
    // x is below width after this test, so the subtraction below cannot wrap. With a width of 100,
    // a run of 8 pixels at x = 96 is cut to 4.
    if (y >= s->height || x >= s->width) return;
    count = std::min(count, s->width - x);
    const auto* in = static_cast<const uint8_t*>(pixels);
    uint8_t* out = s->rows[y] + x * s->channels;
    for (size_t i = 0; i < count; ++i, in += s->channels, out += s->channels) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (s->channels == 4) out[3] = in[3];
    }
}

}  // namespace

// Defined here, where State is complete, because unique_ptr needs the full type to destroy it.
PLJXLDecoder::PLJXLDecoder() = default;
PLJXLDecoder::~PLJXLDecoder() = default;

void PLJXLDecoder::Close() noexcept {
    m_State.reset();
}

// Compares each status with the mask in until and returns on a match. JXL_DEC_SUCCESS is returned
// whatever the mask, so callers compare the result with the event they need, and a mask of 0 runs
// to the end of the file. The stage text appears only in the error message.
int PLJXLDecoder::Advance(int until, const char* stage) {
    JxlDecoder* dec = m_State->dec.get();
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
        switch (status) {
            case JXL_DEC_ERROR:
                // With the input closed, libjxl reports missing bytes as an error instead of
                // asking for more, so this counts as a truncated file and not a malformed one.
                if (m_State->inputClosed) raiseEndOfFile();
                raiseError(PL_ERR_FORMAT_UNKNOWN,
                           std::string("JPEG XL decoder: libjxl refused the ") + stage + ".");
            case JXL_DEC_NEED_MORE_INPUT: {
                const State* s = m_State.get();
                // Closing helps only once, after the image, and when the last box runs to the end
                // of the file or ends exactly there. A box that claims 500 bytes where 300 are
                // left puts boxEnd beyond inputSize and is reported as truncated.
                if (s->inputClosed || !s->imageDone ||
                    !(s->boxUnbounded || s->boxEnd == s->inputSize)) {
                    raiseEndOfFile();
                }
                JxlDecoderCloseInput(dec);
                m_State->inputClosed = true;
                continue;
            }
            case JXL_DEC_BOX: {
                State* s = m_State.get();
                uint64_t raw = 0;
                if (JxlDecoderGetBoxSizeRaw(dec, &raw) != JXL_DEC_SUCCESS) {
                    raiseError(PL_ERR_INTERNAL, "JPEG XL decoder: no size for a box.");
                }
                // A raw size of 0 marks a box that extends to the end of the file. Otherwise the
                // sizes add up: boxes of 12 and 20 bytes put boxEnd at 32.
                s->boxUnbounded = raw == 0;
                // Saturates: a box claiming more than the file is simply never complete.
                s->boxEnd = raw > UINT64_MAX - s->boxEnd ? UINT64_MAX : s->boxEnd + raw;
                // The previous box must be stored and its buffer released before BeginBox reuses
                // the same vector. BeginBox also looks at what has been kept so far.
                EndBox();
                BeginBox();
                continue;
            }
            case JXL_DEC_BOX_NEED_MORE_OUTPUT: {
                State* s = m_State.get();
                if (s->boxKind == BoxKind::None) {
                    raiseError(PL_ERR_INTERNAL, "JPEG XL decoder: a box asks for output.");
                }
                // The release returns the unused bytes at the tail, so the difference is what has
                // been written. It must come before the resize, which may move the storage.
                const size_t filled = s->box.size() - JxlDecoderReleaseBoxBuffer(dec);
                if (s->box.size() > s->boxLimit) {
                    // Past the limit: the rest of the box is skipped.
                    PLJoinWarning(
                        m_Metadata.warning,
                        std::string(s->boxKind == BoxKind::Exif ? "Exif block" : "XMP packet") +
                            " of over " + std::to_string(s->boxLimit) +
                            " bytes is too large and was left out");
                    s->boxKind = BoxKind::None;
                    s->box.clear();
                    continue;
                }
                // Doubles up to one byte over the limit, then hands over only the new part: a full
                // 65536-byte buffer grows to 131072 and libjxl continues at offset 65536, if the
                // limit allows.
                s->box.resize(std::min(s->box.size() * 2, s->boxLimit + 1));
                JxlDecoderSetBoxBuffer(dec, s->box.data() + filled, s->box.size() - filled);
                continue;
            }
            case JXL_DEC_SUCCESS:
                // No further box event follows the last box, so it is stored here.
                EndBox();
                return status;
            default:
                // Recorded before the return, so that a later call may close the input.
                if (status == JXL_DEC_FULL_IMAGE) m_State->imageDone = true;
                if (status & until) return status;
                // Continuing without a buffer would only bring the same request again.
                if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
                    raiseError(PL_ERR_INTERNAL, "JPEG XL decoder: no place for the pixels.");
                }
                continue;
        }
    }
}

// Expects boxKind to be None, as EndBox leaves it. Returning without setting a buffer makes libjxl
// skip the box's content.
void PLJXLDecoder::BeginBox() {
    State* s = m_State.get();
    JxlBoxType type;
    // JXL_TRUE asks for the type inside a compressed box, so a compressed Exif box is recognised
    // like a plain one. Once a block has been kept, later boxes of its kind are passed over.
    if (JxlDecoderGetBoxType(s->dec.get(), type, JXL_TRUE) != JXL_DEC_SUCCESS) return;
    if (std::memcmp(type, "Exif", 4) == 0 && m_Metadata.exif.empty()) {
        s->boxKind = BoxKind::Exif;
        s->boxLimit = kMaxExifBlockBytes + 4;  // the block follows a 4-byte offset
    } else if (std::memcmp(type, "xml ", 4) == 0 && m_Metadata.xmp.empty()) {
        s->boxKind = BoxKind::Xmp;
        s->boxLimit = kMaxXmpPacketBytes;
    } else {
        return;
    }
    // The stored size bounds the first buffer (a compressed box grows it as needed).
    uint64_t raw = 0;
    if (JxlDecoderGetBoxSizeRaw(s->dec.get(), &raw) != JXL_DEC_SUCCESS || raw == 0) {
        raw = kFirstBoxBytes;
    }
    // The floor of 16 avoids an empty buffer that doubling could not enlarge; the ceiling keeps a
    // huge claimed size from being allocated.
    s->box.resize(static_cast<size_t>(std::clamp<uint64_t>(raw, 16, s->boxLimit + 1)));
    JxlDecoderSetBoxBuffer(s->dec.get(), s->box.data(), s->box.size());
}

void PLJXLDecoder::EndBox() {
    State* s = m_State.get();
    if (s->boxKind == BoxKind::None) return;
    const BoxKind kind = s->boxKind;
    s->boxKind = BoxKind::None;
    const size_t size = s->box.size() - JxlDecoderReleaseBoxBuffer(s->dec.get());
    const uint8_t* data = s->box.data();
    if (kind == BoxKind::Xmp) {
        PLKeepBlock(m_Metadata.xmp, data, size, kMaxXmpPacketBytes, "XMP packet",
                    m_Metadata.warning);
    } else {
        // The box starts with the offset of the TIFF header within the rest.
        const uint32_t offset =
            size >= 4 ? (uint32_t{data[0]} << 24 | data[1] << 16 | data[2] << 8 | data[3]) : 0;
        // The size test comes first because size - 4 would wrap for a shorter box. With 100 bytes
        // and an offset of 6, the TIFF data starts at byte 10 and is 90 bytes long.
        if (size < 4 || offset > size - 4) {
            PLJoinWarning(m_Metadata.warning, "the Exif box is malformed and was left out");
        } else {
            const uint8_t* exif = data + 4 + offset;
            const size_t exifSize = size - 4 - offset;
            // An unreadable block is reported and not carried.
            const PLExifOrientation check = PLReadExifOrientation(exif, exifSize);
            // Only readability matters here: the orientation reported comes from the codestream,
            // set in ReadHeader.
            if (check.unreadable) {
                PLJoinWarning(m_Metadata.warning, check.warning);
            } else {
                m_Metadata.exif.assign(exif, exif + exifSize);
            }
        }
    }
    s->box.clear();
    s->box.shrink_to_fit();
}

// Needs the decoder stopped at the colour encoding event. The target-data profile describes the
// decoded pixels, not the encoder's internal colour space.
void PLJXLDecoder::ReadColour() {
    JxlDecoder* dec = m_State->dec.get();
    JxlColorEncoding encoding;
    if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           &encoding) == JXL_DEC_SUCCESS &&
        IsSrgb(encoding)) {
        return;  // what every reader assumes of a picture without a profile
    }
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0) {
        return;
    }
    // Tested before the resize, so an oversized profile costs no allocation; only its size is
    // passed on.
    if (size > kMaxIccProfileBytes) {
        PLKeepBlock(m_Metadata.icc, nullptr, size, kMaxIccProfileBytes, "colour profile",
                    m_Metadata.warning);
        return;
    }
    m_Metadata.icc.resize(size);
    if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       m_Metadata.icc.data(), size) != JXL_DEC_SUCCESS) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "JPEG XL decoder: libjxl refused the colour profile.");
    }
}

// The settings must be in place before Advance first processes input. libjxl keeps the pointer to
// the source bytes and does not copy them.
PLBmpInfo PLJXLDecoder::ReadHeader(PLDataSource& source) {
    m_Orientation = {};
    m_Metadata.Clear();
    m_State = std::make_unique<State>();
    State* s = m_State.get();
    JxlDecoder* dec = s->dec.get();
    if (!dec) raiseError(PL_ERR_NO_MEMORY, "JPEG XL decoder: out of memory.");
    s->inputSize = source.GetRemaining();

    // Orientation is left to the caller, as for every format; alpha comes out straight.
    if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                           JXL_DEC_FULL_IMAGE | JXL_DEC_BOX) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetDecompressBoxes(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec, source.GetBufferPtr(), source.GetRemaining()) != JXL_DEC_SUCCESS) {
        raiseError(PL_ERR_INTERNAL, "JPEG XL decoder: libjxl refused its settings.");
    }

    if (Advance(JXL_DEC_BASIC_INFO, "header") != JXL_DEC_BASIC_INFO ||
        JxlDecoderGetBasicInfo(dec, &s->info) != JXL_DEC_SUCCESS) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "JPEG XL decoder: the file holds no image.");
    }
    const JxlBasicInfo& info = s->info;
    // The upper bound keeps the casts to int below from overflowing.
    if (info.xsize == 0 || info.ysize == 0 || info.xsize > INT32_MAX || info.ysize > INT32_MAX) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "JPEG XL decoder: the image has no pixels.");
    }
    const PLPixelFormat& format =
        info.alpha_bits > 0 ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::R8G8B8;
    const int width = static_cast<int>(info.xsize);
    const int height = static_cast<int>(info.ysize);
    CheckBitmapSize(width, height, format);
    // libjxl numbers orientations 1 to 8 as Exif does, so the value carries over unchanged; any
    // other leaves the default.
    if (info.orientation >= JXL_ORIENT_IDENTITY && info.orientation <= JXL_ORIENT_ROTATE_90_CCW) {
        m_Orientation.value = static_cast<int>(info.orientation);
    }

    if (Advance(JXL_DEC_COLOR_ENCODING, "colour description") != JXL_DEC_COLOR_ENCODING) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "JPEG XL decoder: the file holds no image.");
    }
    ReadColour();

    return PLBmpInfo({width, height}, PLPoint(), format);
}

void PLJXLDecoder::GetImage(PLBmp& bmp) {
    State* s = m_State.get();
    const size_t channels = static_cast<size_t>(bmp.BitsPerPixel() / 8);
    // StorePixels writes by the header's size and channel count, so a bitmap of another layout
    // would be overrun.
    if (static_cast<uint32_t>(bmp.Width()) != s->info.xsize ||
        static_cast<uint32_t>(bmp.Height()) != s->info.ysize ||
        channels != (s->info.alpha_bits > 0 ? 4u : 3u)) {
        raiseError(PL_ERR_INTERNAL, "JPEG XL decoder: unexpected bitmap layout.");
    }
    s->rows = bmp.Rows();
    s->width = s->info.xsize;
    s->height = s->info.ysize;
    s->channels = channels;

    JxlDecoder* dec = s->dec.get();
    if (Advance(JXL_DEC_NEED_IMAGE_OUT_BUFFER, "frame header") != JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "JPEG XL decoder: the file holds no image.");
    }
    // Asking for three or four channels makes libjxl widen grey to RGB. Byte order has no effect
    // on 8-bit samples.
    const JxlPixelFormat format{static_cast<uint32_t>(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN,
                                0};
    if (JxlDecoderSetImageOutCallback(dec, &format, StorePixels, s) != JXL_DEC_SUCCESS) {
        raiseError(PL_ERR_INTERNAL, "JPEG XL decoder: libjxl refused the pixel layout.");
    }
    if (Advance(JXL_DEC_FULL_IMAGE, "image data") != JXL_DEC_FULL_IMAGE) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "JPEG XL decoder: the file holds no image.");
    }
    // Boxes after a still image's codestream still count; an animation's later frames do not.
    if (!s->info.have_animation) Advance(0, "boxes after the image");
}
