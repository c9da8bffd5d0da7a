// The metafile reader: the hand-built fixtures' natural size and chosen pixels, and record
// streams built here to probe sizes, failures and hostile records.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLByteOrder.h"
#include "PLDataSource.h"
#include "PLTextException.h"
#include "PLWinBmp.h"
#include "test_images.h"

namespace {

constexpr PLPixel32 kWhite(255, 255, 255), kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255),
    kBlack(0, 0, 0), kYellow(255, 255, 0), kMagenta(255, 0, 255), kCyan(0, 255, 255),
    kOrange(255, 128, 0);

struct Probe {
    int x;
    int y;
    PLPixel32 colour;
    const char* what;
};

struct FixtureCase {
    const char* file;
    int width;
    int height;
    std::vector<Probe> probes;
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

std::string Describe(PLPixel32 p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) +
           ", " + std::to_string(p.a) + ")";
}

class MetafileFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(MetafileFixture, PlaysAtNaturalSize) {
    const FixtureCase& c = GetParam();
    for (bool winBmp : {false, true}) {
        PLAnyBmp anyBmp;
        PLWinBmp dib;
        PLBmp& bmp = winBmp ? static_cast<PLBmp&>(dib) : anyBmp;
        try {
            PLAnyPicDecoder().DecodeFileInto(DataPath(c.file), bmp);
        } catch (const PLTextException& e) {
            FAIL() << "code " << e.Code() << ": " << e.Text();
        }
        ASSERT_EQ(bmp.Width(), c.width);
        ASSERT_EQ(bmp.Height(), c.height);
        EXPECT_EQ(bmp.Format(), PLPixelFormat::X8R8G8B8);
        EXPECT_EQ(bmp.Resolution(), (PLPoint{96, 96}));
        for (const Probe& p : c.probes) {
            EXPECT_EQ(Describe(PixelAt(bmp, p.x, p.y)), Describe(p.colour))
                << p.what << " at " << p.x << ", " << p.y << (winBmp ? " (PLWinBmp)" : "");
        }
    }
}

// Both fixtures draw the same picture in logical units of a tenth of a pixel.
const std::vector<Probe> kCommonProbes = {
    {2, 2, kWhite, "background"},
    {30, 25, kRed, "rectangle's inside"},
    {10, 25, kBlue, "rectangle's left outline"},
    {30, 10, kBlue, "rectangle's top outline"},
    {80, 30, kGreen, "ellipse's centre"},
    {62, 12, kWhite, "outside the ellipse, inside its box"},
    {40, 55, kBlack, "polyline"},
    {40, 54, kBlack, "polyline, 4 pixels wide"},
    {40, 60, kWhite, "below the polyline"},
    {90, 67, kYellow, "bitmap's top left"},
    {110, 67, kMagenta, "bitmap's top right"},
    {90, 82, kCyan, "bitmap's bottom left"},
    {110, 82, kBlack, "bitmap's bottom right"},
};

std::vector<Probe> With(std::vector<Probe> probes, std::initializer_list<Probe> more) {
    probes.insert(probes.end(), more);
    return probes;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MetafileFixture,
    testing::Values(FixtureCase{"shapes.wmf", 128, 96,
                                With(kCommonProbes, {{125, 50, kWhite, "right of the bitmap"}})},
                    FixtureCase{
                        "shapes.emf", 120, 96,
                        With(kCommonProbes,
                             {{55, 30, kWhite, "where the ellipse was before the world transform"},
                              {95, 30, kGreen, "ellipse moved by the world transform"},
                              {20, 85, kOrange, "filled path"},
                              {40, 85, kWhite, "beside the path"}})}));

