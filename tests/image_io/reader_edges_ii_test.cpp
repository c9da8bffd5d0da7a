// The Targa, PCX, netpbm, Photoshop, SGI, IFF-85 and PICT readers (and the bitmap reader on
// files too short for their size) on hostile and refused input: every failure has its code,
// nothing is read outside the file, absurd sizes stop at the bitmap ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLByteOrder.h"
#include "PLDataSource.h"
#include "PLPCXDecoder.h"
#include "PLPGMDecoder.h"
#include "PLTGADecoder.h"
#include "PLTextException.h"
#include "decode_error.h"
#include "test_images.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& name) {
    std::ifstream in(DataPath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// The code of the exception that decoding the bytes through detection throws (0: none).
int Code(const Bytes& bytes, std::string* text = nullptr) {
    PLAnyBmp bmp;
    const PLTextException e = DecodeBytesError(bytes, bmp);
    if (text) *text = e.Text();
    return e.Code();
}

// The same through one reader, whatever detection would say.
template <typename Reader>
int CodeOf(const Bytes& bytes, std::string* text = nullptr) {
    Reader reader;
    PLDataSource source(bytes.data(), bytes.size());
    try {
        const PLBmpInfo info = reader.ReadHeader(source);
        PLAnyBmp bmp;
        bmp.AllocateLike(info);
        reader.GetImage(bmp);
    } catch (const PLTextException& e) {
        reader.Close();
        if (text) *text = e.Text();
        return e.Code();
    }
    reader.Close();
    return 0;
}

Bytes With(Bytes b, size_t at, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) b.at(at++) = v;
    return b;
}
size_t Find(const Bytes& b, const std::string& what) {
    const auto at = std::search(b.begin(), b.end(), what.begin(), what.end());
    if (at == b.end()) throw std::runtime_error(what + " not found");
    return static_cast<size_t>(at - b.begin());
}
Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

struct Case {
    const char* what;
    Bytes bytes;
    int code;
};

void ExpectCodes(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Code(c.bytes), c.code) << c.what;
}

TEST(TgaReader, UnknownAndEmptyImageTypes) {
    const Bytes tga = ReadBytes("tga_rgb24.tga");
    std::string text;
    EXPECT_EQ(CodeOf<PLTGADecoder>(With(tga, 2, {5}), &text), 2);
    EXPECT_EQ(text, "Decoder error: Unknown TGA image type.\n");
    EXPECT_EQ(CodeOf<PLTGADecoder>(With(tga, 2, {0}), &text), 2);  // "no image" passes detection
    EXPECT_EQ(Code(With(tga, 2, {0})), 2);
}

TEST(TgaReader, HostileHeaders) {
    const Bytes rgb = ReadBytes("tga_rgb24.tga");
    const Bytes rle = ReadBytes("tga_rgb24_rle.tga");
    const Bytes pal = ReadBytes("tga_pal.tga");
    ExpectCodes({
        {"pixels cut short", Cut(rgb, rgb.size() - 1), 11},
        {"packets cut short", Cut(rle, rle.size() - 2), 11},
        {"image id longer than the file", With(Cut(rgb, 40), 0, {200}), 11},
        {"colour map longer than the file", With(pal, 5, {0xFF, 0xFF}), 11},
        {"colour-mapped without a map", With(pal, 1, {0}), 2},
        {"16-bit indices", With(pal, 16, {16}), 6},
        {"grey of 16 bits", With(ReadBytes("tga_grey.tga"), 16, {16}), 6},
        {"zero width", With(rgb, 12, {0, 0}), 2},
        // 65535 x 65535 at 32 bits is past the ceiling, whatever the file holds.
        {"absurd size", With(rle, 12, {0xFF, 0xFF, 0xFF, 0xFF, 32}), 10},
    });
}

TEST(TgaReader, RunsNeverPassTheLastPixel) {
    // One run packet of 128 pixels for a 2 x 2 image, then garbage.
    Bytes tga(18, 0);
    tga[2] = 11, tga[12] = 2, tga[14] = 2, tga[16] = 8;
    for (uint8_t b : {0xFF, 0x40, 0xFF, 0x41}) tga.push_back(b);
    PLDataSource source(tga.data(), tga.size());
    PLAnyBmp bmp;
    PLAnyPicDecoder().DecodeSourceInto(source, "image", bmp);
    EXPECT_EQ(bmp.Rows()[0][0], 0x40);
    EXPECT_EQ(bmp.Rows()[1][1], 0x40);
}

