// Reader behaviour beyond the plain fixtures: transparency, clipping, hostile headers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLBmpDecoder.h"
#include "PLByteOrder.h"
#include "PLDataSource.h"
#include "PLTextException.h"
#include "decode_error.h"
#include "test_images.h"

namespace {

// A file that cannot be opened yields an empty vector, not an error, so callers that index into
// the result need the fixture to exist.
std::vector<uint8_t> ReadBytes(const std::string& name) {
    std::ifstream in(DataPath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Decodes bytes through detection; returns the exception code (0 on success).
int DecodeBytes(const std::vector<uint8_t>& bytes, PLBmp& bmp, std::string* text = nullptr) {
    const PLTextException e = DecodeBytesError(bytes, bmp);
    if (text) *text = e.Text();
    return e.Code();
}

int DecodeBytes(const std::vector<uint8_t>& bytes) {
    PLAnyBmp bmp;
    return DecodeBytes(bytes, bmp);
}

void PutLE16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = x & 0xFF;
    v[at + 1] = x >> 8;
}
// Writes in place and never grows v, so at + 3 must already be a valid index. 100000 (0x186A0) is
// stored as A0 86 01 00.
void PutLE32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}
void PutBE32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (24 - 8 * i)) & 0xFF;
}

// Bitwise form of the CRC-32 that PNG chunks carry; PngReader.HostileData uses it to give an
// edited header a matching checksum.
uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A minimal uncompressed little-endian TIFF header: one grey strip for the given size.
std::vector<uint8_t> GreyTiff(uint32_t width, uint32_t height, size_t pixelBytes) {
    // 8 header bytes, a 2-byte entry count, eight 12-byte entries and a 4-byte link make 110
    // bytes. The link stays 0, which ends the chain of directories.
    std::vector<uint8_t> t(8 + 2 + 8 * 12 + 4, 0);
    t[0] = 'I', t[1] = 'I', t[2] = 42;
    PutLE32(t, 4, 8);
    PutLE16(t, 8, 8);
    const uint32_t dataOffset = static_cast<uint32_t>(t.size());
    // TIFF wants the entries in ascending tag order. Type 3 is a 16-bit value, type 4 a 32-bit
    // one. Rows per strip (278) equals the height, which makes it a single strip. For 100000 x
    // 100000 the byte count in 279 wraps to 1410065408.
    const struct { uint16_t tag, type; uint32_t value; } entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1},
        {262, 3, 1}, {273, 4, dataOffset}, {278, 4, height}, {279, 4, width * height},
    };
    size_t at = 10;
    for (const auto& e : entries) {
        PutLE16(t, at, e.tag);
        PutLE16(t, at + 2, e.type);
        PutLE32(t, at + 4, 1);
        if (e.type == 3) PutLE16(t, at + 8, static_cast<uint16_t>(e.value));
        else PutLE32(t, at + 8, e.value);
        at += 12;
    }
    // pixelBytes is independent of width and height, so a test can declare more pixels than the
    // file holds.
    t.resize(t.size() + pixelBytes, 0x80);
    return t;
}

}  // namespace

TEST(GifReader, TransparentIndexBecomesAlphaZero) {
    PLAnyBmp bmp;
    ASSERT_EQ(DecodeBytes(ReadBytes("transparent.gif"), bmp), 0);
    ASSERT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
    const Reference ref = LoadReference("pal16.ppm");
    int transparent = 0;
    for (int y = 0; y < ref.height; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            const PLPixel32 expected = ref.At(x, y);
            // Pure red marks the transparent colour in the reference. The GIF reader has to clear
            // the colour along with the alpha.
            const bool red = expected == PLPixel32(255, 0, 0, 255);
            transparent += red;
            EXPECT_EQ(PixelAt(bmp, x, y), red ? PLPixel32(0, 0, 0, 0) : expected) << x << "," << y;
        }
    }
    // If the reference had no red pixel, the loop would pass without testing transparency.
    EXPECT_GT(transparent, 0);
}

TEST(GifReader, ImageBeyondTheScreenIsClipped) {
    // offscreen.gif places the 13 x 7 image at (8, 4) on a 13 x 7 screen.
    const std::vector<uint8_t> file = ReadBytes("offscreen.gif");
    PLAnyBmp bmp;
    ASSERT_EQ(DecodeBytes(file, bmp), 0);
    ASSERT_EQ(bmp.Width(), 13);
    ASSERT_EQ(bmp.Height(), 7);
    const Reference ref = LoadReference("pal16.ppm");
    // The background index follows the 6-byte signature, 4 bytes of screen size and the flags
    // byte.
    const uint8_t background = file[11];
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            if (x >= 8 && y >= 4) {
                EXPECT_EQ(PixelAt(bmp, x, y), ref.At(x - 8, y - 4)) << x << "," << y;
            } else {
                EXPECT_EQ(bmp.Rows()[y][x], background) << x << "," << y;
            }
        }
    }
}