// --- Metafiles built here --------------------------------------------------------------------

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A Windows metafile record: function and 16-bit parameters (the size is computed).
Bytes WmfRecord(uint16_t function, std::initializer_list<int> words, const Bytes& tail = {}) {
    Bytes r;
    Put32(r, static_cast<uint32_t>(3 + words.size() + tail.size() / 2));
    Put16(r, function);
    for (int w : words) Put16(r, w);
    r.insert(r.end(), tail.begin(), tail.end());
    return r;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A placeable header for the box (0, 0, right, bottom) at unitsPerInch, or nothing.
Bytes Placeable(int left, int top, int right, int bottom, int unitsPerInch) {
    Bytes b;
    Put32(b, 0x9AC6CDD7);
    Put16(b, 0);
    for (int v : {left, top, right, bottom, unitsPerInch}) Put16(b, v);
    Put32(b, 0);
    Put16(b, 0);  // checksum: not checked
    return b;
}

Bytes Wmf(const Bytes& placeable, std::initializer_list<Bytes> records) {
    Bytes body = Concat(records);
    const Bytes eof = WmfRecord(0x0000, {});
    body.insert(body.end(), eof.begin(), eof.end());
    Bytes header;
    for (int v : {1, 9, 0x0300}) Put16(header, v);
    Put32(header, static_cast<uint32_t>((18 + body.size()) / 2));
    Put16(header, 1);
    Put32(header, 0);
    Put16(header, 0);
    return Concat({placeable, header, body});
}

// A red brush selected into slot 0 and a null pen in slot 1.
const Bytes kRedBrush = Concat({WmfRecord(0x02FC, {0, 0x00FF, 0x0000, 0}), WmfRecord(0x012D, {0}),
                                WmfRecord(0x02FA, {5, 0, 0, 0, 0}), WmfRecord(0x012D, {1})});

Bytes WmfRectangle(int left, int top, int right, int bottom) {
    return WmfRecord(0x041B, {bottom, right, top, left});
}

// Decodes bytes as a file named name; throws what the reader throws.
void Decode(const Bytes& bytes, PLBmp& bmp, const char* name = "picture.wmf") {
    PLDataSource source(bytes.data(), bytes.size());
    PLAnyPicDecoder().DecodeSourceInto(source, name, bmp);
}

int DecodeError(const Bytes& bytes, const char* name = "picture.wmf") {
    PLAnyBmp bmp;
    try {
        Decode(bytes, bmp, name);
    } catch (const PLTextException& e) {
        return e.Code();
    }
    return 0;
}

TEST(Metafile, PlainWindowsMetafileFillsTheDefaultSize) {
    // No placeable header: 320 x 200, with the picture's own window stretched over it.
    const Bytes wmf =
        Wmf({}, {WmfRecord(0x020C, {100, 100}), kRedBrush, WmfRectangle(0, 0, 50, 50)});
    PLAnyBmp bmp;
    Decode(wmf, bmp);
    EXPECT_EQ(bmp.Width(), 320);
    EXPECT_EQ(bmp.Height(), 200);
    EXPECT_EQ(bmp.Resolution(), (PLPoint{0, 0}));
    EXPECT_EQ(PixelAt(bmp, 150, 90), kRed);
    EXPECT_EQ(PixelAt(bmp, 170, 110), kWhite);
}

TEST(Metafile, EmptyBoundingBoxGivesDefaultSides) {
    const Bytes wmf = Wmf(Placeable(0, 0, 0, 1440, 1440), {kRedBrush, WmfRectangle(0, 0, 10, 10)});
    PLAnyBmp bmp;
    Decode(wmf, bmp);
    EXPECT_EQ(bmp.Width(), 320);
    EXPECT_EQ(bmp.Height(), 96);
}

TEST(Metafile, DataThatDrawsNothingFailsWithCode6) {
    const Bytes text = WmfRecord(0x0521, {2, 'H' | ('i' << 8), 10, 10});  // TextOut: not drawn
    const Bytes cases[] = {
        Wmf(Placeable(0, 0, 100, 100, 96), {}),
        Wmf(Placeable(0, 0, 100, 100, 96), {kRedBrush, text}),
        // The only drawing record lies beyond a record that claims more bytes than there are.
        Wmf({}, {WmfRecord(0x0201, {0, 0}), Bytes{0xFF, 0xFF, 0, 0, 0x1B, 0x04},
                 WmfRectangle(0, 0, 1, 1)}),
        Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 't', 'a', 'f', 'i', 'l', 'e'},
    };
    for (const Bytes& bytes : cases) {
        EXPECT_EQ(DecodeError(bytes), 6);
        EXPECT_EQ(DecodeError(bytes, "PICTURE.EMF"), 6);
    }
}

