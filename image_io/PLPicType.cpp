/*
 * Works out a file's type from its name and its first bytes. DetectFileType tries two metafile
 * extensions, then a fixed chain of content tests in which the first match wins, so their order is
 * part of the result. Each test gets the header with the number of bytes really there and checks
 * that number before it reads. A file with a plain TIFF signature goes on to PLIsTiffCameraRaw,
 * which reads the first directory to tell camera data from pictures.
 */
#include "PLPicType.h"

#include <algorithm>
#include <cstring>

#include "PLByteOrder.h"

namespace {

// Only text is lowered, so suffix has to be given in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
    });
}

bool StartsWith(const uint8_t* header, size_t n, const char* magic, size_t magicLength) {
    return n >= magicLength && std::memcmp(header, magic, magicLength) == 0;
}

bool StartsWithBytes(const uint8_t* header, size_t n, std::initializer_list<uint8_t> bytes) {
    return n >= bytes.size() && std::equal(bytes.begin(), bytes.end(), header);
}

bool IsBitmap(const uint8_t* h, size_t n) {
    if (n < 2) return false;
    static constexpr const char* kSignatures[] = {"BA", "BM", "IC", "CI", "CP"};
    return std::any_of(std::begin(kSignatures), std::end(kSignatures),
                       [&](const char* s) { return h[0] == s[0] && h[1] == s[1]; });
}

// Targa has no signature at its start, so this asks whether several header bytes hold plausible
// values: palette flag, image type, palette entry size and pixel depth. The last one is byte 16,
// hence the 17 bytes.
bool IsTarga(const uint8_t* h, size_t n) {
    if (n < 17) return false;
    const auto oneOf = [](uint8_t v, std::initializer_list<uint8_t> set) {
        return std::find(set.begin(), set.end(), v) != set.end();
    };
    return h[1] <= 1 && oneOf(h[2], {0, 1, 2, 3, 9, 10, 11}) &&
           oneOf(h[7], {0, 8, 15, 16, 24, 32}) && oneOf(h[16], {8, 15, 16, 24, 32});
}

bool IsPict(const uint8_t* h, size_t n) {
    if (n <= 540) return false;
    // The 512-byte file header, the 2-byte picture size and the 8-byte frame put the version
    // opcode at 522.
    const uint8_t* p = h + 522;
    return (p[0] == 0x00 && p[1] == 0x11 && p[2] == 0x02 && p[3] == 0xFF) ||
           (p[0] == 0x00 && p[1] == 0x11 && p[2] == 0x01) ||
           (p[0] == 0x11 && p[1] == 0x01 && p[2] == 0x01 && p[3] == 0x00);
}

bool IsEpsWithTiff(const uint8_t* h, size_t n) {
    // 28 bytes cover the two 32-bit words at 20 and 24, the position and length of the TIFF
    // preview. Both must be non-zero, as an EPS file without that preview is not this type.
    if (n < 28) return false;
    const bool signature = StartsWithBytes(h, n, {0xC5, 0xD0, 0xD3, 0xC6}) ||
                           StartsWithBytes(h, n, {0xC6, 0xD3, 0xD0, 0xC5});
    return signature && PLReadLE32(h + 20) != 0 && PLReadLE32(h + 24) != 0;
}

bool IsTiff(const uint8_t* h, size_t n) {
    return StartsWithBytes(h, n, {0x49, 0x49, 0x2A, 0x00}) ||
           StartsWithBytes(h, n, {0x4D, 0x4D, 0x00, 0x2A});
}

// RAW formats with a signature of their own.
bool IsSignedCameraRaw(const uint8_t* h, size_t n) {
    return (n >= 12 && std::memcmp(h + 4, "ftypcrx ", 8) == 0) ||  // CR3
           StartsWith(h, n, "FUJIFILMCCD-RAW", 15) ||              // RAF
           StartsWith(h, n, "IIRO", 4) || StartsWith(h, n, "IIRS", 4) ||
           StartsWith(h, n, "MMOR", 4) ||                    // ORF
           StartsWithBytes(h, n, {0x49, 0x49, 0x55, 0x00});  // RW2
}

// An ISO media file whose type box names a HEIF brand (HEVC or AV1 coded, or the generic
// image brand) as its major brand or among the compatible ones that lie in the header.
bool IsHeif(const uint8_t* h, size_t n) {
    if (n < 16 || std::memcmp(h + 4, "ftyp", 4) != 0) return false;
    const uint64_t boxSize = PLReadBE32(h);
    // 16 bytes hold the box header, the major brand and the minor version. The special sizes 0 and
    // 1 of ISO files are refused here as well.
    if (boxSize < 16) return false;
    const size_t end = static_cast<size_t>(std::min<uint64_t>(boxSize, n));
    static constexpr const char* kBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                              "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
    const auto isHeifBrand = [&](size_t at) {
        return std::any_of(std::begin(kBrands), std::end(kBrands),
                           [&](const char* b) { return std::memcmp(h + at, b, 4) == 0; });
    };
    if (isHeifBrand(8)) return true;
    // Compatible brands start at 16, after the minor version at 12, which is not a brand. A box of
    // 24 bytes is tested at 16 and 20.
    for (size_t at = 16; at + 4 <= end; at += 4) {
        if (isHeifBrand(at)) return true;
    }
    return false;
}

}  // namespace