TEST(PngReader, PaletteTransparencyBecomesAlpha) {
    PLAnyBmp bmp;
    ASSERT_EQ(DecodeBytes(ReadBytes("pal8_trns.png"), bmp), 0);
    ASSERT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
    const Reference ref = LoadReference("pal16.ppm");
    for (int y = 0; y < ref.height; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            PLPixel32 expected = ref.At(x, y);
            // Unlike in the GIF test, the colour stays red and only alpha drops to 0.
            if (expected == PLPixel32(255, 0, 0, 255)) expected.a = 0;
            EXPECT_EQ(PixelAt(bmp, x, y), expected) << x << "," << y;
        }
    }
}

TEST(BmpReader, WrongSignatureIsCodeOne) {
    std::vector<uint8_t> file = ReadBytes("rgb24.bmp");
    file[0] = 'X';
    PLBmpDecoder reader;
    PLDataSource source(file.data(), file.size());
    try {
        reader.ReadHeader(source);
        FAIL() << "no exception";
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Text(), "Decoder error: Bitmap decoder: This isn't a bitmap.\n");
    }
    reader.Close();
}

TEST(BmpReader, HostileHeaders) {
    const std::vector<uint8_t> base = ReadBytes("rgb24.bmp");
    struct Case {
        const char* what;
        // The edits hit fixed header offsets: 10 pixel data, 14 header size, 18 width, 22 height,
        // 28 bit depth, 30 compression. Sizes are signed, so 0xFFFFFFF0 is -16, and 0x80000000 has
        // no positive 32-bit counterpart.
        std::function<void(std::vector<uint8_t>&)> edit;
        int code;
    } cases[] = {
        {"absurd size", [](auto& f) { PutLE32(f, 18, 100000); PutLE32(f, 22, 100000); }, 10},
        {"negative width", [](auto& f) { PutLE32(f, 18, 0xFFFFFFF0); }, 2},
        {"zero height", [](auto& f) { PutLE32(f, 22, 0); }, 2},
        {"most negative height", [](auto& f) { PutLE32(f, 22, 0x80000000); }, 2},
        {"header size 13", [](auto& f) { PutLE32(f, 14, 13); }, 2},
        {"header past the end", [](auto& f) { PutLE32(f, 14, 4000); }, 11},
        {"pixels past the end", [](auto& f) { PutLE32(f, 10, 0xFFFFFF00); }, 11},
        {"bit depth 7", [](auto& f) { PutLE16(f, 28, 7); }, 2},
        {"JPEG inside", [](auto& f) { PutLE32(f, 30, 4); }, 6},
        {"OS/2 icon", [](auto& f) { f[0] = 'I', f[1] = 'C'; }, 6},
        {"cut after the signature", [](auto& f) { f.resize(5); }, 11},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one edit from carrying over into the next.
        std::vector<uint8_t> file = base;
        c.edit(file);
        EXPECT_EQ(DecodeBytes(file), c.code) << c.what;
    }
}

TEST(BmpReader, RleEscapesStayInsideTheBitmap) {
    // Runs and deltas that reach past the right and top edges, then data that simply stops.
    std::vector<uint8_t> file = ReadBytes("rle8.bmp");
    const uint32_t pixels = PLReadLE32(file.data() + 10);
    file.resize(pixels);
    // In order: a run of 255 threes, a move 250 right, three literal pixels with a pad byte, a
    // move 250 up, a run of five sevens above the picture, and the end-of-bitmap code.
    const uint8_t rle[] = {255, 3,  0, 2, 250, 0,  0, 3, 1, 2, 3, 0,  0, 2, 0, 250,  5, 7,  0, 1};
    file.insert(file.end(), std::begin(rle), std::end(rle));
    PLAnyBmp bmp;
    ASSERT_EQ(DecodeBytes(file, bmp), 0);
    EXPECT_EQ(bmp.Rows()[6][0], 3);   // the first run fills the bottom line, clipped at 13
    EXPECT_EQ(bmp.Rows()[6][12], 3);
    EXPECT_EQ(bmp.Rows()[0][0], 0);   // untouched pixels are index 0

    file.resize(pixels);
    // A run, an end of line and a second run, but no closing 0, 1.
    const uint8_t unterminated[] = {4, 1, 0, 0, 4, 1};
    file.insert(file.end(), std::begin(unterminated), std::end(unterminated));
    EXPECT_EQ(DecodeBytes(file), 11);
}