TEST(Metafile, AbsurdNaturalSizeFailsWithCode10BeforeTheBitmapChanges) {
    // 65535 units at one per inch: 6.3 million pixels each way.
    const Bytes wmf =
        Wmf(Placeable(-32768, -32768, 32767, 32767, 1), {kRedBrush, WmfRectangle(0, 0, 1, 1)});
    PLAnyBmp bmp;
    try {
        Decode(wmf, bmp);
        FAIL() << "decoded a picture of " << bmp.Width() << " x " << bmp.Height();
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.Code(), 10);
        EXPECT_EQ(e.Text(), "Out of memory creating bitmap.");
    }
    EXPECT_EQ(bmp.Width(), 16);  // untouched
}

TEST(Metafile, PictureWiderThanOneCairoSurfaceIsDrawnWhole) {
    // 32767 units at 48 per inch: 65534 pixels wide, drawn in two tiles.
    const Bytes wmf = Wmf(Placeable(0, 0, 32767, 2, 48), {kRedBrush, WmfRectangle(0, 0, 32767, 1),
                                                          WmfRectangle(16000, 1, 16500, 2)});
    PLAnyBmp bmp;
    Decode(wmf, bmp);
    ASSERT_EQ(bmp.Width(), 65534);
    ASSERT_EQ(bmp.Height(), 4);
    for (int x : {0, 32766, 32767, 40000, 65533}) EXPECT_EQ(PixelAt(bmp, x, 0), kRed) << x;
    EXPECT_EQ(PixelAt(bmp, 31999, 3), kWhite);
    EXPECT_EQ(PixelAt(bmp, 32000, 3), kRed);
    EXPECT_EQ(PixelAt(bmp, 32999, 3), kRed);
    EXPECT_EQ(PixelAt(bmp, 33000, 3), kWhite);
}

// A 96 x 96-pixel Windows metafile (one unit a pixel) with the given records.
std::unique_ptr<PLAnyBmp> Play96(std::initializer_list<Bytes> records) {
    auto bmp = std::make_unique<PLAnyBmp>();
    Decode(Wmf(Placeable(0, 0, 96, 96, 96), records), *bmp);
    return bmp;
}

const Bytes kGreenBrush =
    Concat({WmfRecord(0x02FC, {0, 0xFF00, 0x0000, 0}), WmfRecord(0x012D, {2})});

TEST(Metafile, PixelsAndOutlinesLandAlikeInTopDownAndBottomUpBitmaps) {
    const Bytes wmf = Wmf(Placeable(0, 0, 96, 96, 96),
                          {WmfRecord(0x041F, {0x00FF, 0x0000, 0, 0}),    // SetPixel(0, 0), red
                           WmfRecord(0x041F, {0xFF00, 0x0000, 95, 95}),  // SetPixel(95, 95), green
                           WmfRecord(0x0214, {40, 10}), WmfRecord(0x0213, {40, 80})});  // line
    PLAnyBmp anyBmp;
    PLWinBmp dib;
    for (PLBmp* bmp : {static_cast<PLBmp*>(&anyBmp), static_cast<PLBmp*>(&dib)}) {
        Decode(wmf, *bmp);
        EXPECT_EQ(PixelAt(*bmp, 0, 0), kRed);
        EXPECT_EQ(PixelAt(*bmp, 95, 95), kGreen);
        EXPECT_EQ(PixelAt(*bmp, 1, 1), kWhite);
        EXPECT_EQ(PixelAt(*bmp, 50, 40), kBlack);
        EXPECT_EQ(PixelAt(*bmp, 50, 39), kWhite);
        EXPECT_EQ(PixelAt(*bmp, 50, 41), kWhite);
    }
}

TEST(Metafile, ClippingFollowsSavedStates) {
    const auto bmp = Play96({kRedBrush, WmfRecord(0x001E, {}),   // SaveDC
                             WmfRecord(0x0416, {48, 48, 0, 0}),  // IntersectClipRect
                             WmfRecord(0x0415, {24, 24, 0, 0}),  // ExcludeClipRect
                             WmfRectangle(0, 0, 96, 96), WmfRecord(0x0127, {-1}),  // RestoreDC
                             kGreenBrush, WmfRectangle(48, 48, 96, 96)});
    EXPECT_EQ(PixelAt(*bmp, 12, 12), kWhite);  // excluded
    EXPECT_EQ(PixelAt(*bmp, 36, 36), kRed);
    EXPECT_EQ(PixelAt(*bmp, 60, 20), kWhite);  // outside the clip
    EXPECT_EQ(PixelAt(*bmp, 72, 72), kGreen);  // the clip went with the restored state
}

