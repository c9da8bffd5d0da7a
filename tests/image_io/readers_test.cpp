// Every fixture decoded through DecodeFileInto and compared pixel by pixel with the
// reference image it was made from.
#include <gtest/gtest.h>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLTextException.h"
#include "PLWinBmp.h"
#include "test_images.h"

namespace {

// One row of the tables below. The resolution comes last and has a default, so a row spells it out
// only when its file should report something other than 72 x 72.
struct FixtureCase {
    const char* file;
    // Many files share one reference, which holds different encodings of a picture to the same
    // pixels.
    const char* reference;
    // Compared with the name of the bitmap's format, so a change in the delivered format fails
    // even when the colours still match.
    const char* format;  // the pixel format the reader delivers
    // For palette bitmaps this bounds the difference in colour, not in index, since the references
    // hold colours.
    int tolerance;       // largest channel difference allowed (lossy formats)
    PLPoint resolution = {72, 72};  // dots per inch; every writer was asked for 72
};

// googletest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of FixtureCase. A failing case is then reported by its file name and not as raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class DecodeFixture : public testing::TestWithParam<FixtureCase> {};

// Runs once for each row of the tables instantiated below. The body knows nothing about file
// formats, so whatever is special about a file has to be expressed in its row.
TEST_P(DecodeFixture, MatchesReferencePixels) {
    const FixtureCase& c = GetParam();
    const Reference ref = LoadReference(c.reference);
    // Both bitmap classes must give the same result through the PLBmp interface. Each pass
    // declares new objects, so nothing is left over from the first decode.
    for (bool winBmp : {false, true}) {
        PLAnyBmp anyBmp;
        PLWinBmp dib;
        // The cast makes both branches PLBmp lvalues, so bmp binds to the chosen object itself and
        // no copy is made.
        PLBmp& bmp = winBmp ? static_cast<PLBmp&>(dib) : anyBmp;
        try {
            PLAnyPicDecoder().DecodeFileInto(DataPath(c.file), bmp);
        } catch (const PLTextException& e) {
            // FAIL returns from the test body, so an exception with PLAnyBmp leaves PLWinBmp
            // untried for that file.
            FAIL() << "code " << e.Code() << ": " << e.Text();
        }
        // These checks do not stop the test, so one run can show format, resolution and pixel
        // errors together.
        EXPECT_EQ(bmp.Format().GetName(), c.format);
        EXPECT_EQ(bmp.Resolution(), c.resolution);
        EXPECT_LE(MaxDifference(bmp, ref), c.tolerance) << (winBmp ? "PLWinBmp" : "PLAnyBmp");
        // The upper bound alone would accept a negative result, whatever the tolerance. This line
        // rejects it and prints the size that was decoded.
        EXPECT_GE(MaxDifference(bmp, ref), 0) << "size " << bmp.Width() << " x " << bmp.Height();
    }
}

// For files whose reader should report a resolution of 0 x 0. It has to be named in the row,
// because leaving the field out means 72 x 72.
const PLPoint kNone{0, 0};

// Palette files are expected as I8 whatever their bit depth or compression, and the 16-bit ones as
// R8G8B8. Losing three low bits changes a channel by at most 7 (binary 111), hence that tolerance.
// rgb24_topdown.bmp shares its reference with rgb24.bmp, so a picture returned upside down would
// fail. rgb32.bmp must come out as X8R8G8B8, without an alpha channel, while the two v5 files keep
// theirs.
INSTANTIATE_TEST_SUITE_P(Bitmap, DecodeFixture, testing::Values(
    FixtureCase{"pal8.bmp", "pal16.ppm", "I8", 0},
    FixtureCase{"pal8_colors16.bmp", "pal16.ppm", "I8", 0},
    FixtureCase{"pal4.bmp", "pal16.ppm", "I8", 0},
    FixtureCase{"pal1.bmp", "bw.pbm", "I8", 0},
    FixtureCase{"rle8.bmp", "pal16.ppm", "I8", 0},
    FixtureCase{"rle4.bmp", "pal16.ppm", "I8", 0},
    FixtureCase{"im_rle8.bmp", "pal16.ppm", "I8", 0},
    FixtureCase{"rgb24.bmp", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb24_topdown.bmp", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb32.bmp", "rgb.ppm", "X8R8G8B8", 0},
    // 5 bits per channel: the reference's three low bits were dropped when writing.
    FixtureCase{"rgb555.bmp", "rgb.ppm", "R8G8B8", 7},
    FixtureCase{"rgb565_bitfields.bmp", "rgb.ppm", "R8G8B8", 7},
    FixtureCase{"argb32_v5.bmp", "rgba.pam", "A8R8G8B8", 0},
    FixtureCase{"im_argb_v5.bmp", "rgba.pam", "A8R8G8B8", 0},
    FixtureCase{"os2v1_pal8.bmp", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"os2v2_pal4.bmp", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"array.bmp", "rgb.ppm", "R8G8B8", 0}));

// cmyk.jpg and ycck.jpg are held to the RGB reference, so the colour conversion is tested too,
// with one step more allowed than for rgb.jpg. jpeg_named.png has a PNG extension but must give
// the same result as rgb.jpg, so the extension alone cannot decide which reader runs.
INSTANTIATE_TEST_SUITE_P(Jpeg, DecodeFixture, testing::Values(
    FixtureCase{"rgb.jpg", "rgb.ppm", "R8G8B8", 3},
    FixtureCase{"rgb_progressive.jpg", "rgb.ppm", "R8G8B8", 3},
    FixtureCase{"grey.jpg", "grey.pgm", "L8", 2},
    FixtureCase{"cmyk.jpg", "rgb.ppm", "R8G8B8", 4},
    FixtureCase{"ycck.jpg", "rgb.ppm", "R8G8B8", 4, kNone},
    FixtureCase{"jpeg_named.png", "rgb.ppm", "R8G8B8", 3}));

// Grey files come out as L8 from 1, 8 or 16 bits, and 16-bit colour is reduced to 8 bits per
// channel, still with tolerance 0. Grey with alpha widens to A8R8G8B8. The palette files here stay
// I8, whereas pal8_trns.png in the edge tests, which has a transparent entry, becomes A8R8G8B8.
INSTANTIATE_TEST_SUITE_P(Png, DecodeFixture, testing::Values(
    FixtureCase{"pal8.png", "pal16.ppm", "I8", 0},
    FixtureCase{"pal4.png", "pal16.ppm", "I8", 0},
    FixtureCase{"grey1.png", "bw.pbm", "L8", 0},
    FixtureCase{"grey8.png", "grey.pgm", "L8", 0},
    FixtureCase{"grey16.png", "grey.pgm", "L8", 0},
    FixtureCase{"grey8_interlaced.png", "grey.pgm", "L8", 0},
    FixtureCase{"greyalpha8.png", "greya.pam", "A8R8G8B8", 0},
    FixtureCase{"rgb8.png", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb16.png", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb8_interlaced.png", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgba8.png", "rgba.pam", "A8R8G8B8", 0},
    FixtureCase{"rgba16.png", "rgba.pam", "A8R8G8B8", 0}));

INSTANTIATE_TEST_SUITE_P(Tiff, DecodeFixture, testing::Values(
    FixtureCase{"rgb_strips_none.tif", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb_strips_lzw_be.tif", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb_strips_deflate.tif", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb_strips_packbits.tif", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb_tiles_none.tif", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb_tiles_lzw_be.tif", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"rgb_jpeg.tif", "rgb.ppm", "R8G8B8", 3},
    FixtureCase{"ycbcr_jpeg.tif", "rgb.ppm", "R8G8B8", 20},
    FixtureCase{"grey8.tif", "grey.pgm", "L8", 0},
    FixtureCase{"grey16.tif", "grey.pgm", "L8", 0},
    FixtureCase{"grey16_be.tif", "grey.pgm", "L8", 0},
    FixtureCase{"bw.tif", "bw.pbm", "L1", 0},
    FixtureCase{"bw_g4.tif", "bw.pbm", "L1", 0},
    FixtureCase{"pal8.tif", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"pal4.tif", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"rgba.tif", "rgba.pam", "A8R8G8B8", 0},
    FixtureCase{"preview.eps", "rgb.ppm", "R8G8B8", 0}));

// GIF has no field for dots per inch, so the rows expect kNone. Row order and the place of the
// colour table must not show in the result. Files with a transparent colour are tested elsewhere,
// as they are delivered as A8R8G8B8.
INSTANTIATE_TEST_SUITE_P(Gif, DecodeFixture, testing::Values(
    FixtureCase{"pal16.gif", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"interlaced.gif", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"local_table.gif", "pal16.ppm", "I8", 0, kNone}));

// tga_map16_first.tga is an I8 bitmap with tolerance 7: the colours in its palette lost their low
// bits, while the indices are exact. tga_bw_rle.tga arrives as L8, so black and white have to be
// exactly 0 and 255.
INSTANTIATE_TEST_SUITE_P(Targa, DecodeFixture, testing::Values(
    FixtureCase{"tga_rgb24.tga", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"tga_rgb24_rle.tga", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"tga_rgb24_rtl.tga", "rgb.ppm", "R8G8B8", 0, kNone},
    // 5 bits per channel: the reference's three low bits were dropped when writing.
    FixtureCase{"tga_rgb15_rle.tga", "rgb.ppm", "R8G8B8", 7, kNone},
    FixtureCase{"tga_rgb16.tga", "rgb.ppm", "R8G8B8", 7, kNone},
    FixtureCase{"tga_rgba32.tga", "rgba.pam", "A8R8G8B8", 0, kNone},
    FixtureCase{"tga_rgba32_rle_tr.tga", "rgba.pam", "A8R8G8B8", 0, kNone},
    FixtureCase{"tga_grey.tga", "grey.pgm", "L8", 0, kNone},
    FixtureCase{"tga_grey_rle.tga", "grey.pgm", "L8", 0, kNone},
    FixtureCase{"tga_bw_rle.tga", "bw.pbm", "L8", 0, kNone},
    FixtureCase{"tga_pal.tga", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"tga_pal_rle.tga", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"tga_map24.tga", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"tga_map32_rle.tga", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"tga_map16_first.tga", "pal16.ppm", "I8", 7, kNone}));

// netpbm's PCX writer stores the image size where the resolution belongs; it is reported as
// the file states it.
const PLPoint kPcxSize{13, 7};

// Packed pixels and separate bit planes must both end up as I8 with the same colours. The last two
// rows name no resolution and so expect the default of 72 x 72.
INSTANTIATE_TEST_SUITE_P(Pcx, DecodeFixture, testing::Values(
    FixtureCase{"pcx_bw.pcx", "bw.pbm", "I8", 0, kPcxSize},
    FixtureCase{"pcx_packed2.pcx", "pal4c.ppm", "I8", 0, kPcxSize},
    FixtureCase{"pcx_packed4.pcx", "pal16.ppm", "I8", 0, kPcxSize},
    FixtureCase{"pcx_planes4.pcx", "pal16.ppm", "I8", 0, kPcxSize},
    FixtureCase{"pcx_pal8.pcx", "pal16.ppm", "I8", 0, kPcxSize},
    FixtureCase{"pcx_im_pal8.pcx", "pal16.ppm", "I8", 0},
    FixtureCase{"pcx_rgb24.pcx", "rgb.ppm", "R8G8B8", 0}));

// grey.pgm and rgb.ppm are input and reference at once, so those rows compare the reader with
// LoadReference on the same file. Tolerance 0 also applies to the 16-bit files and to
// maxval1000.ppm, so scaling samples down to 0..255 has to hit the exact value.
INSTANTIATE_TEST_SUITE_P(Netpbm, DecodeFixture, testing::Values(
    FixtureCase{"grey.pgm", "grey.pgm", "L8", 0, kNone},
    FixtureCase{"plain.pgm", "grey.pgm", "L8", 0, kNone},
    FixtureCase{"grey16.pgm", "grey.pgm", "L8", 0, kNone},
    FixtureCase{"comments.pgm", "grey.pgm", "L8", 0, kNone},
    FixtureCase{"rgb.ppm", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"plain.ppm", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"rgb16.ppm", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"comments.ppm", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"maxval1000.ppm", "rgb.ppm", "R8G8B8", 0, kNone}));

// The rows leave the resolution out, so each file must report 72 x 72. The two-colour
// psd_bitmap.psd is expected as I8, not as L1 like the TIFF ones.
INSTANTIATE_TEST_SUITE_P(Photoshop, DecodeFixture, testing::Values(
    FixtureCase{"psd_rgb_rle.psd", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"psd_rgb_raw.psd", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"psd_rgb16_rle.psd", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"psd_rgb16_raw.psd", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"psd_rgba.psd", "rgba.pam", "A8R8G8B8", 0},
    FixtureCase{"psd_rgba_extra.psd", "rgba.pam", "A8R8G8B8", 0},
    FixtureCase{"psd_grey.psd", "grey.pgm", "L8", 0},
    FixtureCase{"psd_greya.psd", "greya.pam", "A8R8G8B8", 0},
    FixtureCase{"psd_indexed.psd", "pal16.ppm", "I8", 0},
    FixtureCase{"psd_bitmap.psd", "bw.pbm", "I8", 0}));

// Grey with alpha has to widen to A8R8G8B8, and 16-bit samples shrink to 8 bits without any
// deviation.
INSTANTIATE_TEST_SUITE_P(Sgi, DecodeFixture, testing::Values(
    FixtureCase{"sgi_rgb.sgi", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"sgi_rgb_rle.sgi", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"sgi_rgb16.sgi", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"sgi_grey_rle.sgi", "grey.pgm", "L8", 0, kNone},
    FixtureCase{"sgi_rgba_rle.sgi", "rgba.pam", "A8R8G8B8", 0, kNone},
    FixtureCase{"sgi_greya16_rle.sgi", "greya.pam", "A8R8G8B8", 0, kNone}));

// The HAM files come out as R8G8B8 because a pixel in that mode can modify the colour of its
// neighbour, which a palette index cannot express; they and the EHB file have references of their
// own. iff_mask.iff must still be plain I8 and match pal16.ppm, so its mask does not turn into an
// alpha channel.
INSTANTIATE_TEST_SUITE_P(Iff85, DecodeFixture, testing::Values(
    FixtureCase{"iff_pal16.iff", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"iff_pal16_raw.iff", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"iff_bw.iff", "bw.pbm", "I8", 0, kNone},
    FixtureCase{"iff_rgb24.iff", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"iff_mask.iff", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"iff_pbm.lbm", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"iff_ehb.iff", "ehb.ppm", "I8", 0, kNone},
    FixtureCase{"iff_ham6.iff", "ham6.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"iff_ham8.iff", "ham8.ppm", "R8G8B8", 0, kNone}));

// The references are dwebp's output for each file; lossy decoding may differ by rounding
// between libwebp versions, lossless never.
INSTANTIATE_TEST_SUITE_P(WebP, DecodeFixture, testing::Values(
    FixtureCase{"webp/lossy.webp", "webp/lossy.pam", "R8G8B8", 2, kNone},
    FixtureCase{"webp/lossy_alpha.webp", "webp/lossy_alpha.pam", "A8R8G8B8", 2, kNone},
    FixtureCase{"webp/lossless.webp", "webp/lossless.pam", "R8G8B8", 0, kNone},
    FixtureCase{"webp/lossless_alpha.webp", "webp/lossless_alpha.pam", "A8R8G8B8", 0, kNone},
    FixtureCase{"webp/animated_full.webp", "webp/animated_full_frame1.pam", "R8G8B8", 0, kNone},
    FixtureCase{"webp/photo.webp", "webp/photo.pam", "R8G8B8", 2, kNone}));

// The references are heif-convert's output for each file (the same library, so lossy pictures
// match exactly); the 10- and 12-bit ones were brought to 8 bits by netpbm, which rounds where
// the reader truncates.
INSTANTIATE_TEST_SUITE_P(Heif, DecodeFixture, testing::Values(
    FixtureCase{"heif/rgb.heic", "heif/rgb_heic.pam", "R8G8B8", 0, kNone},
    FixtureCase{"heif/alpha.heic", "heif/alpha_heic.pam", "A8R8G8B8", 0, kNone},
    FixtureCase{"heif/deep10.heic", "heif/deep10_heic.pam", "R8G8B8", 1, kNone},
    FixtureCase{"heif/rgb.avif", "heif/rgb_avif.pam", "R8G8B8", 0, kNone},
    FixtureCase{"heif/alpha.avif", "heif/alpha_avif.pam", "A8R8G8B8", 0, kNone},
    FixtureCase{"heif/deep12.avif", "heif/deep12_avif.pam", "R8G8B8", 1, kNone},
    FixtureCase{"heif/lossless.avif", "heif/lossless_avif.pam", "R8G8B8", 0, kNone},
    FixtureCase{"heif/transformed.avif", "heif/transformed_avif.pam", "R8G8B8", 0, kNone},
    FixtureCase{"heif/o6.avif", "heif/o6_avif.pam", "R8G8B8", 0, kNone}));
// The references are djxl's output for each file, from the same libjxl: lossy decoding may
// differ by rounding between libjxl versions, lossless never.
INSTANTIATE_TEST_SUITE_P(Jxl, DecodeFixture, testing::Values(
    FixtureCase{"jxl/lossy.jxl", "jxl/lossy.ppm", "R8G8B8", 2, kNone},
    FixtureCase{"jxl/lossy_alpha.jxl", "jxl/lossy_alpha.pam", "A8R8G8B8", 2, kNone},
    FixtureCase{"jxl/lossless.jxl", "jxl/lossless.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"jxl/lossless_alpha.jxl", "jxl/lossless_alpha.pam", "A8R8G8B8", 0, kNone},
    FixtureCase{"jxl/grey.jxl", "jxl/grey.pgm", "R8G8B8", 0, kNone},
    FixtureCase{"jxl/animated.jxl", "jxl/animated_frame1.ppm", "A8R8G8B8", 0, kNone},
    FixtureCase{"jxl/photo.jxl", "jxl/photo.ppm", "R8G8B8", 2, kNone}));

// ImageMagick's PICT writer leaves the resolution of its pixel maps 0; the JPEG inside a
// picture carries none either.
INSTANTIATE_TEST_SUITE_P(Pict, DecodeFixture, testing::Values(
    FixtureCase{"pict_v1_bits.pict", "bw.pbm", "I8", 0, kNone},
    FixtureCase{"pict_pal8.pict", "pal16.ppm", "I8", 0},
    FixtureCase{"pict_pal4_rgn.pict", "pal16.ppm", "I8", 0},
    FixtureCase{"pict_im_pal8.pict", "pal16.ppm", "I8", 0, kNone},
    FixtureCase{"pict_rgb16_rgn.pict", "rgb.ppm", "R8G8B8", 7},
    FixtureCase{"pict_rgb32.pict", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"pict_rgb32_pack1.pict", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"pict_rgb32_pack2.pict", "rgb.ppm", "R8G8B8", 0},
    FixtureCase{"pict_rgba32.pict", "rgb.ppm", "R8G8B8", 0, kNone},
    FixtureCase{"pict_jpeg.pict", "rgb.ppm", "R8G8B8", 3, kNone}));

}  // namespace