TEST(PcxReader, PlaneLayouts) {
    const Bytes pcx = ReadBytes("pcx_planes4.pcx");
    std::string text;
    EXPECT_EQ(Code(With(pcx, 65, {5}), &text), 7);
    EXPECT_EQ(text, "Decoder error: Can't handle more than 4 planes.\n");
    EXPECT_EQ(Code(With(pcx, 3, {2})), 7);   // 2 bits in 4 planes
    EXPECT_EQ(Code(With(pcx, 3, {16})), 7);  // 16 bits in 4 planes
}

TEST(PcxReader, HostileHeaders) {
    const Bytes pcx = ReadBytes("pcx_rgb24.pcx");
    ExpectCodes({
        {"data cut short", Cut(pcx, 140), 11},
        {"header cut short", Cut(pcx, 100), 11},
        {"no planes", With(pcx, 65, {0}), 2},
        {"lines shorter than the image", With(pcx, 66, {4, 0}), 2},
        {"xMax before xMin", With(pcx, 4, {20, 0}), 2},
        // 65535 x 65536 pixels in four 8-bit planes is past the ceiling.
        {"absurd size", With(With(pcx, 8, {0xFE, 0xFF, 0xFF, 0xFF}), 65, {4, 0xFF, 0xFF}), 10},
    });
    // An uncompressed file (which detection does not take for PCX) that lacks its lines fails
    // before allocating for them.
    EXPECT_EQ(CodeOf<PLPCXDecoder>(With(Cut(pcx, 200), 2, {0})), 11);
    EXPECT_EQ(CodeOf<PLPCXDecoder>(With(pcx, 2, {2})), 2);
}

TEST(PcxReader, EightBitsWithoutPaletteAreGrey) {
    Bytes pcx = ReadBytes("pcx_pal8.pcx");
    pcx[pcx.size() - 769] = 0;  // the marker is gone
    PLDataSource source(pcx.data(), pcx.size());
    PLAnyBmp bmp;
    PLAnyPicDecoder().DecodeSourceInto(source, "image", bmp);
    EXPECT_EQ(bmp.Palette()[200], PLPixel32(200, 200, 200, 255));
}

TEST(NetpbmReaders, HostileHeaders) {
    ExpectCodes({
        {"maxval 0", Text("P5 1 1 0 x"), 2},
        {"maxval 65536", Text("P5 1 1 65536 xx"), 2},
        {"letters for a size", Text("P5 a 1 255 x"), 2},
        {"no space after the magic", Text("P51 1 255 x"), 2},
        {"header ends early", Text("P6 1 1"), 11},
        {"raster cut short", Text("P6 2 1 255 abcde"), 11},
        {"16-bit raster cut short", Text("P5 2 1 1000 abc"), 11},
        {"plain raster cut short", Text("P2 3 1 255 1 2"), 11},
        {"a word in a plain raster", Text("P2 2 1 255 1 two "), 2},
        {"zero height", Text("P5 1 0 255 "), 2},
        {"size beyond int", Text("P5 99999999999 1 255 x"), 10},
        {"absurd size", Text("P6 60000 60000 255 x"), 10},
        {"large size, small file", Text("P5 30000 30000 255 x"), 11},
    });
}

TEST(NetpbmReaders, SamplesAboveMaxvalAreMaxval) {
    const Bytes pgm = Text("P2\n3 1\n10\n0 5 99\n");
    PLDataSource source(pgm.data(), pgm.size());
    PLAnyBmp bmp;
    PLAnyPicDecoder().DecodeSourceInto(source, "image", bmp);
    EXPECT_EQ(bmp.Rows()[0][0], 0);
    EXPECT_EQ(bmp.Rows()[0][1], 128);  // 5 * 255 / 10 rounded
    EXPECT_EQ(bmp.Rows()[0][2], 255);
}

TEST(NetpbmReaders, EachReaderTakesOnlyItsOwnFormat) {
    EXPECT_EQ(CodeOf<PLPGMDecoder>(ReadBytes("rgb.ppm")), 1);
    EXPECT_EQ(CodeOf<PLPGMDecoder>(ReadBytes("grey.pgm")), 0);
}

TEST(PsdReader, RefusedVariants) {
    std::string text;
    EXPECT_EQ(Code(ReadBytes("psd_cmyk.psd"), &text), 6);
    EXPECT_EQ(text, "Decoder error: This PSD color mode is not supported.\n");
    const Bytes psd = ReadBytes("psd_rgb16_raw.psd");
    ExpectCodes({
        {"32-bit samples", With(psd, 22, {0, 32}), 6},
        {"large document", With(psd, 4, {0, 2}), 6},
        {"version 3", With(psd, 4, {0, 3}), 2},
        {"Lab", With(psd, 24, {0, 9}), 6},
        {"12-bit samples", With(psd, 22, {0, 12}), 6},
        {"bitmap mode at 8 bits", With(psd, 24, {0, 0}), 2},
        {"RGB of two channels", With(psd, 12, {0, 2}), 2},
        {"no channels", With(psd, 12, {0, 0}), 2},
    });
}