TEST(Metafile, PolygonFillModes) {
    const Bytes squares =
        WmfRecord(0x0538, {2, 4, 4, 0, 0, 96, 0, 96, 96, 0, 96, 24, 24, 72, 24, 72, 72, 24, 72});
    const auto alternate = Play96({kRedBrush, squares});
    EXPECT_EQ(PixelAt(*alternate, 10, 10), kRed);
    EXPECT_EQ(PixelAt(*alternate, 48, 48), kWhite);
    const auto winding = Play96({kRedBrush, WmfRecord(0x0106, {2}), squares});
    EXPECT_EQ(PixelAt(*winding, 48, 48), kRed);
}

TEST(Metafile, PieTakesItsSectorCounterClockwise) {
    // From the right-hand point to the top one: the upper right quarter.
    const auto bmp = Play96({kRedBrush, WmfRecord(0x081A, {0, 48, 48, 96, 96, 96, 0, 0})});
    EXPECT_EQ(PixelAt(*bmp, 72, 24), kRed);
    for (auto [x, y] : {std::pair{24, 24}, {24, 72}, {72, 72}})
        EXPECT_EQ(PixelAt(*bmp, x, y), kWhite);
}

TEST(Metafile, HatchedBrushShowsTheBackgroundWhenOpaque) {
    const Bytes hatched =
        Concat({WmfRecord(0x02FC, {2, 0x0000, 0x00FF, 4}), WmfRecord(0x012D, {2})});
    const Bytes greenBackground = WmfRecord(0x0201, {0xFF00, 0x0000});
    for (bool opaque : {true, false}) {
        const auto bmp = Play96({kRedBrush, hatched, greenBackground,
                                 WmfRecord(0x0102, {opaque ? 2 : 1}), WmfRectangle(0, 0, 96, 96)});
        int hatch = 0, ground = 0, other = 0;
        for (int y = 8; y < 88; ++y) {
            for (int x = 8; x < 88; ++x) {
                const PLPixel32 p = PixelAt(*bmp, x, y);
                if (p == kBlue) {
                    ++hatch;
                } else if (p == (opaque ? kGreen : kWhite)) {
                    ++ground;
                } else {
                    ++other;
                }
            }
        }
        EXPECT_GT(hatch, 0) << opaque;
        EXPECT_GT(ground, hatch) << opaque;
        EXPECT_EQ(other, 0) << opaque;
    }
}

TEST(Metafile, DrawingBeyondTheWorkBudgetIsLeftOut) {
    // Ten thousand fills of the whole picture spend the budget (64 pictures' worth of pixels
    // plus a floor of 2^26); the last rectangle is not drawn, and the read still succeeds.
    Bytes fills;
    for (int i = 0; i < 10000; ++i) {
        const Bytes fill = WmfRectangle(0, 0, 96, 96);
        fills.insert(fills.end(), fill.begin(), fill.end());
    }
    const auto bmp = Play96({kRedBrush, fills, kGreenBrush, WmfRectangle(0, 0, 10, 10)});
    EXPECT_EQ(PixelAt(*bmp, 5, 5), kRed);
}

