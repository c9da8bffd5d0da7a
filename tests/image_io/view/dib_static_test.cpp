/*
 * Checks what CDIBStatic paints, by grabbing the widget and comparing single pixels with a picture
 * decoded or built apart from it. Pictures enter through LoadFile or ShowBitmap, and the expected
 * side is brought to A8R8G8B8 so that one comparison serves each source format. Positions follow
 * from the box's geometry: 384 x 416 with a ring one pixel wide, so the interior is 382 x 414
 * starting at 1, 1. The later tests cover failed loads, shrinking, the copies the box holds or
 * hands out, and the flag that decides whether a repaint draws the picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "CDIBStatic.h"
#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLWinBmp.h"
#include "ScratchFolder.h"
#include "srgb_reference.h"

namespace {

const std::string kData = PIXMILL_IMAGE_IO_DATA;

// Background expected around the picture, read from the box's own palette so that the tests do not
// depend on the colours of the desktop style.
QColor Button(const CDIBStatic& box) {
    return box.palette().color(QPalette::Button);
}

// Renders the widget off screen. The fixed 32-bit format makes the result independent of the
// pixmap's native depth.
QImage Grab(CDIBStatic& box) {
    return box.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The file decoded on its own and brought to 32 bits: what the box must show.
std::unique_ptr<PLAnyBmp> Decoded32(const std::string& path) {
    PLAnyBmp decoded;
    PLAnyPicDecoder().DecodeFileInto(path, decoded);
    auto converted = std::make_unique<PLAnyBmp>();
    converted->CopyFrom(decoded, PLPixelFormat::A8R8G8B8);
    return converted;
}

// Every pixel of the image, drawn at its natural size at x, y in the grab.
void ExpectShownAt(const QImage& shot, const PLBmpBase& image, int x, int y) {
    for (int row = 0; row < image.Height(); ++row) {
        const auto* px = reinterpret_cast<const PLPixel32*>(image.Rows()[row]);
        for (int col = 0; col < image.Width(); ++col) {
            const QRgb seen = shot.pixel(x + col, y + row);
            // Alpha is left out of the comparison, since the box draws colours without it.
            ASSERT_EQ(qRed(seen), px[col].GetR()) << "at " << col << "," << row;
            ASSERT_EQ(qGreen(seen), px[col].GetG()) << "at " << col << "," << row;
            ASSERT_EQ(qBlue(seen), px[col].GetB()) << "at " << col << "," << row;
        }
    }
}

// Samples the interior at every seventh pixel in both directions. The loops start at 1 and stop
// before the last row and column because the ring is not the box's to paint.
void ExpectEmpty(CDIBStatic& box) {
    const QImage shot = Grab(box);
    const QRgb button = Button(box).rgb();
    for (int y = 1; y < CDIBStatic::kHeight - 1; y += 7) {
        for (int x = 1; x < CDIBStatic::kWidth - 1; x += 7) {
            ASSERT_EQ(shot.pixel(x, y), button) << "at " << x << "," << y;
        }
    }
}

std::unique_ptr<PLAnyBmp> Solid(int w, int h, PLPixel32 colour) {
    auto bmp = std::make_unique<PLAnyBmp>();
    bmp->Allocate(w, h, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<PLPixel32*>(bmp->Rows()[y]);
        for (int x = 0; x < w; ++x) px[x] = colour;
    }
    return bmp;
}

TEST(CDIBStaticTest, StartsEmptyAt384By416) {
    CDIBStatic box;
    EXPECT_FALSE(box.hasImage());
    EXPECT_EQ(box.size(), QSize(384, 416));
    ExpectEmpty(box);
}

// Each reader's own format goes through the draw from the rows in place.
class CDIBStaticFormatTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CDIBStaticFormatTest, LoadedImageIsDrawnUprightAndCentredAtNaturalSize) {
    const std::string path = kData + "/" + GetParam();
    CDIBStatic box;
    ASSERT_TRUE(box.LoadFile(path));
    EXPECT_TRUE(box.hasImage());
    const QImage shot = Grab(box);
    // 13 x 7 fixtures: x = 1 + (382 - 13) / 2, y = 1 + (414 - 7) / 2.
    ExpectShownAt(shot, *Decoded32(path), 185, 204);
    // The pixels just left of the first column and just below the last row (204 + 7 = 211) must be
    // background, so a picture drawn too large fails here even when its own pixels match.
    EXPECT_EQ(shot.pixel(184, 204), Button(box).rgb());
    EXPECT_EQ(shot.pixel(185, 211), Button(box).rgb());
}

INSTANTIATE_TEST_SUITE_P(Readers, CDIBStaticFormatTest,
                         ::testing::Values("rgb24.bmp",   // R8G8B8
                                           "rgb.jpg",     // R8G8B8 from libjpeg
                                           "pal8.bmp",    // I8 with colour table
                                           "pal4.bmp",    // I8 from 4 bits
                                           "grey8.png",   // L8
                                           "bw.tif",      // L1
                                           "rgba8.png",   // A8R8G8B8
                                           "rgb32.bmp"),  // X8R8G8B8
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts letters, digits and underscores in parameter
                             // names, so "rgb24.bmp" has to become "rgb24_bmp".
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

// A photo with a colour profile is shown in sRGB, as --to-srgb writes it; one whose profile
// cannot be used, as decoded.
TEST(CDIBStaticTest, ProfiledPhotoIsShownConvertedToSrgb) {
    std::ifstream file(kData + "/metadata/wide_rgb.icc", std::ios::binary);
    // The empty braces make a default istreambuf_iterator, which marks the end of the stream, so
    // the vector takes in the whole file.
    const std::vector<uint8_t> profile{std::istreambuf_iterator<char>(file), {}};
    // A missing profile file would give an empty vector. Stopping here keeps that apart from a
    // colour mismatch.
    ASSERT_FALSE(profile.empty());
    for (const bool usable : {true, false}) {
        const std::string path =
            kData + (usable ? "/metadata/photo.jpg" : "/metadata/bad_profile.jpg");
        SCOPED_TRACE(path);
        CDIBStatic box;
        ASSERT_TRUE(box.LoadFile(path));
        std::unique_ptr<PLAnyBmp> expected = Decoded32(path);
        // With the unusable profile the expectation stays as decoded: the load still has to
        // succeed and show the unconverted colours.
        if (usable) expected = SrgbReference(profile, *expected);
        ExpectShownAt(Grab(box), *expected, 1 + (382 - expected->Width()) / 2,
                      1 + (414 - expected->Height()) / 2);
    }
}

TEST(CDIBStaticTest, FoldersMissingPathsAndNonImagesLeaveTheBoxEmpty) {
    ScratchFolder disk;
    // A folder with a picture's extension, so that the name alone cannot make the load succeed.
    disk.MakeFolder("folder.bmp");
    for (const std::string& path :
         {kData + "/text.txt", disk.Path("folder.bmp"), disk.Path("missing.bmp"),
          kData + "/truncated.png", std::string("/")}) {
        CDIBStatic box;
        // A good picture is loaded first, so the failed load has to clear what the box already
        // holds. On a fresh box the checks below would pass without that.
        ASSERT_TRUE(box.LoadFile(kData + "/rgb24.bmp"));
        EXPECT_FALSE(box.LoadFile(path)) << path;
        EXPECT_FALSE(box.hasImage()) << path;
        ExpectEmpty(box);
    }
}

TEST(CDIBStaticTest, LargeImageIsShrunkToFitCentredAndTheRingIsNeverPainted) {
    // A magenta window behind the box shows through its ring.
    QWidget window;
    QPalette magenta = window.palette();
    magenta.setColor(QPalette::Window, Qt::magenta);
    window.setPalette(magenta);
    window.setAutoFillBackground(true);
    window.resize(400, 430);
    CDIBStatic box(&window);
    box.setPalette(QPalette());
    const PLPixel32 red(200, 0, 0);
    // 800 x 600 is limited by its width: the factor is 382 / 800 = 0.4775, the height 286.5 is cut
    // to 286, and y = 1 + (414 - 286) / 2 = 65. The last drawn pixel is therefore at 382, 350.
    EXPECT_TRUE(box.ShowBitmap(*Solid(800, 600, red)));
    EXPECT_TRUE(box.hasImage());
    // The window is grabbed over the box's area instead of the box alone, so that pixels the box
    // leaves unpainted show the magenta behind it.
    const QImage shot =
        window.grab(box.geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
    // 382 x 286 at 1, 65.
    const QRgb drawn = qRgb(200, 0, 0);
    EXPECT_EQ(shot.pixel(1, 65), drawn);
    EXPECT_EQ(shot.pixel(382, 350), drawn);
    EXPECT_EQ(shot.pixel(1, 64), Button(box).rgb());
    EXPECT_EQ(shot.pixel(382, 351), Button(box).rgb());
    // One point or more on each edge of the box: column 0, row 0, column 383 and row 415.
    for (const QPoint ring : {QPoint(0, 0), QPoint(0, 100), QPoint(383, 200), QPoint(50, 415)}) {
        EXPECT_EQ(shot.pixel(ring), QColor(Qt::magenta).rgb()) << ring.x() << "," << ring.y();
    }
}

TEST(CDIBStaticTest, ShowBitmapKeepsItsOwnA8R8G8B8CopyAndAlphaIsNotDrawn) {
    CDIBStatic box;
    {
        PLAnyBmp grey;
        grey.Allocate(2, 1, PLPixelFormat::L8);
        grey.Rows()[0][0] = 0x40;
        grey.Rows()[0][1] = 0xC0;
        box.ShowBitmap(grey);
    }  // the caller's bitmap is gone; the box's copy remains
    EXPECT_EQ(box.Image().Format(), PLPixelFormat::A8R8G8B8);
    const QImage shot = Grab(box);
    // A 2 x 1 picture starts at x = 1 + (382 - 2) / 2 = 191 and y = 1 + (414 - 1) / 2 = 207, with
    // integer division.
    EXPECT_EQ(shot.pixel(191, 207), qRgb(0x40, 0x40, 0x40));
    EXPECT_EQ(shot.pixel(192, 207), qRgb(0xC0, 0xC0, 0xC0));

    box.ShowBitmap(*Solid(1, 1, PLPixel32(1, 2, 3, 0)));  // fully transparent still shows
    EXPECT_EQ(Grab(box).pixel(191, 207), qRgb(1, 2, 3));
}

TEST(CDIBStaticTest, CopyImage32ConvertsAndLeavesTheBoxAlone) {
    CDIBStatic box;
    ASSERT_TRUE(box.LoadFile(kData + "/pal8.bmp"));
    const std::unique_ptr<PLWinBmp> copy = box.CopyImage32();
    EXPECT_EQ(copy->Format(), PLPixelFormat::A8R8G8B8);
    // The conversion must happen in the copy alone: the box goes on holding the file's I8 pixels.
    EXPECT_EQ(box.Image().Format(), PLPixelFormat::I8);
    const std::unique_ptr<PLAnyBmp> expected = Decoded32(kData + "/pal8.bmp");
    ASSERT_EQ(copy->Size(), expected->Size());
    for (int y = 0; y < expected->Height(); ++y) {
        // 13 pixels of 4 bytes make up a row of this fixture. Comparing bytes includes alpha,
        // which the grabs cannot show.
        EXPECT_EQ(std::memcmp(copy->Rows()[y], expected->Rows()[y], 13 * 4), 0) << "row " << y;
    }
}

TEST(CDIBStaticTest, RedrawWithoutImageEmptiesAndAnOrdinaryRepaintShowsWhatIsHeld) {
    CDIBStatic box;
    box.ShowBitmap(*Solid(4, 4, PLPixel32(0, 0, 250)));
    // Clearing the flag must not discard the pixels. The last check sees the blue again without a
    // second ShowBitmap, at x = 1 + (382 - 4) / 2 = 190 and y = 1 + (414 - 4) / 2 = 206.
    box.setHasImage(false);
    box.Redraw(false);
    ExpectEmpty(box);
    box.setHasImage(true);  // as after ShowBitmap: every repaint draws it
    box.Redraw(true);
    EXPECT_EQ(Grab(box).pixel(190, 206), qRgb(0, 0, 250));
}

}  // namespace
