// Pictures converted from their colour profile to sRGB, checked against Little CMS's own
// transform of the same colours; and profiles that cannot describe the pixels.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PLAnyBmp.h"
#include "PLColourProfile.h"
#include "PLTextException.h"
#include "PLWinBmp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes over the handle: the profile is closed here, so pass a freshly made one and don't touch it
// afterwards. The first save, with a null buffer, only stores the needed size in n; the second
// fills a buffer of that size.
Bytes Save(cmsHPROFILE p) {
    cmsUInt32Number n = 0;
    EXPECT_TRUE(cmsSaveProfileToMem(p, nullptr, &n));
    Bytes bytes(n);
    EXPECT_TRUE(cmsSaveProfileToMem(p, bytes.data(), &n));
    cmsCloseProfile(p);
    return bytes;
}

// Takes over the curve and frees it once, although all three channels point at it. A caller must
// therefore build a new curve for each call. Save closes the profile made here, so just the bytes
// outlive the function.
Bytes RgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve) {
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Bytes bytes = Save(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

cmsToneCurve* SrgbCurve() {
    // Type 4 takes its parameters in the order g, a, b, c, d: y = (a*x + b)^g from x = d upwards,
    // and y = c*x below. The two pieces meet at x = 0.04045: 0.04045 / 12.92 and ((0.04045 +
    // 0.055) / 1.055)^2.4 both give about 0.00313.
    const double params[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, params);
}

Bytes DisplayP3() {
    return RgbProfile({{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, SrgbCurve());
}

// Gamma is the one thing that varies, so two results differ in their curve data but not in length.
// CachedTransformsGiveTheSameResult relies on that.
Bytes WideGamut(double gamma) {
    return RgbProfile({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                      cmsBuildGamma(nullptr, gamma));
}

Bytes AdobeRgb() {
    // 563 / 256 is 2.19921875, a gamma that fixed-point curve data with eight fractional bits
    // holds exactly.
    return WideGamut(563.0 / 256);
}

Bytes Srgb() {
    return Save(cmsCreate_sRGBProfile());
}

// Unlike RgbProfile this builds its own curve, so it also frees it. Having no parameters, it can
// be used directly as a profile function in the case tables.
Bytes Grey() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    Bytes bytes = Save(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

// A profile with a header and no tags: lcms opens it and can build nothing from it.
Bytes Bare(cmsColorSpaceSignature space, cmsProfileClassSignature cls) {
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetColorSpace(p, space);
    cmsSetDeviceClass(p, cls);
    // With the connection space filled in as well, the header names a space, a class and a PCS,
    // and the cases built from it differ only in the two arguments.
    cmsSetPCS(p, cmsSigXYZData);
    return Save(p);
}

// Little CMS's transform of the colours, (B, G, R, A) in and out; a grey profile reads green.
std::vector<PLPixel32> Reference(const Bytes& profile, std::vector<PLPixel32> colours) {
    // The reference must use the same intent and black point compensation as the code under test,
    // since the results are compared for exact equality. The list of colours comes in by value and
    // is changed in place, so the caller's copy stays as it was.
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), profile.size());
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const bool grey = cmsGetColorSpace(source) == cmsSigGrayData;
    cmsHTRANSFORM t =
        cmsCreateTransform(source, grey ? TYPE_GRAY_8 : TYPE_RGB_8, srgb, TYPE_RGB_8,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    for (PLPixel32& c : colours) {
        uint8_t in[3] = {c.r, c.g, c.b};
        uint8_t out[3];
        // One pixel at a time: TYPE_GRAY_8 reads a single byte, here c.g, while TYPE_RGB_8 reads
        // the three bytes of in. Only r, g and b are written back, so each colour keeps the alpha
        // it came with.
        cmsDoTransform(t, grey ? &c.g : in, out, 1);
        c.r = out[0];
        c.g = out[1];
        c.b = out[2];
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return colours;
}

// The bitmap's colours, row by row, read by the format's channel masks (the alpha or unused
// byte as alpha); paletted pixels through the palette.
std::vector<PLPixel32> Colours(const PLBmpBase& bmp) {
    const PLPixelFormat& f = bmp.Format();
    std::vector<PLPixel32> out;
    // Pixels of 8 bits or fewer are palette indices without channel masks to read, so the bitmap
    // is expanded to 32 bits first and its rows are then copied as PLPixel32.
    if (f.BitsPerPixel() <= 8) {
        PLAnyBmp wide;
        wide.CopyFrom(bmp, PLPixelFormat::A8R8G8B8);
        for (int y = 0; y < wide.Height(); ++y) {
            const auto* row = reinterpret_cast<const PLPixel32*>(wide.Rows()[y]);
            out.insert(out.end(), row, row + wide.Width());
        }
        return out;
    }
    const int bytes = f.BitsPerPixel() / 8;
    auto channel = [&](uint64_t value, PLPixelFormat::Channel c) {
        const uint64_t mask = f.ChannelMask(c);
        // Shifting by the mask's trailing zeros brings the channel down to bit 0: value 0x80402010
        // with mask 0x00FF0000 gives 0x400000 >> 16 = 0x40. A channel the format lacks reads as
        // 255.
        return mask ? static_cast<uint8_t>((value & mask) >> std::countr_zero(mask)) : 255;
    };
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            uint64_t value = 0;
            for (int i = 0; i < bytes; ++i) {
                // The first byte in memory becomes the lowest, whatever the machine's byte order:
                // bytes 10 20 30 (hex) give 0x302010. Reading byte by byte also keeps a 24-bit
                // pixel at the end of a row from being read past its end.
                value |= uint64_t{bmp.Rows()[y][x * bytes + i]} << (8 * i);
            }
            // Alpha wins if the format has it, otherwise the unused byte X is taken, so a
            // conversion that changes X is noticed too. A 24-bit format has neither and yields
            // 255.
            const uint8_t a = f.ChannelMask(PLPixelFormat::A) ? channel(value, PLPixelFormat::A)
                                                              : channel(value, PLPixelFormat::X);
            out.emplace_back(channel(value, PLPixelFormat::R), channel(value, PLPixelFormat::G),
                             channel(value, PLPixelFormat::B), a);
        }
    }
    return out;
}

// Every byte of the pixels and palette random; grey makes each pixel's colour a grey.
template <class Bitmap>
void Fill(Bitmap& bmp, const PLPixelFormat& format, bool grey, int width = 37, int height = 11) {
    bmp.Allocate(width, height, format);
    // The seed is fixed, so each run, and both row layouts of one case, get the same bytes.
    std::mt19937 random(7);
    const int bytes = format.BitsPerPixel() / 8;
    for (int y = 0; y < height; ++y) {
        // Rounded up to whole bytes: 37 pixels of 1 bit need (37 + 7) / 8 = 5 bytes, and 37 pixels
        // of 24 bits need 111. Padding after that is not written.
        const int rowBytes = (width * format.BitsPerPixel() + 7) / 8;
        for (int i = 0; i < rowBytes; ++i) bmp.Rows()[y][i] = random();
        // Copies the middle byte over its two neighbours, which makes a grey only where the colour
        // channels are the first three bytes of the pixel. A fourth byte stays random, so alpha is
        // still tested.
        if (grey && bytes >= 3) {
            for (int x = 0; x < width; ++x) {
                uint8_t* px = bmp.Rows()[y] + x * bytes;
                px[0] = px[1];
                px[2] = px[1];
            }
        }
    }
    // "L" formats keep their grey palette.
    if (format == PLPixelFormat::I8) {
        // Even a grey palette gets random alpha: an entry counts as grey by its three colour
        // values alone.
        for (int i = 0; i < bmp.PaletteEntries(); ++i) {
            const uint8_t v = random();
            bmp.Palette()[i] =
                grey ? PLPixel32(v, v, v, random()) : PLPixel32(v, random(), random(), random());
        }
    }
}

// Tells Fill whether to make greys. It has to suit the profile, because a grey profile is refused
// for coloured pixels.
enum class Kind { Colour, Grey };

// The profile is given as a function, so it is built inside the running test and not while the
// table is set up. The format is given by address, which doesn't read the constant at that point
// either.
struct ConvertCase {
    const char* name;
    Bytes (*profile)();
    const PLPixelFormat* format;
    Kind pixels;
};

class Conversion : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Conversion, MatchesLittleCmsAndKeepsAlpha) {
    const ConvertCase& c = GetParam();
    const Bytes profile = c.profile();
    // Both layouts must give the same result: PLWinBmp stores its rows bottom-up with padding,
    // PLAnyBmp packs them. Code that assumed one stride or direction would fail in one of the two
    // rounds.
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up padded rows" : "packed rows");
        std::unique_ptr<PLBmp> bmp;
        if (bottomUp) {
            auto b = std::make_unique<PLWinBmp>();
            Fill(*b, *c.format, c.pixels == Kind::Grey);
            bmp = std::move(b);
        } else {
            auto b = std::make_unique<PLAnyBmp>();
            Fill(*b, *c.format, c.pixels == Kind::Grey);
            bmp = std::move(b);
        }
        // Taken before the conversion, which overwrites the pixels or palette in place; the
        // reference is later computed from this copy.
        const std::vector<PLPixel32> before = Colours(*bmp);
        // An empty string means the profile fits this bitmap. The check runs first, so it sees the
        // bitmap unconverted.
        EXPECT_EQ(PLCheckColourProfile(profile, *bmp), "");
        PLConvertToSRGB(profile, *bmp);
        EXPECT_EQ(bmp->Format(), *c.format);
        const std::vector<PLPixel32> after = Colours(*bmp);
        const std::vector<PLPixel32> expected = Reference(profile, before);
        ASSERT_EQ(after.size(), expected.size());
        for (size_t i = 0; i < after.size(); ++i) {
            // Exact equality, with no tolerance. Since Reference passes alpha through from before,
            // this comparison also proves that the conversion left alpha, or the unused byte,
            // alone.
            ASSERT_EQ(after[i], expected[i]) << "pixel " << i;
        }
    }
}

// The profiles are crossed with 32-bit, 24-bit, paletted and grey formats, so that channel order,
// pixel size and palette handling each get a case. The last argument turns the name field into the
// test's name, which therefore has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ColourProfile, Conversion,
    ::testing::Values(ConvertCase{"P3_A8R8G8B8", DisplayP3, &PLPixelFormat::A8R8G8B8, Kind::Colour},
                      ConvertCase{"P3_X8R8G8B8", DisplayP3, &PLPixelFormat::X8R8G8B8, Kind::Colour},
                      ConvertCase{"P3_A8B8G8R8", DisplayP3, &PLPixelFormat::A8B8G8R8, Kind::Colour},
                      ConvertCase{"P3_B8G8R8A8", DisplayP3, &PLPixelFormat::B8G8R8A8, Kind::Colour},
                      ConvertCase{"P3_R8G8B8", DisplayP3, &PLPixelFormat::R8G8B8, Kind::Colour},
                      ConvertCase{"P3_B8G8R8", DisplayP3, &PLPixelFormat::B8G8R8, Kind::Colour},
                      ConvertCase{"P3_I8", DisplayP3, &PLPixelFormat::I8, Kind::Colour},
                      ConvertCase{"Adobe_A8R8G8B8", AdobeRgb, &PLPixelFormat::A8R8G8B8,
                                  Kind::Colour},
                      ConvertCase{"Adobe_R8G8B8", AdobeRgb, &PLPixelFormat::R8G8B8, Kind::Colour},
                      ConvertCase{"sRGB_R8G8B8", Srgb, &PLPixelFormat::R8G8B8, Kind::Colour},
                      ConvertCase{"Grey_L8", Grey, &PLPixelFormat::L8, Kind::Grey},
                      ConvertCase{"Grey_L1", Grey, &PLPixelFormat::L1, Kind::Grey},
                      ConvertCase{"Grey_I8", Grey, &PLPixelFormat::I8, Kind::Grey},
                      ConvertCase{"Grey_A8R8G8B8", Grey, &PLPixelFormat::A8R8G8B8, Kind::Grey},
                      ConvertCase{"Grey_R8G8B8", Grey, &PLPixelFormat::R8G8B8, Kind::Grey}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares with the input itself instead of with Reference, so an error shared by the conversion
// and the reference transform would still show. Colours may move by 1 through rounding; alpha may
// not move at all.
TEST(ColourProfile, SrgbLeavesColoursNearlyAsTheyAre) {
    PLAnyBmp bmp;
    Fill(bmp, PLPixelFormat::A8R8G8B8, false);
    const std::vector<PLPixel32> before = Colours(bmp);
    PLConvertToSRGB(Srgb(), bmp);
    const std::vector<PLPixel32> after = Colours(bmp);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].r, before[i].r, 1) << i;
        EXPECT_NEAR(after[i].g, before[i].g, 1) << i;
        EXPECT_NEAR(after[i].b, before[i].b, 1) << i;
        EXPECT_EQ(after[i].a, before[i].a) << i;
    }
}