// Records that lie about their contents: each is played after a red rectangle over the top
// left quarter and followed by nothing, and must neither crash nor spoil that rectangle.
TEST(Metafile, HostileWindowsRecordsAreSkipped) {
    Bytes hugeDib;  // a 30000 x 30000 bitmap header without pixels
    for (uint32_t v : {40u, 30000u, 30000u}) Put32(hugeDib, v);
    Put16(hugeDib, 1);
    Put16(hugeDib, 24);
    for (int i = 0; i < 6; ++i) Put32(hugeDib, 0);
    Bytes manySaves;
    for (int i = 0; i < 5000; ++i) {
        const Bytes save = WmfRecord(0x001E, {});
        manySaves.insert(manySaves.end(), save.begin(), save.end());
    }
    const Bytes cases[] = {
        WmfRecord(0x0324, {1000, 0, 0, 10, 10}),          // polygon: 1000 points promised
        WmfRecord(0x0538, {3, 2, 60000, 2, 0, 0, 5, 5}),  // poly-polygon counts beyond
        WmfRecord(0x0538, {30000}),                       // count array missing
        WmfRecord(0x012D, {9999}),                        // select a missing object
        WmfRecord(0x01F0, {60000}),                       // delete a missing object
        WmfRecord(0x0127, {-100}),                        // restore without saves
        WmfRecord(0x0127, {3}),
        manySaves,
        WmfRecord(0x020C, {0, 0}),  // zero window extent
        Concat({WmfRecord(0x020C, {1, 1}), WmfRectangle(-32768, -32768, 32767, 32767)}),
        WmfRecord(0x0F43, {0x20, 0xCC, 0, 30000, 30000, 0, 0, 10, 10, 0, 0}, hugeDib),
        WmfRecord(0x0F43, {0x20, 0xCC, 0, 1, 1, 0, 0, 10, 10, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}),
        WmfRecord(0x0B41, {0x20, 0xCC, 2, 2, 0, 0, 10, 10, 0, 0}, Bytes{40, 0, 0, 0}),
        WmfRecord(0x0142, {5, 0}),                          // pattern brush without bitmap
        WmfRecord(0x0817, {0, 0, 0, 0, 0, 0, 0, 0}),        // arc in an empty box
        WmfRecord(0x061C, {-32768, -32768, 50, 50, 0, 0}),  // round rectangle, huge corners
        Bytes{3, 0, 0, 0, 0x1B, 0x04},                      // rectangle without parameters
        Bytes{0, 0, 0, 0, 0x1B, 0x04},                      // a record of size 0: the end
        Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x1B, 0x04, 1, 2},    // beyond the end
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Bytes wmf =
            Wmf(Placeable(0, 0, 96, 96, 96), {kRedBrush, WmfRectangle(0, 0, 48, 48), cases[i]});
        PLAnyBmp bmp;
        ASSERT_NO_THROW(Decode(wmf, bmp)) << "case " << i;
        EXPECT_EQ(PixelAt(bmp, 10, 10), kRed) << "case " << i;
    }
}

// --- Enhanced metafiles built here -----------------------------------------------------------

Bytes EmfRecord(uint32_t type, std::initializer_list<uint32_t> values) {
    Bytes r;
    Put32(r, type);
    Put32(r, static_cast<uint32_t>(8 + 4 * values.size()));
    for (uint32_t v : values) Put32(r, v);
    return r;
}

// An enhanced metafile whose bounds are 100 x 100 pixels (no frame), drawing a red rectangle
// over the top left quarter before the given records.
Bytes Emf(std::initializer_list<Bytes> records) {
    const Bytes body =
        Concat({EmfRecord(39, {1, 0, 0x0000FF, 0}), EmfRecord(37, {1}), EmfRecord(37, {0x80000008}),
                EmfRecord(43, {0, 0, 50, 50}), Concat(records), EmfRecord(14, {0, 16, 20})});
    Bytes header;
    Put32(header, 1);
    Put32(header, 88);
    for (uint32_t v : {0u, 0u, 99u, 99u, 0u, 0u, 0u, 0u, 0x464D4520u, 0x10000u}) Put32(header, v);
    Put32(header, static_cast<uint32_t>(88 + body.size()));
    Put32(header, 10);
    Put16(header, 2);
    Put16(header, 0);
    for (uint32_t v : {0u, 0u, 0u, 1024u, 768u, 320u, 240u}) Put32(header, v);
    return Concat({header, body});
}

TEST(Metafile, EnhancedBoundsWithoutFrameGiveTheSizeInPixels) {
    PLAnyBmp bmp;
    Decode(Emf({}), bmp, "picture.emf");
    EXPECT_EQ(bmp.Width(), 100);
    EXPECT_EQ(bmp.Height(), 100);
    EXPECT_EQ(bmp.Resolution(), (PLPoint{0, 0}));
    EXPECT_EQ(PixelAt(bmp, 25, 25), kRed);
    EXPECT_EQ(PixelAt(bmp, 75, 75), kWhite);
}