bool PLIsTiffCameraRaw(const uint8_t* data, size_t size) {
    if (!data || !IsTiff(data, size) || size < 8) return false;
    if (size >= 11 && data[0] == 'I' && std::memcmp(data + 8, "CR\x02", 3) == 0) return true;
    const bool le = data[0] == 'I';
    const auto u16 = [&](const uint8_t* p) { return le ? PLReadLE16(p) : PLReadBE16(p); };
    const auto u32 = [&](const uint8_t* p) { return le ? PLReadLE32(p) : PLReadBE32(p); };
    // Held in 64 bits so that adding to a large offset from the file cannot wrap past the size
    // test.
    const uint64_t ifd = u32(data + 4);
    // A directory that starts beyond the bytes given cannot be judged, so the answer is false.
    if (ifd < 8 || ifd + 2 > size) return false;
    const uint64_t count = u16(data + ifd);
    bool make = false, subIfds = false, reduced = false;
    // Only entries that lie within the bytes given count; values of one 16-bit item are inline.
    for (uint64_t i = 0; i < count && ifd + 2 + (i + 1) * 12 <= size; ++i) {
        // Entries are 12 bytes long: with the directory at 8, the first one is at 10 and needs
        // size to be at least 22.
        const uint8_t* e = data + ifd + 2 + i * 12;
        const uint16_t tag = u16(e);
        const uint16_t type = u16(e + 2);
        // Type 3 is a 16-bit value and type 4 a 32-bit one; other types read as 0, which matches
        // none of the codes below.
        const uint32_t value = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
        switch (tag) {
            case 0x00FE:  // NewSubfileType
                reduced = (value & 1) != 0;
                break;
            case 0x0103:  // Compression: codes only cameras write (Sony, Nikon, Samsung, Pentax)
                if (value == 32767 || value == 32769 || value == 32770 || value == 32772 ||
                    value == 34713 || value == 65535) {
                    return true;
                }
                break;
            case 0x0106:  // Photometric: colour filter array, linear raw
                if (value == 32803 || value == 34892) return true;
                break;
            case 0x010F:  // Make
                make = true;
                break;
            case 0x014A:  // SubIFDs
                subIfds = true;
                break;
            case 0xC612:  // DNGVersion
                return true;
            default:
                break;
        }
    }
    // Each of these tags also occurs in ordinary TIFF files, so only the three together count.
    return make && subIfds && reduced;
}

PLPicType DetectFileType(std::string_view path, const uint8_t* header, size_t fileSize) {
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (EndsWithNoCase(name, ".wmf")) return PLPicType::Wmf;
    if (EndsWithNoCase(name, ".emf")) return PLPicType::Emf;

    const uint8_t* h = header;
    // Without a header n is 0, and every test below then fails before it touches h, giving
    // Unknown.
    const size_t n = header ? std::min(fileSize, kDetectHeaderBytes) : 0;
    if (IsBitmap(h, n)) return PLPicType::Bmp;
    if (IsTarga(h, n)) return PLPicType::Tga;
    if (StartsWith(h, n, "GIF8", 4)) return PLPicType::Gif;
    if (IsSignedCameraRaw(h, n)) return PLPicType::Raw;
    if (IsTiff(h, n)) return PLIsTiffCameraRaw(h, n) ? PLPicType::Raw : PLPicType::Tiff;
    if (IsPict(h, n)) return PLPicType::Pict;
    if (StartsWithBytes(h, n, {0xFF, 0xD8, 0xFF})) return PLPicType::Jpeg;
    if (StartsWithBytes(h, n, {0x89, 0x50, 0x4E, 0x47})) return PLPicType::Png;
    if (IsEpsWithTiff(h, n)) return PLPicType::EpsTiff;
    // Byte 1 is the PCX version and is left open; only the maker byte and the encoding byte are
    // tested.
    if (n >= 3 && h[0] == 0x0A && h[2] == 0x01) return PLPicType::Pcx;
    if (StartsWith(h, n, "P2", 2) || StartsWith(h, n, "P5", 2)) return PLPicType::Pgm;
    if (StartsWith(h, n, "P3", 2) || StartsWith(h, n, "P6", 2)) return PLPicType::Ppm;
    if (StartsWith(h, n, "8BPS", 4)) return PLPicType::Psd;
    if (StartsWithBytes(h, n, {0x01, 0xDA})) return PLPicType::Sgi;
    if (StartsWith(h, n, "FORM", 4)) return PLPicType::Iff85;
    if (StartsWith(h, n, "RIFF", 4) && n >= 12 && std::memcmp(h + 8, "WEBP", 4) == 0) return PLPicType::WebP;
    if (IsHeif(h, n)) return PLPicType::Heif;
    if (StartsWithBytes(h, n, {0xFF, 0x0A}) ||
        StartsWithBytes(h, n, {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A})) {
        return PLPicType::Jxl;
    }
    return PLPicType::Unknown;
}
