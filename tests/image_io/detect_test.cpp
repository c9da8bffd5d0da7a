#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PLPicType.h"

namespace {

PLPicType Detect(std::vector<uint8_t> bytes, std::string_view path = "/pictures/image") {
    return DetectFileType(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(DetectFileType, RecognisesEachSignature) {
    struct Case {
        std::vector<uint8_t> header;
        PLPicType type;
    };
    std::vector<uint8_t> pict(600, 0x20);
    pict[522] = 0x00, pict[523] = 0x11, pict[524] = 0x02, pict[525] = 0xFF;
    std::vector<uint8_t> pictV1(541, 0x20);
    pictV1[522] = 0x00, pictV1[523] = 0x11, pictV1[524] = 0x01, pictV1[525] = 0x77;
    std::vector<uint8_t> pictOld(1200, 0x20);
    pictOld[522] = 0x11, pictOld[523] = 0x01, pictOld[524] = 0x01, pictOld[525] = 0x00;
    std::vector<uint8_t> eps(40, 0);
    eps[0] = 0xC5, eps[1] = 0xD0, eps[2] = 0xD3, eps[3] = 0xC6, eps[20] = 30, eps[24] = 8;
    std::vector<uint8_t> epsSwapped = eps;
    epsSwapped[0] = 0xC6, epsSwapped[1] = 0xD3, epsSwapped[2] = 0xD0, epsSwapped[3] = 0xC5;
    std::vector<uint8_t> targa(18, 0);
    targa[2] = 2, targa[16] = 24;

    const Case cases[] = {
        {Bytes("BMxxxxxxxxxxxxxxxxx"), PLPicType::Bmp},
        {Bytes("BA"), PLPicType::Bmp},
        {Bytes("ICxx"), PLPicType::Bmp},
        {Bytes("CIxx"), PLPicType::Bmp},
        {Bytes("CPxx"), PLPicType::Bmp},
        {targa, PLPicType::Tga},
        {Bytes("GIF89a"), PLPicType::Gif},
        {{0x49, 0x49, 0x2A, 0x00}, PLPicType::Tiff},
        {{0x4D, 0x4D, 0x00, 0x2A}, PLPicType::Tiff},
        {pict, PLPicType::Pict},
        {pictV1, PLPicType::Pict},
        {pictOld, PLPicType::Pict},
        {{0xFF, 0xD8, 0xFF, 0xE0}, PLPicType::Jpeg},
        {{0x89, 'P', 'N', 'G'}, PLPicType::Png},
        {eps, PLPicType::EpsTiff},
        {epsSwapped, PLPicType::EpsTiff},
        {{0x0A, 0x05, 0x01, 0x08}, PLPicType::Pcx},
        {Bytes("P2\n"), PLPicType::Pgm},
        {Bytes("P5\n"), PLPicType::Pgm},
        {Bytes("P3\n"), PLPicType::Ppm},
        {Bytes("P6\n"), PLPicType::Ppm},
        {Bytes("8BPS"), PLPicType::Psd},
        {{0x01, 0xDA, 0x01, 0x01}, PLPicType::Sgi},
        {Bytes("FORM"), PLPicType::Iff85},
        {Bytes(std::string_view("RIFF\x10\0\0\0WEBPVP8L", 16)), PLPicType::WebP},
        {Bytes(std::string_view("RIFF\x10\0\0\0WAVEfmt ", 16)), PLPicType::Unknown},
        {Bytes("Hello, world. This is plain text."), PLPicType::Unknown},
        {{}, PLPicType::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Detect(c.header), c.type) << "header of " << c.header.size() << " bytes";
    }
}

TEST(DetectFileType, BitmapTestComesBeforeTarga) {
    // "BM" followed by bytes that also satisfy every Targa condition.
    std::vector<uint8_t> header(18, 0);
    header[0] = 'B', header[1] = 'M';
    header[2] = 2, header[16] = 24;
    EXPECT_EQ(Detect(header), PLPicType::Bmp);
}

TEST(DetectFileType, PictNeedsMoreThan540Bytes) {
    std::vector<uint8_t> pict(540, 0x20);
    pict[522] = 0x00, pict[523] = 0x11, pict[524] = 0x02, pict[525] = 0xFF;
    EXPECT_EQ(Detect(pict), PLPicType::Unknown);
    pict.push_back(0x20);
    EXPECT_EQ(Detect(pict), PLPicType::Pict);
}

TEST(DetectFileType, LooksAtTheFirst1024BytesOnly) {
    // A PICT signature is inside the window; the detector is told about a larger file but
    // must not look past min(size, 1024).
    std::vector<uint8_t> pict(1024, 0x20);
    pict[522] = 0x11, pict[523] = 0x01, pict[524] = 0x01, pict[525] = 0x00;
    EXPECT_EQ(DetectFileType("x", pict.data(), size_t{1} << 40), PLPicType::Pict);
}

TEST(DetectFileType, EpsNeedsTiffOffsetAndLength) {
    std::vector<uint8_t> eps(40, 0);
    eps[0] = 0xC5, eps[1] = 0xD0, eps[2] = 0xD3, eps[3] = 0xC6;
    eps[20] = 30;  // length at 24 stays 0
    EXPECT_EQ(Detect(eps), PLPicType::Unknown);
    eps[20] = 0, eps[24] = 8;
    EXPECT_EQ(Detect(eps), PLPicType::Unknown);
}

TEST(DetectFileType, MetafilesByTheFileNameOnly) {
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_EQ(Detect(jpeg, "/a/b/drawing.wmf"), PLPicType::Wmf);
    EXPECT_EQ(Detect(jpeg, "/a/b/DRAWING.Wmf"), PLPicType::Wmf);
    EXPECT_EQ(Detect(jpeg, "drawing.EMF"), PLPicType::Emf);
    EXPECT_EQ(Detect(jpeg, "/holiday.wmf/photo.jpg"), PLPicType::Jpeg);
    EXPECT_EQ(Detect(jpeg, "/x/photo.wmf.jpg"), PLPicType::Jpeg);
    EXPECT_EQ(Detect(jpeg, "/x/photo.png"), PLPicType::Jpeg);
}