TEST(Metafile, HostileEnhancedRecordsAreSkipped) {
    const uint32_t nan = 0x7FC00000;
    const Bytes cases[] = {
        EmfRecord(3, {0, 0, 0, 0, 0x7FFFFFFF, 1, 2}),  // polygon: count beyond
        EmfRecord(8, {0, 0, 0, 0, 2, 4, 3, 3, 0, 0}),  // counts that do not add up
        EmfRecord(8, {0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF}),
        EmfRecord(91, {0, 0, 0, 0, 1, 0x40000000, 0x40000000}),
        EmfRecord(35, {nan, 0, 0, nan, 0, 0}),  // world transform of NaNs
        EmfRecord(36, {0, 0, 0, 0, 0, 0, 4}),   // a singular one
        EmfRecord(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0xFFFFFF00, 40, 80, 8, 0, 0xCC0020, 10, 10}),
        EmfRecord(76, {0, 0, 0, 0, 0, 0, 10, 10, 0xCC0020}),       // bit-blt cut short
        EmfRecord(75, {0xFFFFFF00, 1}),                            // clip region beyond the record
        EmfRecord(75, {48, 1, 32, 1, 0x10000000, 0, 0, 0, 0, 0}),  // too many rectangles
        EmfRecord(38, {0xFFFFFFFF, 0, 5, 0, 0}),                   // pen in an absurd slot
        EmfRecord(37, {0x7FFFFFFF}),
        EmfRecord(34, {0x80000000}),  // restore far back
        EmfRecord(44, {0, 0, 10, 10, 0x80000000, 0x80000000}),
        EmfRecord(62, {}),  // fill without a path
        Concat({EmfRecord(59, {}), EmfRecord(54, {0x7FFFFFFF, 0x80000000}), EmfRecord(60, {}),
                EmfRecord(64, {0, 0, 0, 0})}),
        Bytes{0x2B, 0, 0, 0, 10, 0, 0, 0, 0, 0},  // size not a multiple of 4
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        PLAnyBmp bmp;
        ASSERT_NO_THROW(Decode(Emf({cases[i]}), bmp, "picture.emf")) << "case " << i;
        EXPECT_EQ(PixelAt(bmp, 25, 25), kRed) << "case " << i;
    }
}

// A bitmap for a record: BITMAPINFO with green at index 0, and bits of index 0 only. Run-length
// bits (RLE8) end the bitmap at once and are bitsBytes long; plain bits (1 bit a pixel) are
// all there.
struct Dib {
    Bytes info;
    Bytes bits;
};
Dib GreenDib(uint32_t width, uint32_t height, bool runLength, size_t bitsBytes = 0) {
    Dib dib;
    for (uint32_t v : {40u, width, height}) Put32(dib.info, v);
    Put16(dib.info, 1);
    Put16(dib.info, runLength ? 8 : 1);
    for (uint32_t v : {runLength ? 1u : 0u, 0u, 0u, 0u, 1u, 0u}) Put32(dib.info, v);
    Put32(dib.info, 0x0000FF00);
    if (runLength) {
        dib.bits.assign(bitsBytes, 0);
        dib.bits[1] = 1;  // end of bitmap
    } else {
        dib.bits.assign((width + 31) / 32 * 4 * size_t{height}, 0);
    }
    return dib;
}

Bytes EmfWithTail(uint32_t type, std::initializer_list<uint32_t> values, const Dib& dib) {
    Bytes r = EmfRecord(type, values);
    r.insert(r.end(), dib.info.begin(), dib.info.end());
    r.insert(r.end(), dib.bits.begin(), dib.bits.end());
    const uint32_t size = static_cast<uint32_t>(r.size());
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return r;
}

// StretchDIBits of the whole bitmap onto the device rectangle (x, y, w, h).
Bytes EmfStretchDib(const Dib& dib, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    const uint32_t info = 80, infoBytes = static_cast<uint32_t>(dib.info.size());
    const uint32_t width = PLReadLE32(dib.info.data() + 4),
                   height = PLReadLE32(dib.info.data() + 8);
    return EmfWithTail(81,
                       {0, 0, 99, 99, x, y, 0, 0, width, height, info, infoBytes, info + infoBytes,
                        static_cast<uint32_t>(dib.bits.size()), 0, 0xCC0020, w, h},
                       dib);
}

