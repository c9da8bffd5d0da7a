#include "PLHEIFDecoder.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PLErrorCodes.h"

struct PLHEIFDecoder::State {
    heif_context* context = nullptr;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;  // decoded: R, G, B(, A) interleaved, 8 bits
    int width = 0;
    int height = 0;

    ~State() {
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
    }
};

namespace {

struct OptionsRelease {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

void Check(const heif_error& error) {
    if (error.code == heif_error_Ok) return;
    const std::string reason = std::string("HEIF decoder: ") +
                               (error.message && *error.message ? error.message : "error") + ".";
    switch (error.code) {
        case heif_error_Invalid_input:
            if (error.subcode == heif_suberror_End_of_data) PLPicDecoder::raiseEndOfFile();
            PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, reason);
        case heif_error_Memory_allocation_error:
            PLPicDecoder::raiseError(PL_ERR_NO_MEMORY, reason);
        case heif_error_Unsupported_filetype:
        case heif_error_Unsupported_feature:
            PLPicDecoder::raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, reason);
        case heif_error_Usage_error:
            PLPicDecoder::raiseError(PL_ERR_INTERNAL, reason);
        default:
            PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, reason);
    }
}

// One metadata item's bytes, unless it is larger than max (then a warning names it).
std::vector<uint8_t> ReadItem(const heif_image_handle* handle, heif_item_id id, size_t max,
                              const char* name, std::string& warnings) {
    const size_t size = heif_image_handle_get_metadata_size(handle, id);
    if (size == 0) return {};
    if (size > max) {
        PLJoinWarning(warnings, std::string(name) + " left out (too large)");
        return {};
    }
    std::vector<uint8_t> bytes(size);
    if (heif_image_handle_get_metadata(handle, id, bytes.data()).code != heif_error_Ok) {
        PLJoinWarning(warnings, std::string(name) + " left out (unreadable)");
        return {};
    }
    return bytes;
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PL_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PL_LEAK_CHECKED)
// Two codec libraries behind libheif lose small blocks that libheif cannot reach, so leak
// checking leaves their own blocks out, in every program that links the HEIF reader (the
// converter, the tests and the fuzz targets; programs that write HEIC read HEIF too):
// - x265 keeps a copy of its parameters for every encoder opened and never frees it (1168 bytes
//   per HEIC file written). libheif opens a new x265 encoder for every picture even when one
//   libheif encoder is reused, so keeping encoders per thread would not help.
// - dav1d keeps 40 bytes of a damaged AV1 stream's input when libheif's send of it fails.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\nleak:libdav1d.so\n";
}
#endif

PLHEIFDecoder::PLHEIFDecoder() = default;
PLHEIFDecoder::~PLHEIFDecoder() = default;

void PLHEIFDecoder::Close() noexcept {
    m_State.reset();
}

PLBmpInfo PLHEIFDecoder::ReadHeader(PLDataSource& source) {
    m_Orientation = {};
    m_Metadata.Clear();
    m_State = std::make_unique<State>();
    State* s = m_State.get();

    s->context = heif_context_alloc();
    if (!s->context) raiseError(PL_ERR_NO_MEMORY, "HEIF decoder: out of memory.");
    // The converter runs one file per worker already; libheif's own tile threads would only
    // compete with them.
    heif_context_set_max_decoding_threads(s->context, 0);
    // libheif's own ceiling, in pixels of a square, at the bitmap ceiling's 2^28 pixels, so
    // that the two refuse alike.
    heif_context_set_maximum_image_size_limit(s->context, 16384);
    Check(heif_context_read_from_memory_without_copy(s->context, source.GetBufferPtr(),
                                                     source.GetRemaining(), nullptr));
    Check(heif_context_get_primary_image_handle(s->context, &s->handle));

    // The size after the file's transformations, as the decoded image will have it.
    s->width = heif_image_handle_get_width(s->handle);
    s->height = heif_image_handle_get_height(s->handle);
    if (s->width <= 0 || s->height <= 0) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "HEIF decoder: the image has no pixels.");
    }
    const bool alpha = heif_image_handle_has_alpha_channel(s->handle) != 0;
    const PLPixelFormat& format = alpha ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::R8G8B8;
    CheckBitmapSize(s->width, s->height, format);

    ReadMetadata(s->width, s->height);
    Decode(alpha);
    return PLBmpInfo({s->width, s->height}, PLPoint(), format);
}

