// Arbitrary text through the whole script path: file decoding or raw 16-bit text, stripping,
// parsing, then the chain applied to a small bitmap.
//
//   build/fuzz/bin/filter_script_fuzzer -dict=filter_script/fuzz/filter_script.dict \
//       filter_script/fuzz/corpus

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "ApplyFilterChain.h"
#include "FilterScriptParser.h"
#include "PLAnyBmp.h"
#include "PLFilterCrop.h"
#include "PLFilterFit.h"
#include "PLFilterResizeBilinear.h"
#include "PLFilterRotate.h"
#include "PLWinBmp.h"
#include "ScriptFile.h"
#include "ScriptText.h"

namespace {

class CountingReporter : public MessageReporter {
public:
    void Report(std::string_view) override { ++count; }
    size_t count = 0;
};

// Keeps each run fast: every image the chain makes stays within this many pixels. Larger sizes
// are the bitmap ceiling's business, tested elsewhere.
constexpr int64_t kMaxPixels = int64_t{1} << 16;

// Follows the image size through the chain, taking the larger of the source and the requested
// size wherever a filter's handling of odd rectangles is its own choice.
bool StaysSmall(const FilterChain& chain, int64_t width, int64_t height) {
    for (const auto& filter : chain) {
        if (auto* crop = dynamic_cast<const PLFilterCrop*>(filter.get())) {
            width = std::max(width, std::abs(int64_t{crop->GetXMax()} - crop->GetXMin()));
            height = std::max(height, std::abs(int64_t{crop->GetYMax()} - crop->GetYMin()));
        } else if (auto* resize = dynamic_cast<const PLFilterResizeBilinear*>(filter.get())) {
            // The two-pass scaler holds an intermediate image of the new width and the old
            // height (or the other way round).
            const int64_t newX = std::abs(int64_t{resize->NewX()});
            const int64_t newY = std::abs(int64_t{resize->NewY()});
            if (std::max(newX, width) * std::max(newY, height) > kMaxPixels) return false;
            width = newX;
            height = newY;
        } else if (auto* fit = dynamic_cast<const PLFilterFit*>(filter.get())) {
            if (fit->GetBoxWidth() > 0 && fit->GetBoxHeight() > 0 && width > 0 && height > 0) {
                const PLSize64 size =
                    PLFilterFit::FitSize(width, height, fit->GetBoxWidth(), fit->GetBoxHeight());
                if (std::max(size.width, width) * std::max(size.height, height) > kMaxPixels) {
                    return false;
                }
                width = size.width;
                height = size.height;
            }
        } else if (auto* scale = dynamic_cast<const PLFilterScale*>(filter.get())) {
            const int percent = scale->GetPercent();
            if (percent >= PLFilterScale::kMinPercent && percent <= PLFilterScale::kMaxPercent &&
                width > 0 && height > 0) {
                const PLSize64 size = PLFilterScale::ScaleSize(width, height, percent);
                if (std::max(size.width, width) * std::max(size.height, height) > kMaxPixels) {
                    return false;
                }
                width = size.width;
                height = size.height;
            }
        } else if (dynamic_cast<const PLFilterRotate*>(filter.get()) != nullptr) {
            std::swap(width, height);
        }
        if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) return false;
    }
    return true;
}

template <class Bitmap>
void ApplyToSmallImage(FilterChain& chain, CountingReporter& reporter) {
    Bitmap bmp;
    bmp.Allocate(7, 5, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            reinterpret_cast<PLPixel32*>(bmp.Rows()[y])[x] =
                PLPixel32(x * 40, y * 60, (x + y) * 20, 255 - x);
        }
    }
    const size_t before = reporter.count;
    const bool ok = ApplyFilterChain(chain, bmp, reporter);
    if (!chain.empty()) std::abort();
    if (ok != (reporter.count == before)) std::abort();
    if (ok && bmp.Format() != PLPixelFormat::A8R8G8B8 && bmp.Format() != PLPixelFormat::A8B8G8R8) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    std::u16string script;
    if (mode & 1) {
        script = DecodeScriptFileBytes(rest);
        // What a file holds is written back and read again unchanged.
        if (DecodeScriptFileBytes(EncodeScriptFileBytes(script)) != script) std::abort();
    } else {
        for (size_t i = 0; i + 1 < rest.size(); i += 2) {
            script += static_cast<char16_t>(static_cast<uint8_t>(rest[i]) |
                                            static_cast<uint8_t>(rest[i + 1]) << 8);
        }
        try {
            EncodeScriptFileBytes(script);
        } catch (const ScriptFileError&) {
        }
    }

    StripScriptText(script);
    FilterChain chain;
    CountingReporter reporter;
    ParseFilterScript(reporter, script, chain);

    if (!StaysSmall(chain, 7, 5)) return 0;
    if (mode & 2) {
        ApplyToSmallImage<PLAnyBmp>(chain, reporter);
    } else {
        ApplyToSmallImage<PLWinBmp>(chain, reporter);
    }
    return 0;
}
