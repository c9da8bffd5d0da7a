/*
 * Checks what the two image boxes show after a pick in the folder tree and after a click on
 * Preview. A test selects a file, sets a script, clicks, and compares a grab of the preview box
 * pixel by pixel with a formula over Source32(), the same file decoded apart from the window. Each
 * formula names the source pixel that must land at (x, y), so it states the geometry of the
 * filters directly. Messages gather in the fixture's prompts until a test clears them.
 */
#include <filesystem>
#include <functional>

#include "EditorFixture.h"
#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"

namespace {

// The source fixture at 32 bits: what every preview starts from.
std::unique_ptr<PLAnyBmp> Source32() {
    // The decoded bitmap keeps the format of the file and dies here; the caller owns the converted
    // copy.
    PLAnyBmp decoded;
    PLAnyPicDecoder().DecodeFileInto(std::string(PIXMILL_IMAGE_IO_DATA) + "/rgb24.bmp", decoded);
    auto converted = std::make_unique<PLAnyBmp>();
    converted->CopyFrom(decoded, PLPixelFormat::A8R8G8B8);
    return converted;
}

// The cast reads four bytes per pixel, so source must be a 32-bit bitmap such as Source32()
// returns. Alpha is dropped, and qRgb sets it to 255.
QRgb SourcePixel(const PLAnyBmp& source, int x, int y) {
    const auto* px = reinterpret_cast<const PLPixel32*>(source.Rows()[y]);
    return qRgb(px[x].GetR(), px[x].GetG(), px[x].GetB());
}

// Compares the preview box's painting, centred w x h, with expected(x, y).
void ExpectPreview(CDIBStatic& box, int w, int h, const std::function<QRgb(int, int)>& expected) {
    // An ASSERT in a helper leaves only the helper; the calling test goes on after a failure here.
    ASSERT_TRUE(box.hasImage());
    ASSERT_EQ(box.Image().Width(), w);
    ASSERT_EQ(box.Image().Height(), h);
    EXPECT_EQ(box.Image().Format(), PLPixelFormat::A8R8G8B8);
    const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The box is 384 x 416 with a frame one pixel wide, which leaves 382 x 414 inside. An image
    // 100 wide starts at 1 + 282 / 2 = 142; an odd remainder is rounded down, so 101 wide starts
    // at 141. This holds only for images that fit inside the frame.
    const int left = 1 + (382 - w) / 2;
    const int top = 1 + (414 - h) / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The mask removes the alpha byte, and the ASSERT stops at the first wrong pixel
            // instead of reporting thousands.
            ASSERT_EQ(shot.pixel(left + x, top + y) & 0xFFFFFF, expected(x, y) & 0xFFFFFF)
                << "at " << x << "," << y;
        }
    }
}

// Samples every third pixel in both directions inside the frame and gives up at the first one that
// is not the palette's button colour. Both sides carry alpha 255, so whole QRgb values can be
// compared.
bool IsEmptyBox(CDIBStatic& box) {
    const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb button = box.palette().color(QPalette::Button).rgb();
    for (int y = 1; y < 415; y += 3) {
        for (int x = 1; x < 383; x += 3) {
            if (shot.pixel(x, y) != button) return false;
        }
    }
    return true;
}

TEST_F(EditorTest, SelectingAnImageShowsItAndEmptiesThePreview) {
    Select("rgb24.bmp");
    ASSERT_TRUE(dialog->SourceBox().hasImage());
    SetScript("FILTER_MIRROR();");
    ClickPreview();
    ASSERT_TRUE(dialog->PreviewBox().hasImage());

    Select("rgb24.bmp");  // picking again empties the preview
    // Qt reports no change when the current item is set again, so the item is cleared to make the
    // next Select a real change.
    dialog->FolderTree().setCurrentItem(nullptr);
    Select("rgb24.bmp");
    EXPECT_TRUE(dialog->SourceBox().hasImage());
    EXPECT_FALSE(dialog->PreviewBox().hasImage());
    EXPECT_TRUE(IsEmptyBox(dialog->PreviewBox()));
    EXPECT_FALSE(IsEmptyBox(dialog->SourceBox()));
}

