// libFuzzer target: colour profiles (Little CMS) checked against a small colour and a small grey
// bitmap, and when usable, applied to them. The check and the conversion must agree.
#include <cstddef>
#include <cstdint>
#include <span>

#include "PLAnyBmp.h"
#include "PLColourProfile.h"
#include "PLTextException.h"

namespace {

void Try(std::span<const uint8_t> profile, PLAnyBmp& bmp) {
    const bool usable = PLCheckColourProfile(profile, bmp).empty();
    try {
        PLConvertToSRGB(profile, bmp);
        if (!usable) __builtin_trap();
    } catch (const PLTextException&) {
        if (usable) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> profile(data, size);
    PLAnyBmp colour;
    colour.Allocate(5, 3, PLPixelFormat::A8R8G8B8);
    PLAnyBmp grey;
    grey.Allocate(5, 3, PLPixelFormat::L8);
    for (int y = 0; y < 3; ++y) {
        for (int i = 0; i < 20; ++i) colour.Rows()[y][i] = static_cast<uint8_t>(37 * (y * 20 + i));
        for (int i = 0; i < 5; ++i) grey.Rows()[y][i] = static_cast<uint8_t>(51 * i + y);
    }
    Try(profile, colour);
    Try(profile, grey);
    return 0;
}