TEST(PsdReader, HostileSections) {
    const Bytes raw = ReadBytes("psd_rgb16_raw.psd");
    const Bytes rle = ReadBytes("psd_rgba_extra.psd");
    ExpectCodes({
        {"raw data cut short", Cut(raw, raw.size() - 1), 11},
        // The last 14 bytes are the spot channel's rows, which the reader does not need.
        {"packed data cut short", Cut(rle, rle.size() - 20), 11},
        {"unneeded channel cut short", Cut(rle, rle.size() - 1), 0},
        {"colour-mode section longer than the file", With(raw, 26, {0x7F, 0xFF, 0xFF, 0xFF}), 11},
        {"absurd size", With(rle, 14, {0, 4, 0, 0, 0, 4, 0, 0}), 10},
        {"beyond version 2's size", With(rle, 14, {0x7F, 0, 0, 0}), 10},
    });
    // A packed row that claims more bytes than the file holds: the first row count follows
    // the three length-prefixed sections and the compression word.
    const Bytes psd = ReadBytes("psd_rgb_rle.psd");
    size_t at = 26;
    for (int section = 0; section < 3; ++section) at += 4 + PLReadBE32(&psd.at(at));
    ASSERT_EQ(PLReadBE16(&psd.at(at)), 1);
    EXPECT_EQ(Code(With(psd, at + 2, {0xFF, 0xFF})), 11);
}

TEST(SgiReader, HostileHeaders) {
    const Bytes sgi = ReadBytes("sgi_rgb.sgi");
    const Bytes rle = ReadBytes("sgi_rgb_rle.sgi");
    ExpectCodes({
        {"verbatim data cut short", Cut(sgi, sgi.size() - 1), 11},
        {"header cut short", Cut(sgi, 300), 11},
        {"three bytes per sample", With(sgi, 3, {3}), 2},
        {"unknown storage", With(sgi, 2, {2}), 2},
        {"dimension 4", With(sgi, 4, {0, 4}), 2},
        {"five channels", With(sgi, 10, {0, 5}), 6},
        {"colour-map file", With(sgi, 107, {3}), 6},
        {"zero width", With(sgi, 6, {0, 0}), 2},
        {"row start beyond the file", With(rle, 512, {0x7F, 0, 0, 0}), 11},
        {"row tables cut short", Cut(rle, 520), 11},
        {"absurd size", With(rle, 6, {0xFF, 0xFF, 0xFF, 0xFF, 0, 4}), 10},
    });
}

TEST(SgiReader, RunsStayInsideTheirRow) {
    // A 2 x 1 grey RLE file whose only row claims a run of 100 samples.
    Bytes sgi(512, 0);
    sgi[0] = 0x01, sgi[1] = 0xDA, sgi[2] = 1, sgi[3] = 1, sgi[5] = 2;
    sgi[7] = 2, sgi[9] = 1, sgi[11] = 1;
    const uint8_t tables[] = {0, 0, 2, 8, 0, 0, 0, 3, 100, 7, 0};
    sgi.insert(sgi.end(), std::begin(tables), std::end(tables));
    EXPECT_EQ(Code(sgi), 2);
    sgi[520] = 2;  // a run of two: the row is complete
    EXPECT_EQ(Code(sgi), 0);
}

TEST(IffReader, HostileChunks) {
    const Bytes iff = ReadBytes("iff_pal16.iff");   // compressed
    const Bytes raw = ReadBytes("iff_pal16_raw.iff");
    ExpectCodes({
        {"body cut short", Cut(iff, iff.size() - 4), 11},
        {"raw body cut short", Cut(raw, raw.size() - 4), 11},
        {"not a picture", With(iff, 8, {'A', 'C', 'B', 'M'}), 6},
        {"no BMHD", With(iff, 12, {'X'}), 2},
        {"no BODY", With(iff, Find(iff, "BODY"), {'X'}), 2},
        {"chunk longer than the file", With(iff, 16, {0x7F, 0xFF, 0xFF, 0xFF}), 11},
        {"nine bitplanes", With(iff, 28, {9}), 6},
        {"unknown compression", With(iff, 30, {2}), 6},
        {"zero width", With(iff, 20, {0, 0}), 2},
        {"absurd size", With(iff, 20, {0xFF, 0xFF, 0xFF, 0xFF}), 10},
    });
}

