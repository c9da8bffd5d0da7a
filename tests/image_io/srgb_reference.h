#pragma once

// What a picture converted from its colour profile to sRGB must hold, computed with Little CMS
// directly: one pixel at a time, relative colorimetric with black point compensation.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "PLAnyBmp.h"

// decoded (as read, without the profile applied) converted to sRGB, as "A8R8G8B8".
inline std::unique_ptr<PLAnyBmp> SrgbReference(const std::vector<uint8_t>& profile,
                                               const PLBmpBase& decoded) {
    auto out = std::make_unique<PLAnyBmp>();
    out->CopyFrom(decoded, PLPixelFormat::A8R8G8B8);
    cmsHPROFILE source =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    EXPECT_NE(source, nullptr);
    if (!source) return out;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t =
        cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION);
    EXPECT_NE(t, nullptr);
    for (int y = 0; t && y < out->Height(); ++y) {
        auto* px = reinterpret_cast<PLPixel32*>(out->Rows()[y]);
        for (int x = 0; x < out->Width(); ++x) {
            const uint8_t in[3] = {px[x].r, px[x].g, px[x].b};
            uint8_t rgb[3];
            cmsDoTransform(t, in, rgb, 1);
            px[x].r = rgb[0];
            px[x].g = rgb[1];
            px[x].b = rgb[2];
        }
    }
    if (t) cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return out;
}

// The colours (alpha aside) of two "A8R8G8B8" pictures agree pixel for pixel.
inline void ExpectSameColours(const PLBmpBase& got, const PLBmpBase& expected) {
    ASSERT_EQ(got.Width(), expected.Width());
    ASSERT_EQ(got.Height(), expected.Height());
    for (int y = 0; y < got.Height(); ++y) {
        const auto* a = reinterpret_cast<const PLPixel32*>(got.Rows()[y]);
        const auto* b = reinterpret_cast<const PLPixel32*>(expected.Rows()[y]);
        for (int x = 0; x < got.Width(); ++x) {
            ASSERT_TRUE(a[x].r == b[x].r && a[x].g == b[x].g && a[x].b == b[x].b)
                << "pixel " << x << "," << y;
        }
    }
}