// The picture is decoded before the bitmap is allocated: a file whose coded picture is not the
// size it declares is refused without a bitmap of the declared size. The decoded image and the
// bitmap are both held while the rows are copied either way.
void PLHEIFDecoder::Decode(bool alpha) {
    State* s = m_State.get();
    const std::unique_ptr<heif_decoding_options, OptionsRelease> options(
        heif_decoding_options_alloc());
    if (!options) raiseError(PL_ERR_NO_MEMORY, "HEIF decoder: out of memory.");
    options->convert_hdr_to_8bit = 1;
    Check(heif_decode_image(s->handle, &s->image, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            options.get()));
    if (heif_image_get_width(s->image, heif_channel_interleaved) != s->width ||
        heif_image_get_height(s->image, heif_channel_interleaved) != s->height) {
        raiseError(PL_ERR_FORMAT_UNKNOWN,
                   "HEIF decoder: the coded picture's size differs from the declared one.");
    }
    if (heif_image_get_bits_per_pixel_range(s->image, heif_channel_interleaved) != 8) {
        raiseError(PL_ERR_INTERNAL, "HEIF decoder: unexpected decoded layout.");
    }
}

void PLHEIFDecoder::ReadMetadata(int width, int height) {
    const heif_image_handle* handle = m_State->handle;
    const heif_color_profile_type profile = heif_image_handle_get_color_profile_type(handle);
    if (profile == heif_color_profile_type_prof || profile == heif_color_profile_type_rICC) {
        const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size > kMaxIccProfileBytes) {
            PLJoinWarning(m_Metadata.warning, "colour profile left out (too large)");
        } else if (size > 0) {
            std::vector<uint8_t> icc(size);
            if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
                m_Metadata.icc = std::move(icc);
            }
        }
    }

    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) == 1) {
        // The item starts with the offset of the TIFF header past these four bytes.
        const std::vector<uint8_t> item =
            ReadItem(handle, id, kMaxExifBlockBytes + 4, "Exif data", m_Metadata.warning);
        if (item.size() >= 4) {
            const uint32_t offset = (uint32_t{item[0]} << 24) | (uint32_t{item[1]} << 16) |
                                    (uint32_t{item[2]} << 8) | item[3];
            if (offset <= item.size() - 4) {
                const uint8_t* bytes = item.data() + 4 + offset;
                size_t size = item.size() - 4 - offset;
                if (size >= 6 && std::memcmp(bytes, "Exif\0\0", 6) == 0) {
                    bytes += 6;
                    size -= 6;
                }
                // An unreadable block is not carried; its orientation would be ignored anyway.
                const PLExifOrientation orientation = PLReadExifOrientation(bytes, size);
                if (orientation.unreadable) {
                    PLJoinWarning(m_Metadata.warning, "Exif data left out (unusable block)");
                } else {
                    m_Metadata.exif.assign(bytes, bytes + size);
                    if (orientation.value != 1) {
                        // The file's transformations turned the pixels; an Exif orientation
                        // left in place would have a writer's reader turn them again.
                        PLPictureChange upright;
                        upright.turned = upright.changed = true;
                        upright.width = width;
                        upright.height = height;
                        PLJoinWarning(m_Metadata.warning,
                                      PLFitMetadataToPicture(m_Metadata, upright));
                    }
                }
            } else {
                PLJoinWarning(m_Metadata.warning, "Exif data left out (unusable block)");
            }
        }
    }

    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, "mime");
    std::vector<heif_item_id> ids(static_cast<size_t>(count > 0 ? count : 0));
    if (!ids.empty()) {
        heif_image_handle_get_list_of_metadata_block_IDs(handle, "mime", ids.data(), count);
    }
    for (const heif_item_id mime : ids) {
        const char* type = heif_image_handle_get_metadata_content_type(handle, mime);
        if (type && std::strcmp(type, "application/rdf+xml") == 0) {
            m_Metadata.xmp =
                ReadItem(handle, mime, kMaxXmpPacketBytes, "XMP packet", m_Metadata.warning);
            break;
        }
    }
}

void PLHEIFDecoder::GetImage(PLBmp& bmp) {
    State* s = m_State.get();
    const int bytesPerPixel = bmp.BitsPerPixel() / 8;
    const bool alpha = bytesPerPixel == 4;
    int stride = 0;
    const uint8_t* plane =
        s->image ? heif_image_get_plane_readonly(s->image, heif_channel_interleaved, &stride)
                 : nullptr;
    const bool decodedAlpha =
        plane && heif_image_get_chroma_format(s->image) == heif_chroma_interleaved_RGBA;
    if (!plane || decodedAlpha != alpha || bmp.Width() != s->width || bmp.Height() != s->height ||
        (bytesPerPixel != 3 && bytesPerPixel != 4) || stride < s->width * bytesPerPixel) {
        raiseError(PL_ERR_INTERNAL, "HEIF decoder: unexpected bitmap layout.");
    }
    // libheif gives R, G, B(, A); the bitmap holds B, G, R(, A).
    for (int y = 0; y < s->height; ++y) {
        const uint8_t* from = plane + static_cast<size_t>(stride) * y;
        uint8_t* to = bmp.Rows()[y];
        for (int x = 0; x < s->width; ++x, from += bytesPerPixel, to += bytesPerPixel) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            if (alpha) to[3] = from[3];
        }
    }
}
