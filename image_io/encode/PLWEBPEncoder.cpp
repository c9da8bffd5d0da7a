#include "PLWEBPEncoder.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PLBmpBase.h"
#include "PLFileSink.h"
#include "PLQualityPoints.h"
#include "PLTextException.h"

namespace {

// Effort, chosen for batch work (measured on the benchmark's photo-like workload): lossy
// method 2 is about 1.5 times as fast as libwebp's default 4 for files about 1.5 % larger;
// lossless level 1 about 1.6 times as fast as the default 6 for files under 1 % larger.
constexpr int kLossyMethod = 2;
constexpr int kLosslessLevel = 1;

// --quality against libwebp's quality of the same mean SSIM as JPEG at that quality (JPEG
// 4:2:0 with optimised tables, WebP at kLossyMethod), measured by
// bench/converter/quality_mapping.sh from 30 to 95; straight lines between the points.
constexpr PLQualityPoint kQualityPoints[] = {{1, 0},   {30, 55}, {50, 69}, {60, 74.5f}, {70, 77},
                                             {80, 79}, {85, 81}, {90, 84}, {95, 92},    {100, 100}};

const char* EncodingErrorText(WebPEncodingError error) {
    switch (error) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "the image is larger than 16383 pixels on a side";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
        case VP8_ENC_ERROR_PARTITION_OVERFLOW:
            return "the image's header data is too large";
        case VP8_ENC_ERROR_FILE_TOO_BIG:
            return "the file would exceed 4 GiB";
        default:
            return "encoding failed";
    }
}

[[noreturn]] void Fail(const std::string& reason) {
    throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED, "WebP encoder: " + reason + ".");
}

struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct MuxDelete {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// The bitmap's rows as one block with a fixed stride, copied only when they do not lie so.
const uint8_t* Block(const PLBmpBase& bmp, int bytesPerPixel, int& stride,
                     std::vector<uint8_t>& copy) {
    uint8_t* const* rows = bmp.Rows();
    const size_t rowBytes = static_cast<size_t>(bmp.Width()) * bytesPerPixel;
    bool uniform = true;
    const ptrdiff_t step = bmp.Height() > 1 ? rows[1] - rows[0] : static_cast<ptrdiff_t>(rowBytes);
    for (int y = 2; y < bmp.Height() && uniform; ++y) uniform = rows[y] - rows[y - 1] == step;
    if (uniform && step >= static_cast<ptrdiff_t>(rowBytes) && step <= INT32_MAX) {
        stride = static_cast<int>(step);
        return rows[0];
    }
    copy.resize(rowBytes * static_cast<size_t>(bmp.Height()));
    for (int y = 0; y < bmp.Height(); ++y)
        std::memcpy(copy.data() + rowBytes * y, rows[y], rowBytes);
    stride = static_cast<int>(rowBytes);
    return copy.data();
}

}  // namespace

PLWEBPEncoder::PLWEBPEncoder(int quality, bool lossless, bool withAlpha)
    : m_Quality(quality), m_Lossless(lossless), m_WithAlpha(withAlpha) {
    if (quality < 1 || quality > 100) throw std::invalid_argument("WebP quality must be 1 to 100");
}

float PLWEBPEncoder::WebPQuality(int quality) {
    return PLSettingForQuality(kQualityPoints, quality);
}

void PLWEBPEncoder::Encode(const PLBmpBase& bmp, PLFileSink& sink) const {
    const int step = CheckEncodable(bmp);
    if (bmp.Width() > WEBP_MAX_DIMENSION || bmp.Height() > WEBP_MAX_DIMENSION) {
        Fail(EncodingErrorText(VP8_ENC_ERROR_BAD_DIMENSION));
    }
    const ColourPlan colour = PlanColour(bmp, step);
    const PLImageMetadata& metadata = Metadata();
    const std::vector<uint8_t>* icc = colour.icc;
    if (icc && PLProfileSpaceOf(*icc) != PLProfileSpace::Rgb) {
        icc = nullptr;
        Warn("grey colour profile left out: WebP stores colour only");
    }
    if (!metadata.iptc.empty()) Warn("IPTC data left out: WebP has no place for it");

    WebPConfig config;
    if (!WebPConfigInit(&config)) Fail("library version mismatch");
    if (m_Lossless) {
        WebPConfigLosslessPreset(&config, kLosslessLevel);
        config.exact = 1;  // keep the colours of transparent pixels: the file reads back exactly
    } else {
        config.quality = WebPQuality(m_Quality);
        config.method = kLossyMethod;
    }

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) Fail("library version mismatch");
    const std::unique_ptr<WebPPicture, PictureFree> pictureOwner(&picture);
    picture.width = bmp.Width();
    picture.height = bmp.Height();
    picture.use_argb = m_Lossless ? 1 : 0;
    int stride = 0;
    std::vector<uint8_t> copy;
    const uint8_t* pixels = Block(bmp, step, stride, copy);
    const int imported = step == 3     ? WebPPictureImportBGR(&picture, pixels, stride)
                         : m_WithAlpha ? WebPPictureImportBGRA(&picture, pixels, stride)
                                       : WebPPictureImportBGRX(&picture, pixels, stride);
    copy = {};
    if (!imported) Fail(EncodingErrorText(VP8_ENC_ERROR_OUT_OF_MEMORY));

    WebPMemoryWriter written;
    WebPMemoryWriterInit(&written);
    const std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)> writtenOwner(
        &written, WebPMemoryWriterClear);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &written;
    if (!WebPEncode(&config, &picture)) Fail(EncodingErrorText(picture.error_code));
    WebPPictureFree(&picture);  // the pixels are not needed while the file is assembled

    const bool exif = !metadata.exif.empty(), xmp = !metadata.xmp.empty();
    if (!icc && !exif && !xmp) {
        sink.Write(written.mem, written.size);
        sink.Finish();
        return;
    }
    // The metadata chunks go into the extended container, which libwebpmux builds around the
    // encoded image.
    const WebPData image{written.mem, written.size};
    const std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxCreate(&image, 0));
    if (!mux) Fail("cannot add the metadata chunks");
    const auto setChunk = [&](const char* fourcc, const std::vector<uint8_t>& block) {
        const WebPData data{block.data(), block.size()};
        if (WebPMuxSetChunk(mux.get(), fourcc, &data, 0) != WEBP_MUX_OK) {
            Fail("cannot add the metadata chunks");
        }
    };
    if (icc) setChunk("ICCP", *icc);
    if (exif) setChunk("EXIF", metadata.exif);
    if (xmp) setChunk("XMP ", metadata.xmp);
    WebPData assembled{nullptr, 0};
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        Fail("cannot add the metadata chunks");
    sink.Write(assembled.bytes, assembled.size);
    WebPDataClear(&assembled);
    sink.Finish();
}