// CreateDibPatternBrushPt into slot index.
Bytes EmfPatternBrush(uint32_t index, const Dib& dib) {
    const uint32_t infoBytes = static_cast<uint32_t>(dib.info.size());
    return EmfWithTail(
        94, {index, 0, 32, infoBytes, 32 + infoBytes, static_cast<uint32_t>(dib.bits.size())}, dib);
}

TEST(Metafile, RunLengthBitmapsAreBoundedByTheirBits) {
    // Beyond 2^16 pixels, a run-length bitmap may give at most 128 pixels for each byte.
    PLAnyBmp bmp;
    Decode(Emf({EmfStretchDib(GreenDib(16, 16, true, 4), 50, 50, 25, 25),
                EmfStretchDib(GreenDib(1024, 1024, true, 8192), 75, 50, 25, 25),
                EmfStretchDib(GreenDib(1024, 1024, true, 8188), 50, 75, 25, 25),
                EmfStretchDib(GreenDib(4096, 4096, true, 4), 75, 75, 25, 25)}),
           bmp, "picture.emf");
    EXPECT_EQ(PixelAt(bmp, 60, 60), kGreen);
    EXPECT_EQ(PixelAt(bmp, 85, 60), kGreen);
    EXPECT_EQ(PixelAt(bmp, 60, 85), kWhite);
    EXPECT_EQ(PixelAt(bmp, 85, 85), kWhite);
}

TEST(Metafile, DecodedBitmapsSpendTheWorkBudget) {
    // A megapixel run-length bitmap costs sixteen of the budget's 2^26 + 64 x 100 x 100 pixels
    // a pixel: the rectangle after ten of them is not drawn.
    const Bytes blit = EmfStretchDib(GreenDib(1024, 1024, true, 8192), 50, 50, 10, 10);
    Bytes blits;
    for (int i = 0; i < 10; ++i) blits.insert(blits.end(), blit.begin(), blit.end());
    PLAnyBmp bmp;
    Decode(Emf({blits, EmfRecord(43, {60, 60, 100, 100})}), bmp, "picture.emf");
    EXPECT_EQ(PixelAt(bmp, 55, 55), kGreen);
    EXPECT_EQ(PixelAt(bmp, 25, 25), kRed);
    EXPECT_EQ(PixelAt(bmp, 80, 80), kWhite);
}

TEST(Metafile, PatternBrushesKeepABoundedNumberOfPixels) {
    // Four megapixel patterns are kept; a fifth is a null brush and paints nothing.
    const Dib dib = GreenDib(1024, 1024, false);
    Bytes brushes;
    for (uint32_t slot = 2; slot < 7; ++slot) {
        const Bytes brush = EmfPatternBrush(slot, dib);
        brushes.insert(brushes.end(), brush.begin(), brush.end());
    }
    PLAnyBmp bmp;
    Decode(Emf({brushes, EmfRecord(37, {5}), EmfRecord(43, {50, 0, 100, 50}), EmfRecord(37, {6}),
                EmfRecord(43, {0, 50, 50, 100})}),
           bmp, "picture.emf");
    EXPECT_EQ(PixelAt(bmp, 75, 25), kGreen);
    EXPECT_EQ(PixelAt(bmp, 25, 75), kWhite);
}

TEST(Metafile, ClippingSpendsABudgetOfItsOwn) {
    // Exclusions of scattered pixels make a clip whose every change costs cairo more: each
    // charges the pieces its clip has accumulated (2, 4, 6, ...) against 2^19. Four rounds of
    // 300 spend it unless each round's saved state is restored, which takes its pieces back.
    Bytes excludes;
    for (int i = 0; i < 300; ++i) {
        const int x = i % 32 * 2, y = i / 32 * 2;
        excludes = Concat({excludes, WmfRecord(0x0415, {y + 1, x + 1, y, x})});
    }
    const Bytes save = WmfRecord(0x001E, {}), restore = WmfRecord(0x0127, {-1});
    Bytes plain, saved;
    for (int i = 0; i < 4; ++i) {
        plain = Concat({plain, excludes});
        saved = Concat({saved, save, excludes, restore});
    }
    const Bytes greenFill = Concat({kGreenBrush, WmfRectangle(64, 64, 96, 96)});
    EXPECT_EQ(PixelAt(*Play96({kRedBrush, plain, greenFill}), 80, 80), kWhite);
    EXPECT_EQ(PixelAt(*Play96({kRedBrush, saved, greenFill}), 80, 80), kGreen);
}

