/*
 * Checks that a pixel format's name decides its size, channel masks and equality. A table compares
 * formats with their expected masks, and the remaining tests cover the exchange of red and blue
 * and the rejection of bad names.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "PLPixelFormat.h"

using CH = PLPixelFormat::Channel;

struct MaskCase {
    const PLPixelFormat* format;
    int bits;
    CH channel;
    // 64 bits wide because R16G16B16 puts red in bits 32 to 47. Channels run from the top bit down
    // in name order, so G in R5G6B5 sits above five blue bits: 0x3F << 5 = 0x07E0. A channel the
    // format lacks has mask 0.
    uint64_t mask;
};

TEST(PixelFormat, BitsAndMasksFollowTheName) {
    const MaskCase cases[] = {
        {&PLPixelFormat::A8R8G8B8, 32, CH::A, 0xFF000000},
        {&PLPixelFormat::A8R8G8B8, 32, CH::R, 0x00FF0000},
        {&PLPixelFormat::A8R8G8B8, 32, CH::B, 0x000000FF},
        {&PLPixelFormat::R5G6B5, 16, CH::G, 0x07E0},
        {&PLPixelFormat::X1R5G5B5, 16, CH::X, 0x8000},
        {&PLPixelFormat::B5G5R5A1, 16, CH::A, 0x0001},
        {&PLPixelFormat::R16G16B16, 48, CH::R, 0xFFFF00000000},
        {&PLPixelFormat::L8Cbr8, 16, CH::Cbr, 0x00FF},
        {&PLPixelFormat::L8Cb8Cr8, 24, CH::Cb, 0x00FF00},
        {&PLPixelFormat::L1, 1, CH::L, 0x1},
        {&PLPixelFormat::I8, 8, CH::I, 0xFF},
        {&PLPixelFormat::I8, 8, CH::R, 0},
        {&PLPixelFormat::Unspecified, 0, CH::A, 0},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.format->GetName());
        EXPECT_EQ(c.format->BitsPerPixel(), c.bits);
        EXPECT_EQ(c.format->ChannelMask(c.channel), c.mask);
    }
}

TEST(PixelFormat, EqualityIsByName) {
    EXPECT_EQ(PLPixelFormat("A8R8G8B8"), PLPixelFormat::A8R8G8B8);
    EXPECT_FALSE(PLPixelFormat::A8R8G8B8 == PLPixelFormat::X8R8G8B8);
    EXPECT_FALSE(PLPixelFormat::A8R8G8B8 == PLPixelFormat::A8B8G8R8);
    EXPECT_EQ(PLPixelFormat(""), PLPixelFormat::Unspecified);
}

TEST(PixelFormat, SwapRedBlueExchangesFirstRAndB) {
    EXPECT_EQ(PLPixelFormat::A8R8G8B8.SwapRedBlue(), PLPixelFormat::A8B8G8R8);
    EXPECT_EQ(PLPixelFormat::R8G8B8.SwapRedBlue(), PLPixelFormat::B8G8R8);
    EXPECT_EQ(PLPixelFormat::B5G6R5.SwapRedBlue(), PLPixelFormat::R5G6B5);
    EXPECT_EQ(PLPixelFormat::A8R8G8B8.SwapRedBlue().ChannelMask(CH::R), 0xFFu);
    EXPECT_EQ(PLPixelFormat::L8.SwapRedBlue(), PLPixelFormat::L8);
}

TEST(PixelFormat, RejectsMalformedNames) {
    // R65 and R32G32B8 are too wide, 65 and 72 bits, for a 64-bit mask; the others have a wrong
    // letter or a missing or misplaced width.
    for (const char* name : {"Q8", "A8Z8", "R", "R8G", "cb8", "R65", "R32G32B8", "8R"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(PLPixelFormat{name}, std::invalid_argument);
    }
}
