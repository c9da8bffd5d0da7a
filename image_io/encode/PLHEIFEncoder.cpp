/*
 * Encodes a picture as AVIF or HEIC through libheif. Encode sets up the codec, copies the bitmap
 * into an RGB image, attaches the colour description, encodes, adds Exif and XMP to the resulting
 * handle and only then writes the file, so a failure before that leaves the sink untouched. Each
 * libheif object goes into a unique_ptr as soon as it exists, because Fail throws from almost any
 * step. Errors from libheif pass through the local check, while write errors wait in the sink for
 * Finish.
 */
#include "PLHEIFEncoder.h"

#include <libheif/heif.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "PLBmpBase.h"
#include "PLFileSink.h"
#include "PLTextException.h"

namespace {

// Effort, chosen for batch work: the converter keeps every core busy with files of its own,
// so the codecs run single-threaded at a fast setting (see the README for the measurements).
constexpr int kAomSpeed = 8;
constexpr const char* kX265Preset = "fast";

// --quality against libheif's quality of the same mean SSIM as JPEG at that quality, at the
// settings above, measured by bench/converter/quality_mapping.sh (avif, heic) from 30 to 95;
// straight lines between the points.
struct QualityPoint {
    int jpeg;
    int codec;
};
// The jpeg values must rise strictly: CodecQuality takes the first segment that reaches the
// quality and divides by its width. The ends at 1 and 100 cover the whole range the constructor
// accepts.
constexpr QualityPoint kAv1Points[] = {{1, 0},   {30, 50}, {50, 57}, {70, 62},
                                       {80, 65}, {90, 72}, {95, 84}, {100, 100}};
constexpr QualityPoint kHevcPoints[] = {{1, 0},   {30, 32}, {50, 37}, {70, 40},
                                        {80, 42}, {90, 47}, {95, 56}, {100, 100}};

// Builds the whole sentence, so a reason comes without its full stop: "out of memory" becomes
// "HEIC encoder: out of memory."
[[noreturn]] void Fail(PLHEIFEncoder::Codec codec, const std::string& reason) {
    throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED,
                          std::string(codec == PLHEIFEncoder::Codec::Av1 ? "AVIF" : "HEIC") +
                              " encoder: " + reason + ".");
}

// These deleters let unique_ptr call the matching libheif release function on every way out of
// Encode, including a throw.
struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct EncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct OptionsFree {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// libheif hands the file over in pieces; they go straight to the sink, whose failures are
// reported by Finish, never thrown through libheif.
heif_error WriteToSink(heif_context*, const void* data, size_t size, void* userdata) {
    // No exception may unwind through the library's frames, so running out of memory becomes an
    // error code, which heif_context_write's caller turns into a throw.
    try {
        static_cast<PLFileSink*>(userdata)->Write(data, size);
    } catch (const std::bad_alloc&) {
        return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "out of memory"};
    }
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

}  // namespace

PLHEIFEncoder::PLHEIFEncoder(Codec codec, int quality, bool lossless, bool withAlpha)
    : m_Codec(codec), m_Quality(quality), m_Lossless(lossless), m_WithAlpha(withAlpha) {
    if (quality < 1 || quality > 100) throw std::invalid_argument("HEIF quality must be 1 to 100");
}

int PLHEIFEncoder::CodecQuality(Codec codec, int quality) {
    const QualityPoint* points = codec == Codec::Av1 ? kAv1Points : kHevcPoints;
    const size_t count = codec == Codec::Av1 ? std::size(kAv1Points) : std::size(kHevcPoints);
    for (size_t i = 1; i < count; ++i) {
        const QualityPoint& low = points[i - 1];
        const QualityPoint& high = points[i];
        if (quality <= high.jpeg) {
            // Integer interpolation, with half the segment width added to round to nearest. For
            // AV1 at quality 85, between (80, 65) and (90, 72): 65 + (5 * 7 + 5) / 10 = 69, for an
            // exact 68.5.
            return low.codec +
                   ((quality - low.jpeg) * (high.codec - low.codec) + (high.jpeg - low.jpeg) / 2) /
                       (high.jpeg - low.jpeg);
        }
    }
    // Reached only for a quality above 100, which the constructor refuses but a direct caller of
    // this static method could pass.
    return 100;
}