// The reason serves twice: it must equal the whole answer of PLCheckColourProfile and occur
// somewhere in the text of the exception from PLConvertToSRGB. The code is compared with that
// exception's code.
struct BrokenCase {
    const char* name;
    std::function<Bytes()> profile;
    const PLPixelFormat* format;
    Kind pixels;
    const char* reason;
    int code;
};

// 600 bytes is well beyond the 128 bytes of an ICC header, so the length alone gives no cause for
// refusal. The fixed seed makes the bytes the same in each run.
Bytes Garbage() {
    std::mt19937 random(3);
    Bytes bytes(600);
    for (uint8_t& b : bytes) b = random();
    return bytes;
}

class Refusal : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(Refusal, GivesAReasonAndLeavesThePixels) {
    const BrokenCase& c = GetParam();
    const Bytes profile = c.profile();
    PLAnyBmp bmp;
    Fill(bmp, *c.format, c.pixels == Kind::Grey);
    const std::vector<PLPixel32> before = Colours(bmp);
    EXPECT_EQ(PLCheckColourProfile(profile, bmp), c.reason);
    try {
        PLConvertToSRGB(profile, bmp);
        // Records a failure without leaving the test, so the pixels are still compared below.
        ADD_FAILURE() << "no exception";
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_NE(e.Text().find(c.reason), std::string::npos) << e.Text();
    }
    // The refusal must come before the first pixel is written; a half-converted picture would fail
    // here.
    EXPECT_EQ(Colours(bmp), before);
}