TEST(JpegReader, HostileData) {
    std::vector<uint8_t> file = ReadBytes("rgb.jpg");
    // Find the frame header and make the image 65500 x 65500 (12 GB of pixels).
    size_t sof = 2;
    while (sof + 9 < file.size() && !(file[sof] == 0xFF && (file[sof + 1] == 0xC0 || file[sof + 1] == 0xC2))) ++sof;
    ASSERT_LT(sof + 9, file.size());
    std::vector<uint8_t> huge = file;
    // Height sits 5 bytes and width 7 bytes after the start of the marker, high byte first; 0xFFDC
    // is 65500.
    huge[sof + 5] = huge[sof + 7] = 0xFF;
    huge[sof + 6] = huge[sof + 8] = 0xDC;
    EXPECT_EQ(DecodeBytes(huge), 10);

    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x12, 0x34, 0x56};
    std::string text;
    PLAnyBmp bmp;
    EXPECT_EQ(DecodeBytes(garbage, bmp, &text), 6);
    EXPECT_EQ(text.rfind("Decoder error: JPEG decoder: ", 0), 0u) << text;
}

TEST(JpegReader, MissingEndMarkerOnlyStillLoads) {
    std::vector<uint8_t> file = ReadBytes("rgb.jpg");
    ASSERT_EQ(file[file.size() - 2], 0xFF);
    ASSERT_EQ(file[file.size() - 1], 0xD9);
    file.resize(file.size() - 2);
    PLAnyBmp bmp;
    ASSERT_EQ(DecodeBytes(file, bmp), 0);
    EXPECT_LE(MaxDifference(bmp, LoadReference("rgb.ppm")), 3);

    std::vector<uint8_t> progressive = ReadBytes("rgb_progressive.jpg");
    // Here picture data is lost, not just the end marker, so the load must fail.
    progressive.resize(progressive.size() * 2 / 3);
    EXPECT_EQ(DecodeBytes(progressive), 11);
}

TEST(PngReader, HostileData) {
    std::vector<uint8_t> file = ReadBytes("rgb8.png");
    std::vector<uint8_t> huge = file;
    PutBE32(huge, 16, 100000);
    PutBE32(huge, 20, 100000);
    // The checksum covers chunk type and data, 4 + 13 bytes from offset 12. It must be computed
    // after both size edits, or the file could fail with code 2, as badCrc does below, and not for
    // its size.
    PutBE32(huge, 29, Crc32(huge.data() + 12, 17));
    EXPECT_EQ(DecodeBytes(huge), 10);

    std::vector<uint8_t> badCrc = file;
    badCrc[29] ^= 1;
    std::string text;
    PLAnyBmp bmp;
    EXPECT_EQ(DecodeBytes(badCrc, bmp, &text), 2);
    EXPECT_EQ(text.rfind("Decoder error: PNG decoder: ", 0), 0u) << text;
}

TEST(TiffReader, HostileData) {
    // The intact file has to load first; that ties the failures below to the one value each of
    // them changes.
    EXPECT_EQ(DecodeBytes(GreyTiff(3, 2, 6)), 0);
    EXPECT_EQ(DecodeBytes(GreyTiff(100000, 100000, 16)), 10);
    EXPECT_EQ(DecodeBytes(GreyTiff(3, 2, 2)), 2);  // the strip is cut short

    std::vector<uint8_t> badIfd = GreyTiff(3, 2, 6);
    PutLE32(badIfd, 4, 0x7FFFFFF0);
    std::string text;
    PLAnyBmp bmp;
    EXPECT_EQ(DecodeBytes(badIfd, bmp, &text), 2);
    EXPECT_EQ(text.rfind("Decoder error: TIFF decoder: ", 0), 0u) << text;
}

TEST(TiffReader, EpsPreviewOutsideTheFile) {
    std::vector<uint8_t> eps = ReadBytes("preview.eps");
    // Offset 20 of the binary EPS header says where the TIFF preview starts.
    PutLE32(eps, 20, 0x7FFFFFFF);
    EXPECT_EQ(DecodeBytes(eps), 11);
}

TEST(GifReader, HostileData) {
    std::vector<uint8_t> huge = ReadBytes("pal16.gif");
    // Only the screen size is edited. The bitmap takes its size from the screen, as offscreen.gif
    // shows, so this alone must be refused.
    PutLE16(huge, 6, 65535);
    PutLE16(huge, 8, 65535);
    EXPECT_EQ(DecodeBytes(huge), 10);

    // A 1 x 1 screen without a colour table, followed at once by the trailer 0x3B.
    const std::vector<uint8_t> noImage = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    EXPECT_EQ(DecodeBytes(noImage), 2);
}
