/*
 * Feeds small hand-built headers to DetectFileType and checks which picture type comes back. Most
 * cases go through Detect, which passes the buffer's real size and a neutral path; the one case
 * that overstates the size calls the detector directly. The buffers hold just enough bytes to
 * satisfy or narrowly miss a signature, so no picture files are needed. Beyond single signatures,
 * the tests fix the order of the checks, the size limits, and the precedence of a metafile's name
 * over its content. TiffWithEntries builds the directories that separate camera raw files from
 * plain TIFF.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PLPicType.h"

namespace {

// The default path has no extension, so the content alone decides unless a test passes a name.
PLPicType Detect(std::vector<uint8_t> bytes, std::string_view path = "/pictures/image") {
    return DetectFileType(path, bytes.data(), bytes.size());
}

// Takes the length from the view, so zeros inside a header survive if the view was made with an
// explicit length.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(DetectFileType, RecognisesEachSignature) {
    struct Case {
        std::vector<uint8_t> header;
        PLPicType type;
    };
    // The signature sits at 522: a 512-byte file header, then 2 bytes of size and 8 of frame. The
    // filler 0x20 keeps the start of the buffer from matching another type.
    std::vector<uint8_t> pict(600, 0x20);
    pict[522] = 0x00, pict[523] = 0x11, pict[524] = 0x02, pict[525] = 0xFF;
    // 541 bytes is the smallest size accepted for PICT; PictNeedsMoreThan540Bytes tests the edge
    // itself.
    std::vector<uint8_t> pictV1(541, 0x20);
    pictV1[522] = 0x00, pictV1[523] = 0x11, pictV1[524] = 0x01, pictV1[525] = 0x77;
    std::vector<uint8_t> pictOld(1200, 0x20);
    pictOld[522] = 0x11, pictOld[523] = 0x01, pictOld[524] = 0x01, pictOld[525] = 0x00;
    std::vector<uint8_t> eps(40, 0);
    // Besides the signature, the preview's offset (byte 20) and length (byte 24) must be non-zero.
    // 30 + 8 = 38 also lies within the 40 bytes.
    eps[0] = 0xC5, eps[1] = 0xD0, eps[2] = 0xD3, eps[3] = 0xC6, eps[20] = 30, eps[24] = 8;
    std::vector<uint8_t> epsSwapped = eps;
    epsSwapped[0] = 0xC6, epsSwapped[1] = 0xD3, epsSwapped[2] = 0xD0, epsSwapped[3] = 0xC5;
    // Targa has no signature at the start. The detector goes by plausible fields, here image type
    // 2 and 24 bits per pixel.
    std::vector<uint8_t> targa(18, 0);
    targa[2] = 2, targa[16] = 24;

    // Headers with zeros inside need the explicit length, or the view would end at the first zero.
    // Some literals are split after a hex escape, because "\x18f" would take the f of ftyp as
    // another hex digit.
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
        {Bytes(std::string_view("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24)), PLPicType::Heif},
        {Bytes(std::string_view("\0\0\0\x1c" "ftypavif\0\0\0\0avifmif1miaf", 28)), PLPicType::Heif},
        {Bytes(std::string_view("\0\0\0\x14" "ftypmp42\0\0\0\0mif1", 20)), PLPicType::Heif},
        {Bytes(std::string_view("\0\0\0\x18" "ftypisom\0\0\0\0isomiso2", 24)), PLPicType::Unknown},
        // A HEIF brand past the end of the type box does not count.
        {Bytes(std::string_view("\0\0\0\x10" "ftypisom\0\0\0\0heic", 20)), PLPicType::Unknown},
        {{0xFF, 0x0A, 0xC5, 0x40}, PLPicType::Jxl},
        {{0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}, PLPicType::Jxl},
        {{0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x00}, PLPicType::Unknown},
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
    // The same type and depth values that make the plain Targa header match in the test above.
    header[2] = 2, header[16] = 24;
    EXPECT_EQ(Detect(header), PLPicType::Bmp);
}

TEST(DetectFileType, PictNeedsMoreThan540Bytes) {
    // The signature is complete at 540 bytes, so only the size can turn the first answer to
    // Unknown; one more filler byte makes it 541 and a PICT.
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
    // The claimed size is 2^40 bytes while the buffer holds 1024, so a detector trusting the size
    // would read past the vector.
    EXPECT_EQ(DetectFileType("x", pict.data(), size_t{1} << 40), PLPicType::Pict);
}

TEST(DetectFileType, EpsNeedsTiffOffsetAndLength) {
    std::vector<uint8_t> eps(40, 0);
    eps[0] = 0xC5, eps[1] = 0xD0, eps[2] = 0xD3, eps[3] = 0xC6;
    // First an offset without a length, then a length without an offset: either one alone is not
    // enough.
    eps[20] = 30;  // length at 24 stays 0
    EXPECT_EQ(Detect(eps), PLPicType::Unknown);
    eps[20] = 0, eps[24] = 8;
    EXPECT_EQ(Detect(eps), PLPicType::Unknown);
}

TEST(DetectFileType, MetafilesByTheFileNameOnly) {
    // The content is the same JPEG start throughout, so any other answer comes from the path. Only
    // the last extension of the last path component counts.
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_EQ(Detect(jpeg, "/a/b/drawing.wmf"), PLPicType::Wmf);
    EXPECT_EQ(Detect(jpeg, "/a/b/DRAWING.Wmf"), PLPicType::Wmf);
    EXPECT_EQ(Detect(jpeg, "drawing.EMF"), PLPicType::Emf);
    EXPECT_EQ(Detect(jpeg, "/holiday.wmf/photo.jpg"), PLPicType::Jpeg);
    EXPECT_EQ(Detect(jpeg, "/x/photo.wmf.jpg"), PLPicType::Jpeg);
    EXPECT_EQ(Detect(jpeg, "/x/photo.png"), PLPicType::Jpeg);
}

namespace {

// A little-endian TIFF header with a first directory of the given (tag, type, value) entries.
std::vector<uint8_t> TiffWithEntries(std::initializer_list<std::array<uint32_t, 3>> entries) {
    // Byte order II, the number 42, then the offset of the first directory: 8, directly behind
    // this header.
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Writes the low byte first: put(330, 2) appends 0x4A, 0x01.
    const auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(entries.size()), 2);
    for (const auto& [tag, type, value] : entries) {
        put(tag, 2);
        put(type, 2);
        // The count is always 1, so the value fits in the entry's own four bytes. A SHORT may be
        // written as four bytes too, since in little-endian order its two bytes come first.
        put(1, 4);
        put(value, 4);
    }
    // A next-directory offset of 0 ends the chain. One entry gives 8 + 2 + 12 + 4 = 26 bytes in
    // all.
    put(0, 4);
    return out;
}

}  // namespace

TEST(DetectFileType, CameraRawBySignatureOrFirstDirectory) {
    constexpr uint32_t kShort = 3, kLong = 4;
    // The directory offset, 16, is the end of the buffer, so there are no entries to read and the
    // CR marker at byte 8 has to decide.
    std::vector<uint8_t> cr2 = {'I', 'I', 42, 0, 16, 0, 0, 0, 'C', 'R', 2, 0, 0, 0, 0, 0};
    // The two cases with sub-directories differ only in tag 254: 1 marks a reduced preview and
    // means raw, 0 a full image and means TIFF. An offset of 0xFFFF points outside the buffer and
    // must fall back to TIFF without reading there.
    const struct {
        const char* what;
        std::vector<uint8_t> header;
        PLPicType type;
    } cases[] = {
        {"CR3", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'c', 'r', 'x', ' '}, PLPicType::Raw},
        {"RAF", Bytes("FUJIFILMCCD-RAW 0201"), PLPicType::Raw},
        {"ORF", Bytes("IIRO\x08"), PLPicType::Raw},
        {"ORF (S)", Bytes("IIRS\x08"), PLPicType::Raw},
        {"ORF (big-endian)", Bytes("MMOR"), PLPicType::Raw},
        {"RW2", {'I', 'I', 'U', 0, 8, 0, 0, 0}, PLPicType::Raw},
        {"CR2", cr2, PLPicType::Raw},
        {"DNG", TiffWithEntries({{0xC612, 1, 0x00000401}}), PLPicType::Raw},
        {"colour filter array", TiffWithEntries({{262, kShort, 32803}}), PLPicType::Raw},
        {"linear raw", TiffWithEntries({{262, kShort, 34892}}), PLPicType::Raw},
        {"NEF compression", TiffWithEntries({{259, kShort, 34713}}), PLPicType::Raw},
        {"camera preview with sub-directories",
         TiffWithEntries({{254, kLong, 1}, {271, 2, 0}, {330, kLong, 200}}), PLPicType::Raw},
        {"full image with sub-directories",
         TiffWithEntries({{254, kLong, 0}, {271, 2, 0}, {330, kLong, 200}}), PLPicType::Tiff},
        {"camera's RGB photo", TiffWithEntries({{262, kShort, 2}, {271, 2, 0}}), PLPicType::Tiff},
        {"directory outside the file", {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}, PLPicType::Tiff},
    };
    for (const auto& c : cases) EXPECT_EQ(Detect(c.header), c.type) << c.what;
}