// Each case breaks one thing and pins the wording of its reason. Where several reasons could
// apply, the expected text also fixes which check comes first.
INSTANTIATE_TEST_SUITE_P(
    ColourProfile, Refusal,
    ::testing::Values(
        BrokenCase{"Empty", [] { return Bytes(); }, &PLPixelFormat::A8R8G8B8, Kind::Colour,
                   "the colour profile is empty", PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"Oversized",
                   [] {
                       Bytes b = DisplayP3();
                       // One byte over the limit. The added bytes are zeros behind an intact
                       // profile, so the length is what is wrong with it.
                       b.resize(kPLColourProfileMaxBytes + 1);
                       return b;
                   },
                   &PLPixelFormat::A8R8G8B8, Kind::Colour,
                   "the colour profile is larger than 16 MiB", PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"Truncated",
                   [] {
                       Bytes b = DisplayP3();
                       // The size stored in the profile's header still names the full length, so
                       // it disagrees with the half that is left.
                       b.resize(b.size() / 2);
                       return b;
                   },
                   &PLPixelFormat::A8R8G8B8, Kind::Colour, "the colour profile is cut short",
                   PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"HeaderOnly",
                   [] {
                       Bytes b = DisplayP3();
                       // 128 bytes is the ICC header alone, without the tag count that follows it.
                       // The stored size is too large here as well, but the expected answer is
                       // "damaged", not "cut short".
                       b.resize(128);
                       return b;
                   },
                   &PLPixelFormat::R8G8B8, Kind::Colour, "the colour profile is damaged",
                   PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"Garbage", Garbage, &PLPixelFormat::A8R8G8B8, Kind::Colour,
                   "the colour profile is damaged", PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"CmykOnRgb", [] { return Bare(cmsSigCmykData, cmsSigOutputClass); },
                   &PLPixelFormat::A8R8G8B8, Kind::Colour,
                   "a CMYK colour profile does not fit colour pixels", PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"RgbWithoutTags", [] { return Bare(cmsSigRgbData, cmsSigDisplayClass); },
                   &PLPixelFormat::A8R8G8B8, Kind::Colour,
                   "no conversion to sRGB can be built from the colour profile",
                   PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"DeviceLink", [] { return Bare(cmsSigRgbData, cmsSigLinkClass); },
                   &PLPixelFormat::A8R8G8B8, Kind::Colour,
                   "the colour profile is a device link, abstract or named colour profile",
                   PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"RgbOnGrey", DisplayP3, &PLPixelFormat::L8, Kind::Grey,
                   "an RGB colour profile does not fit grey pixels", PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"GreyOnColour", Grey, &PLPixelFormat::A8R8G8B8, Kind::Colour,
                   "a grey colour profile does not fit colour pixels", PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"GreyOnColourPalette", Grey, &PLPixelFormat::I8, Kind::Colour,
                   "a grey colour profile does not fit colour pixels", PL_ERR_FORMAT_UNKNOWN},
        BrokenCase{"UnsupportedFormat", DisplayP3, &PLPixelFormat::R5G6B5, Kind::Colour,
                   "colour profiles are not applied to pixel format R5G6B5",
                   PL_ERR_FORMAT_NOT_SUPPORTED}),
    [](const auto& info) { return std::string(info.param.name); });

