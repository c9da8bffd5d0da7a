/*
 * Holds the vector versions of the byte-table and grey-row kernels to the exact bytes of the
 * scalar versions. Each test runs the scalar kernel first and then the vector code on the same
 * input, and is skipped where the processor has no vector version. The byte-table test also checks
 * the scalar output against the table, so two versions that share a mistake do not pass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PLColourKernels.h"
#include "PLColourMath.h"

namespace {

std::vector<uint8_t> PseudoRandomBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    uint32_t state = 2463534242u;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state >> 7);
    }
    return bytes;
}

}  // namespace

// Every version of a kernel gives the bytes of the plain loop, including the lengths that leave
// a tail after the last full vector.
TEST(ColourKernels, ByteTableVersionsAgree) {
    std::vector<uint8_t> table(256);
    // 37 is odd, so i * 37 + 11 modulo 256 takes each byte value once and a lookup at a wrong
    // index always shows.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * 37 + 11);
    const auto vector = PLColourKernelVersions::MapBytesVector();
    if (!vector) GTEST_SKIP() << "no vector version on this processor";
    // All lengths are multiples of four, because keepAlpha treats the bytes as 32-bit pixels and
    // leaves the last of each four alone.
    for (const size_t n : {size_t{0}, size_t{4}, size_t{60}, size_t{64}, size_t{68}, size_t{4096 + 12}}) {
        const auto src = PseudoRandomBytes(n);
        for (const bool keepAlpha : {false, true}) {
            std::vector<uint8_t> plain(n), fast(n), inPlace = src;
            PLColourKernelVersions::MapBytesScalar(src.data(), plain.data(), n, table.data(), keepAlpha);
            vector(src.data(), fast.data(), n, table.data(), keepAlpha);
            vector(inPlace.data(), inPlace.data(), n, table.data(), keepAlpha);
            EXPECT_EQ(fast, plain) << n << " " << keepAlpha;
            EXPECT_EQ(inPlace, plain) << n << " " << keepAlpha;
            for (size_t i = 0; i < n; ++i) {
                const bool kept = keepAlpha && i % 4 == 3;
                ASSERT_EQ(plain[i], kept ? src[i] : table[src[i]]) << i;
            }
        }
    }
}

TEST(ColourKernels, GreyVersionsAgreeOnEveryColour) {
    const auto versions = PLColourKernelVersions::GreyRow4Vectors();
    if (versions.empty()) GTEST_SKIP() << "no vector version on this processor";
    // All 2^24 colours in rows of 4096 + 5 pixels, so every row has a tail.
    constexpr int kWidth = 4096 + 5;
    std::vector<uint8_t> row(size_t{kWidth} * 4), plain(kWidth), fast(kWidth);
    uint32_t colour = 0;
    while (colour < (1u << 24)) {
        for (int x = 0; x < kWidth; ++x, ++colour) {
            // The last row runs past 2^24, and the mask starts it again at colour 0. The fixed
            // nonzero top byte would show up in the grey if a kernel let alpha into the sum.
            const uint32_t p = (colour & 0xFFFFFF) | 0xA5000000u;
            std::memcpy(&row[4 * x], &p, 4);
        }
        PLColourKernelVersions::GreyRowScalar(row.data(), 4, plain.data(), kWidth);
        for (size_t v = 0; v < versions.size(); ++v) {
            versions[v](row.data(), fast.data(), kWidth);
            ASSERT_EQ(fast, plain) << "version " << v << ", row ending at colour " << colour;
        }
    }
}
