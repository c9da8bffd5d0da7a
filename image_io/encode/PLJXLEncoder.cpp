#include "PLJXLEncoder.h"

#include <jxl/encode.h>
#include <jxl/encode_cxx.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "PLBmpBase.h"
#include "PLFileSink.h"
#include "PLQualityPoints.h"
#include "PLTextException.h"

namespace {

// Effort, chosen for batch work (measured with libjxl 0.7 on one thread, a 1920 x 1080
// photo-like picture): lossy effort 5 took 0.6 s against 0.7 to 1.2 s for the default 7, for a
// file no larger at the same distance; lossless effort 3 took 1.1 s against 10 s for the
// default 7, for the same size. Batches spend their cores on many files, so libjxl runs on
// the calling thread alone.
constexpr int kLossyEffort = 5;
constexpr int kLosslessEffort = 3;

// --quality against libjxl's distance of the same mean SSIM as JPEG at that quality, at the
// effort above, measured by bench/converter/quality_mapping.sh (jxl) from 30 to 95; straight
// lines between the points. 1 gives libjxl's largest distance, 100 its smallest lossy one.
constexpr PLQualityPoint kDistancePoints[] = {{1, 25.0f},  {30, 3.84f}, {50, 2.32f}, {70, 1.65f},
                                              {80, 1.49f}, {90, 1.17f}, {95, 0.70f}, {100, 0.1f}};

[[noreturn]] void Fail(const std::string& reason) {
    throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED, "JPEG XL encoder: " + reason + ".");
}

void Check(JxlEncoderStatus status, const char* what) {
    if (status != JXL_ENC_SUCCESS) Fail(std::string("libjxl refused ") + what);
}

}  // namespace

PLJXLEncoder::PLJXLEncoder(int quality, bool lossless, bool withAlpha)
    : m_Quality(quality), m_Lossless(lossless), m_WithAlpha(withAlpha) {
    if (quality < 1 || quality > 100) {
        throw std::invalid_argument("JPEG XL quality must be 1 to 100");
    }
}

float PLJXLEncoder::JxlDistance(int quality) {
    return PLSettingForQuality(kDistancePoints, quality);
}

void PLJXLEncoder::Encode(const PLBmpBase& bmp, PLFileSink& sink) const {
    const int step = CheckEncodable(bmp);
    const ColourPlan colour = PlanColour(bmp, step);
    const PLImageMetadata& metadata = Metadata();
    if (!metadata.iptc.empty()) Warn("IPTC data left out: JPEG XL has no place for it");
    const bool alpha = step == 4 && m_WithAlpha;
    const size_t colours = colour.grey ? 1 : 3;
    const size_t channels = colours + (alpha ? 1 : 0);

    const JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlEncoder* enc = encoder.get();
    if (!enc) Fail("out of memory");

    const bool boxes = !metadata.exif.empty() || !metadata.xmp.empty();
    if (boxes) {
        Check(JxlEncoderUseContainer(enc, JXL_TRUE), "the container");
        Check(JxlEncoderUseBoxes(enc), "the metadata boxes");
    }

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<uint32_t>(bmp.Width());
    info.ysize = static_cast<uint32_t>(bmp.Height());
    info.bits_per_sample = 8;
    info.num_color_channels = static_cast<uint32_t>(colours);
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? 8 : 0;
    // Lossless keeps the samples as given; lossy works in libjxl's own perceptual space.
    info.uses_original_profile = m_Lossless ? JXL_TRUE : JXL_FALSE;
    Check(JxlEncoderSetBasicInfo(enc, &info), "the image size");
    if (colour.icc) {
        Check(JxlEncoderSetICCProfile(enc, colour.icc->data(), colour.icc->size()),
              "the colour profile");
    } else {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, colour.grey ? JXL_TRUE : JXL_FALSE);
        Check(JxlEncoderSetColorEncoding(enc, &srgb), "the colour space");
    }

    if (boxes) {
        if (!metadata.exif.empty()) {
            // The box starts with the offset of the TIFF header within the rest: none.
            std::vector<uint8_t> exif(4 + metadata.exif.size(), 0);
            std::copy(metadata.exif.begin(), metadata.exif.end(), exif.begin() + 4);
            Check(JxlEncoderAddBox(enc, "Exif", exif.data(), exif.size(), JXL_FALSE), "Exif");
        }
        if (!metadata.xmp.empty()) {
            Check(
                JxlEncoderAddBox(enc, "xml ", metadata.xmp.data(), metadata.xmp.size(), JXL_FALSE),
                "XMP");
        }
        JxlEncoderCloseBoxes(enc);
    }

    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (!settings) Fail("out of memory");
    if (m_Lossless) {
        Check(JxlEncoderSetFrameLossless(settings, JXL_TRUE), "lossless");
        Check(JxlEncoderSetFrameDistance(settings, 0), "lossless");
    } else {
        Check(JxlEncoderSetFrameDistance(settings, JxlDistance(m_Quality)), "the quality");
    }
    // The colours under transparent pixels stay, as in every other writer.
    Check(JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_KEEP_INVISIBLE, 1),
          "the colours under transparent pixels");
    Check(JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT,
                                           m_Lossless ? kLosslessEffort : kLossyEffort),
          "the effort");

    // libjxl takes R, G, B(, A) or grey(, A) in one block; the bitmap keeps B, G, R(, A).
    const size_t width = static_cast<size_t>(bmp.Width());
    const size_t height = static_cast<size_t>(bmp.Height());
    std::vector<uint8_t> pixels(width * height * channels);
    uint8_t* out = pixels.data();
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = bmp.Rows()[y];
        for (size_t x = 0; x < width; ++x, in += step) {
            if (colour.grey) {
                *out++ = in[0];
            } else {
                *out++ = in[2];
                *out++ = in[1];
                *out++ = in[0];
            }
            if (alpha) *out++ = in[3];
        }
    }
    const JxlPixelFormat format{static_cast<uint32_t>(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN,
                                0};
    Check(JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()), "the image");
    // libjxl has taken its own copy; ours would only add to the encoder's peak.
    pixels = {};
    JxlEncoderCloseInput(enc);

    // The file goes to the sink piece by piece rather than gathered whole.
    std::vector<uint8_t> piece(64 * 1024);
    for (;;) {
        uint8_t* next = piece.data();
        size_t room = piece.size();
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc, &next, &room);
        if (status != JXL_ENC_SUCCESS && status != JXL_ENC_NEED_MORE_OUTPUT) {
            Fail("encoding failed");
        }
        sink.Write(piece.data(), static_cast<size_t>(next - piece.data()));
        if (status == JXL_ENC_SUCCESS) break;
    }
    sink.Finish();
}