TEST(PictReader, RefusedAndHostilePictures) {
    std::string text;
    EXPECT_EQ(Code(ReadBytes("pict_empty.pict"), &text), 2);
    EXPECT_EQ(text, "Decoder error: The PICT file holds no image.\n");
    // Offsets of the direct pixel map after the version 2 header: 552 opcode, 554 base
    // address, 558 row bytes, 560 bounds, 570 pack type, 586 pixel size.
    const Bytes direct = ReadBytes("pict_rgb32_pack1.pict");
    const Bytes jpeg = ReadBytes("pict_jpeg.pict");
    const Bytes packed = ReadBytes("pict_pal8.pict");  // colour table size at 618
    ExpectCodes({
        {"rows cut short", Cut(direct, direct.size() - 10), 11},
        {"opcodes cut short", Cut(ReadBytes("pict_empty.pict"), 555), 11},
        {"version 1 cut short", Cut(ReadBytes("pict_v1_bits.pict"), 560), 11},
        {"32 bits in pack type 3", With(direct, 570, {0, 3}), 6},
        {"24-bit pixels", With(direct, 586, {0, 24}), 6},
        {"empty bounds", With(direct, 564, {0, 0}), 2},
        {"absurd size", With(direct, 560, {0x80, 0, 0x80, 0, 0x7F, 0xFF, 0x7F, 0xFF}), 10},
        {"QuickTime without JPEG", With(jpeg, Find(jpeg, "jpeg"), {'r', 'l', 'e', ' '}), 6},
        {"clip region of one byte", With(ReadBytes("pict_rgb16_rgn.pict"), 556, {0, 1}), 2},
        {"colour table of 257 entries", With(packed, 618, {1, 0}), 2},
    });
}

}  // namespace

// Headers that ask for far more than their file holds (hostile/make_hostile_own.py): each read
// fails before the bitmap is allocated, and at once.
TEST(OwnReaders, DataTheFileCannotHoldIsRefusedBeforeAllocating) {
    const struct {
        const char* file;
        int code;
    } cases[] = {
        {"bmp_huge_uncompressed.bmp", 11}, {"bmp_rle8_unterminated.bmp", 11},
        {"tga_rle_huge.tga", 11},          {"pcx_rle_huge.pcx", 11},
        {"psd_rle_empty_rows.psd", 11},    {"sgi_rows_beyond_end.sgi", 11},
        {"iff_byterun_huge.iff", 11},      {"pict_packed_huge.pict", 11},
    };
    for (const auto& c : cases) {
        const Bytes bytes = ReadBytes(std::string("hostile/") + c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        PLAnyBmp bmp;
        const int width = bmp.Width();
        const auto start = std::chrono::steady_clock::now();
        const int code = DecodeBytesError(bytes, bmp, c.file).Code();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(code, c.code) << c.file;
        EXPECT_EQ(bmp.Width(), width) << c.file << ": the bitmap was allocated";
        EXPECT_LT(took.count(), 1.0) << c.file;
    }
}

// Valid files at the limits that the checks above draw: run-length data as dense as the format
// allows, and a bitmap whose last row lacks its padding.
TEST(OwnReaders, DensestRunLengthDataStillLoads) {
    // A 128 x 2 Targa of two packets, 5 bytes each (the least a packet can give 128 pixels in).
    Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0, 2, 0, 32, 0x28};
    for (int row = 0; row < 2; ++row) tga.insert(tga.end(), {0xFF, 1, 2, 3, 4});
    EXPECT_EQ(Code(tga), 0);
    EXPECT_EQ(Code(Cut(tga, tga.size() - 1)), 11);

    // A 126 x 1 grey PCX in two runs of 63.
    Bytes pcx(128, 0);
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[8] = 125, pcx[65] = 1, pcx[66] = 126;
    pcx.insert(pcx.end(), {0xFF, 7, 0xFF, 9});
    EXPECT_EQ(Code(pcx), 0);
    EXPECT_EQ(Code(Cut(pcx, pcx.size() - 1)), 11);

    // A 1 x 3 24-bit bitmap whose last row stops after its pixel.
    Bytes bmp = With(ReadBytes("rgb24.bmp"), 18, {1, 0, 0, 0, 3, 0, 0, 0});
    bmp.resize(PLReadLE32(bmp.data() + 10) + 4 + 4 + 3);
    EXPECT_EQ(Code(bmp), 0);
    EXPECT_EQ(Code(Cut(bmp, bmp.size() - 1)), 11);
}