void PLHEIFEncoder::Encode(const PLBmpBase& bmp, PLFileSink& sink) const {
    const int step = CheckEncodable(bmp);
    const ColourPlan colour = PlanColour(bmp, step);
    const PLImageMetadata& metadata = Metadata();
    const std::vector<uint8_t>* icc = colour.icc;
    // The image created below is RGB even when the picture is grey, and a grey profile cannot
    // describe RGB samples.
    if (icc && PLProfileSpaceOf(*icc) != PLProfileSpace::Rgb) {
        icc = nullptr;
        Warn("grey colour profile left out: the picture is written in colour");
    }
    if (!metadata.iptc.empty()) Warn("IPTC data left out: HEIF has no place for it");
    // Every libheif call that returns a status goes through here; the fallback text covers an
    // error without a message.
    const auto check = [this](const heif_error& error) {
        if (error.code != heif_error_Ok) Fail(m_Codec, error.message ? error.message : "error");
    };

    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) Fail(m_Codec, "out of memory");
    heif_encoder* encoderPtr = nullptr;
    check(heif_context_get_encoder_for_format(
        context.get(), m_Codec == Codec::Av1 ? heif_compression_AV1 : heif_compression_HEVC,
        &encoderPtr));
    // Declared after the context, so it is released before it.
    const std::unique_ptr<heif_encoder, EncoderRelease> encoder(encoderPtr);
    if (m_Codec == Codec::Av1) {
        check(heif_encoder_set_parameter_integer(encoder.get(), "speed", kAomSpeed));
        check(heif_encoder_set_parameter_integer(encoder.get(), "threads", 1));
    } else {
        check(heif_encoder_set_parameter_string(encoder.get(), "preset", kX265Preset));
        // No x265 thread pool beside the converter's own workers: as fast, and 17 MB less
        // peak for two workers on 1080p photos.
        check(heif_encoder_set_parameter_string(encoder.get(), "x265:pools", "none"));
        check(heif_encoder_set_parameter_string(encoder.get(), "x265:frame-threads", "1"));
    }
    if (m_Lossless) {
        check(heif_encoder_set_lossless(encoder.get(), 1));
        // Subsampled chroma would discard colour detail before the codec runs, so lossless needs
        // all three channels at full resolution.
        check(heif_encoder_set_parameter_string(encoder.get(), "chroma", "444"));
        if (m_Codec == Codec::Av1) {
            // The AV1 encoder has a separate switch for alpha; without it the transparency could
            // still be coded with loss.
            check(heif_encoder_set_parameter_boolean(encoder.get(), "lossless-alpha", 1));
        }
    } else {
        check(heif_encoder_set_lossy_quality(encoder.get(), CodecQuality(m_Codec, m_Quality)));
    }

    // A 4-byte bitmap still becomes plain RGB when alpha is not wanted: the copy loop then steps
    // over the fourth byte.
    const bool alpha = step == 4 && m_WithAlpha;
    const int width = bmp.Width(), height = bmp.Height();
    heif_image* imagePtr = nullptr;
    check(heif_image_create(width, height, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            &imagePtr));
    const std::unique_ptr<heif_image, ImageRelease> image(imagePtr);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int outBytes = alpha ? 4 : 3;
    // The library chooses the stride, which may be longer than the pixels of a row, so rows are
    // addressed by it and never by width * outBytes.
    if (!plane || stride < width * outBytes) Fail(m_Codec, "unexpected image layout");
    // The bitmap holds B, G, R(, A); libheif takes R, G, B(, A).
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = bmp.Rows()[y];
        // The cast comes before the multiplication, so the offset of a row in a very large picture
        // does not overflow int.
        uint8_t* to = plane + static_cast<size_t>(stride) * y;
        for (int x = 0; x < width; ++x, from += step, to += outBytes) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            if (alpha) to[3] = from[3];
        }
    }
    if (icc) {
        // Set on the image before encoding, since the encoder takes the profile from there.
        check(heif_image_set_raw_color_profile(image.get(), "prof", icc->data(), icc->size()));
    }

    const std::unique_ptr<heif_encoding_options, OptionsFree> options(
        heif_encoding_options_alloc());
    if (!options) Fail(m_Codec, "out of memory");
    // Allocated in both modes but used, and checked for null, only for lossless. The options hold
    // a plain pointer to it, so it has to outlive the encode call.
    const std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(heif_nclx_color_profile_alloc());
    if (m_Lossless) {
        // RGB stored as it is (no colour matrix), so nothing is lost to rounding; the matrix
        // box goes beside a colour profile, or a reader would assume the default matrix.
        if (!nclx) Fail(m_Codec, "out of memory");
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        // These primaries and this transfer curve are those of sRGB.
        nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
        nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
        // Samples use all of 0 to 255 rather than the narrower video range.
        nclx->full_range_flag = 1;
        options->output_nclx_profile = nclx.get();
        check(heif_image_set_nclx_color_profile(image.get(), nclx.get()));
        options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    }
    heif_image_handle* handlePtr = nullptr;
    // Exif and XMP are attached to an encoded image, so this handle must exist before the two
    // blocks below.
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                    &handlePtr));
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(handlePtr);

    if (!metadata.exif.empty()) {
        // libheif takes the length as an int; a larger size would be cut by the cast.
        if (metadata.exif.size() > INT_MAX) Fail(m_Codec, "the Exif data is too large");
        check(heif_context_add_exif_metadata(context.get(), handle.get(), metadata.exif.data(),
                                             static_cast<int>(metadata.exif.size())));
    }
    if (!metadata.xmp.empty()) {
        if (metadata.xmp.size() > INT_MAX) Fail(m_Codec, "the XMP packet is too large");
        check(heif_context_add_XMP_metadata(context.get(), handle.get(), metadata.xmp.data(),
                                            static_cast<int>(metadata.xmp.size())));
    }

    // The 1 is the version of the writer structure, which has just the one callback. The sink
    // travels as the user data that WriteToSink casts back.
    heif_writer writer{1, WriteToSink};
    check(heif_context_write(context.get(), &writer, &sink));
    // WriteToSink reports success even after a failed write, so this is where a full disk
    // surfaces.
    sink.Finish();
}