// The cache hands out the transform of the profile asked for: profiles of equal length (the
// gamma variants), more profiles than it keeps, and another thread all give the same pixels.
TEST(ColourProfile, CachedTransformsGiveTheSameResult) {
    PLAnyBmp source;
    Fill(source, PLPixelFormat::A8R8G8B8, false);
    // Works on a new copy each time, since the conversion is in place and each profile must start
    // from the same pixels.
    auto convert = [&](const Bytes& profile) {
        PLAnyBmp bmp;
        bmp.CopyFrom(source);
        PLConvertToSRGB(profile, bmp);
        return Colours(bmp);
    };
    std::vector<Bytes> profiles = {DisplayP3()};
    // Gammas 1.6 to 2.5 in steps of 0.1; with Display P3 in front that makes eleven profiles.
    for (int i = 0; i < 10; ++i) profiles.push_back(WideGamut(1.6 + i * 0.1));
    // Guards the test's premise: only with equal lengths would a cache that tells profiles apart
    // by size return the wrong transform.
    ASSERT_EQ(profiles[1].size(), profiles[2].size());

    std::vector<std::vector<PLPixel32>> first;
    for (const Bytes& p : profiles) {
        first.push_back(convert(p));
        EXPECT_EQ(first.back(), Reference(p, Colours(source)));
    }
    // Without a visible difference between two gamma variants, a mixed-up transform could pass
    // unnoticed.
    EXPECT_NE(first[1], first[2]);
    // The second round asks again for profiles whose transforms may have been dropped in the
    // meantime, so it covers both reuse and rebuilding.
    for (size_t i = 0; i < profiles.size(); ++i) EXPECT_EQ(convert(profiles[i]), first[i]) << i;
    std::vector<PLPixel32> fromThread;
    // Joined at once, so the result is complete before it is compared and needs no lock.
    std::thread([&] { fromThread = convert(profiles[0]); }).join();
    EXPECT_EQ(fromThread, first[0]);
}

}  // namespace