TEST_F(EditorTest, SelectingAFolderOrANonImageEmptiesBothBoxes) {
    for (const QString item : {"sub", "notes.txt"}) {
        SCOPED_TRACE(item.toStdString());
        Select("rgb24.bmp");
        // An empty script still gives a preview, the unfiltered source, so there is something in
        // both boxes to be emptied.
        SetScript("");
        ClickPreview();
        ASSERT_TRUE(dialog->PreviewBox().hasImage());
        Select(item);
        EXPECT_FALSE(dialog->SourceBox().hasImage());
        EXPECT_FALSE(dialog->PreviewBox().hasImage());
        EXPECT_TRUE(IsEmptyBox(dialog->SourceBox()));
        EXPECT_TRUE(IsEmptyBox(dialog->PreviewBox()));
    }
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(EditorTest, PreviewShowsTheFilteredImageAndNeverChangesTheSource) {
    Select("rgb24.bmp");
    const std::unique_ptr<PLAnyBmp> source = Source32();
    const int w = source->Width(), h = source->Height();

    // A quarter turn clockwise, then red and blue exchanged: spread over lines with spaces.
    SetScript("filter_blur(3);\nFILTER_ ROTATE( 1 );\n  FILTER_FLIP_RGB();");
    for (int run = 0; run < 2; ++run) {  // the second run starts again from the source
        SCOPED_TRACE(run);
        ClickPreview();
        // Width and height change places with the quarter turn. Preview pixel (x, y) comes from
        // source (y, h - 1 - x): with h = 3, the source corner (0, 0) lands at (2, 0), top right.
        // The lower-case first command shows neither in these pixels nor in a message.
        ExpectPreview(dialog->PreviewBox(), h, w, [&](int x, int y) {
            const QRgb s = SourcePixel(*source, y, h - 1 - x);
            return qRgb(qBlue(s), qGreen(s), qRed(s));
        });
    }
    // Still the 24-bit format of the file, so the conversion to 32 bits and the filters must have
    // worked on a copy.
    EXPECT_EQ(dialog->SourceBox().Image().Format(), PLPixelFormat::R8G8B8);
    EXPECT_EQ(dialog->SourceBox().Image().Width(), w);
    EXPECT_EQ(dialog->ScriptBox().toPlainText(),
              "filter_blur(3);\nFILTER_ ROTATE( 1 );\n  FILTER_FLIP_RGB();");  // layout kept

    SetScript("");  // no filter: the source as it is
    ClickPreview();
    ExpectPreview(dialog->PreviewBox(), w, h,
                  [&](int x, int y) { return SourcePixel(*source, x, y); });

    SetScript("FILTER_GRAYSCALE();");  // "L8" comes back as 32 bits
    ClickPreview();
    // Has to hold before the cast below, which steps four bytes per pixel. A grey pixel has three
    // equal channels.
    ASSERT_EQ(dialog->PreviewBox().Image().Format(), PLPixelFormat::A8R8G8B8);
    const auto* px = reinterpret_cast<const PLPixel32*>(dialog->PreviewBox().Image().Rows()[3]);
    EXPECT_EQ(px[5].GetR(), px[5].GetG());
    EXPECT_EQ(px[5].GetG(), px[5].GetB());
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(EditorTest, BothBoxesShowAPhotoUprightAsTheConverterReadsIt) {
    // 3 x 2 flat blocks of 16 pixels, stored a quarter turn counter-clockwise (Exif orientation 6).
    std::filesystem::copy_file(std::string(PIXMILL_IMAGE_IO_DATA) + "/orientation/o6.jpg",
                               disk.Path("images/o6.jpg"));
    Select("o6.jpg");
    EXPECT_EQ(dialog->SourceBox().Image().Width(), 48);
    EXPECT_EQ(dialog->SourceBox().Image().Height(), 32);
    // Right and bottom are exclusive: 48 - 16 = 32 wide and 16 - 0 = 16 high, two blocks side by
    // side.
    SetScript("FILTER_CROP(16, 0, 48, 16);");  // the upright top-right blocks: green, blue
    ClickPreview();
    const PLBmpBase& preview = dialog->PreviewBox().Image();
    ASSERT_EQ(preview.Width(), 32);
    ASSERT_EQ(preview.Height(), 16);
    // Row 8 with columns 8 and 24 hits the middle of each block, away from the edges where JPEG
    // blurs colours; the tolerance of 16 takes up the remaining loss.
    const auto* row = reinterpret_cast<const PLPixel32*>(preview.Rows()[8]);
    EXPECT_NEAR(row[8].GetG(), 200, 16);
    EXPECT_NEAR(row[8].GetB(), 40, 16);
    EXPECT_NEAR(row[24].GetG(), 40, 16);
    EXPECT_NEAR(row[24].GetB(), 220, 16);
}

TEST_F(EditorTest, ParseMessagesComeFirstAndAFilterFailureIsToldOnce) {
    Select("rgb24.bmp");
    const std::unique_ptr<PLAnyBmp> source = Source32();
    // The commands with a parse message are left out and the others still run. FILTER_ROTATE(7)
    // brings neither a message nor a turn. The first huge resize fails and ends the run, so the
    // second one adds no further message.
    SetScript(
        "FILTER_COLORIZE(30);\n"
        "FILTER_MIRROR();\n"
        "FILTER_CONTRAST(1.5);\n"
        "FILTER_ROTATE(7);\n"
        "FILTER_RESIZE(100000, 100000);\n"
        "FILTER_RESIZE(100000, 100000);\n"
        "FILTER_FLIP();");
    ClickPreview();

    EXPECT_EQ(MessageTexts(), (QStringList{"Error in FILTER_COLORIZE", "Error in FILTER_CONTRAST",
                                           "Error during filtering!"}));
    for (const ShownMessage& m : prompts->messages) {
        EXPECT_EQ(m.caption, "Pixmill_FilterEditor");
        EXPECT_EQ(m.icon, QMessageBox::NoIcon);
        EXPECT_FALSE(m.previewHadImage) << m.text.toStdString();  // before anything was shown
    }
    // What was filtered before the failure is shown: the mirror, not the flip after it.
    const int w = source->Width(), h = source->Height();
    ExpectPreview(dialog->PreviewBox(), w, h,
                  [&](int x, int y) { return SourcePixel(*source, w - 1 - x, y); });

    prompts->messages.clear();  // a corrected script runs normally, from the source again
    SetScript("FILTER_FLIP();");
    ClickPreview();
    EXPECT_TRUE(prompts->messages.empty());
    ExpectPreview(dialog->PreviewBox(), w, h,
                  [&](int x, int y) { return SourcePixel(*source, x, h - 1 - y); });
}

TEST_F(EditorTest, WithoutAnImagePreviewSaysNothingAndLeavesTheBoxEmpty) {
    // The same kinds of mistakes that give messages when an image is loaded; without one, not even
    // the parse errors are told.
    SetScript("FILTER_COLORIZE(30); FILTER_CONTRAST(2); FILTER_RESIZE(100000, 100000);");
    ClickPreview();
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_FALSE(dialog->PreviewBox().hasImage());
    EXPECT_TRUE(IsEmptyBox(dialog->PreviewBox()));

    Select("notes.txt");  // an unreadable pick counts as no image
    ClickPreview();
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_FALSE(dialog->PreviewBox().hasImage());
}

}  // namespace