TEST(Metafile, PathBracketGathersABoundedNumberOfPieces) {
    // 10000 ellipses of four curves each come to more than the 2^18 pieces (a curve counting
    // eight) that one path may have: the bracket's fill is not drawn, nor anything after it.
    const Bytes ellipse = EmfRecord(42, {60, 60, 90, 90});
    Bytes ellipses;
    for (int i = 0; i < 10000; ++i) ellipses.insert(ellipses.end(), ellipse.begin(), ellipse.end());
    const Bytes fill = EmfRecord(62, {0, 0, 0, 0});
    const auto play = [&](const Bytes& shapes) {
        PLAnyBmp bmp;
        Decode(Emf({EmfRecord(19, {2}), EmfRecord(59, {}), shapes, EmfRecord(60, {}), fill}), bmp,
               "picture.emf");  // filled by the winding rule
        return PixelAt(bmp, 75, 75);
    };
    EXPECT_EQ(play(ellipse), kRed);
    EXPECT_EQ(play(ellipses), kWhite);
}

TEST(Metafile, ObjectTableReusesFreedSlotsWhenFull) {
    // 65536 fonts fill the table; a brush has no slot until one is deleted, and takes that one.
    // The slots are found at once, not by a search of the table for every record.
    Bytes fonts;
    const Bytes font = WmfRecord(0x02FB, {});
    for (int i = 0; i < 65536; ++i) fonts.insert(fonts.end(), font.begin(), font.end());
    const Bytes greenBrush = WmfRecord(0x02FC, {0, 0xFF00, 0x0000, 0});
    const auto start = std::chrono::steady_clock::now();
    const auto bmp = Play96({fonts, greenBrush, WmfRecord(0x01F0, {7}), greenBrush,
                             WmfRecord(0x012D, {7}), WmfRectangle(0, 0, 48, 48)});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(PixelAt(*bmp, 10, 10), kGreen);
    EXPECT_LT(took.count(), 1.0);
}

// Hostile fixtures (hostile/make_hostile_own.py): records that repeat costly work, played
// quickly.
TEST(Metafile, HostileFixturesPlayQuickly) {
    for (const char* name : {"wmf_many_objects.wmf", "wmf_scattered_clips.wmf",
                             "emf_pattern_brushes.emf", "emf_rle_blits.emf"}) {
        std::ifstream in(DataPath(std::string("hostile/") + name), std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(bytes.empty()) << name;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(DecodeError(bytes, name), 0) << name;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took.count(), 1.0) << name;
    }
}

// Inputs the fuzzer found slow or harmful, kept so that they stay fixed.
TEST(Metafile, FuzzFindingsDecodeQuickly) {
    // A rectangle stroked with a pen of alternate dots 65024 units wide, mostly off the picture.
    const char* findings[] = {"reproducers/fuzz_long_dashes.emf"};
    for (const char* name : findings) {
        std::ifstream in(DataPath(name), std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(bytes.empty()) << name;
        const int code = DecodeError(bytes, name);
        EXPECT_TRUE(code == 0 || code == 6) << name << ": code " << code;
    }
}

// Every prefix of the fixtures (a file cut anywhere) plays what is whole or fails with code 6.
TEST(Metafile, TruncatedFixturesNeverFailOtherwise) {
    for (const char* name : {"shapes.wmf", "shapes.emf"}) {
        std::ifstream in(DataPath(name), std::ios::binary);
        const Bytes whole{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(whole.empty()) << name;
        for (size_t n = 0; n < whole.size(); ++n) {
            const Bytes prefix(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n));
            const int code = DecodeError(prefix, name);
            EXPECT_TRUE(code == 0 || code == 6) << name << " cut at " << n << ": code " << code;
        }
    }
}

}  // namespace
