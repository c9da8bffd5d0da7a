/*
 * Takes PNG text chunks apart and converts between IPTC datasets and the hexadecimal text that
 * carries them. On reading, PLParsePngText finds the keyword and value, PLPngTextValue copies or
 * unpacks that value within the caller's limit, and PLIptcFromRawProfile turns the resulting text
 * into datasets. PLRawProfileFromIptc goes the other way. A parsed PLPngText only points into the
 * chunk, so the chunk's bytes must outlive it.
 */
#include "PLPngText.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "PLImageMetadata.h"

namespace {

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Unpacks a zlib stream into out, giving up beyond max bytes.
bool Inflate(const uint8_t* data, size_t size, size_t max, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    out.clear();
    uint8_t buffer[16384];
    z.next_in = const_cast<Bytef*>(data);
    // avail_in is narrower than size_t, so a larger size is clipped here instead of wrapping in
    // the cast.
    z.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof buffer - z.avail_out;
        // Checked before the append, so out never grows past max; leaving by break still reaches
        // inflateEnd.
        if (out.size() + got > max) {
            status = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), buffer, buffer + got);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the data ends early
    }
    inflateEnd(&z);
    // Only a stream that reached its end marker counts; on false, out may hold the part unpacked
    // so far.
    return status == Z_STREAM_END;
}

}  // namespace

bool PLParsePngText(const uint8_t* type, const uint8_t* data, size_t size, PLPngText& text) {
    const bool plain = std::memcmp(type, "tEXt", 4) == 0;
    const bool zipped = std::memcmp(type, "zTXt", 4) == 0;
    const bool international = std::memcmp(type, "iTXt", 4) == 0;
    if (!plain && !zipped && !international) return false;
    const uint8_t* end = data + size;
    const uint8_t* zero = std::find(data, end, 0);
    if (zero == end || zero == data || zero - data > 79) return false;
    // Set before the remaining checks, so text is meaningful only when the function returns true.
    text.keyword = std::string_view(reinterpret_cast<const char*>(data), zero - data);
    const uint8_t* p = zero + 1;
    if (plain) {
        text.compressed = false;
    } else if (zipped) {
        if (p == end || *p != 0) return false;  // deflate is the only method
        text.compressed = true;
        ++p;
    } else {
        // The method byte matters only when the flag before it says the text is compressed.
        if (end - p < 2 || p[0] > 1 || (p[0] == 1 && p[1] != 0)) return false;
        text.compressed = p[0] == 1;
        p += 2;
        for (int field = 0; field < 2; ++field) {  // language tag, translated keyword
            p = std::find(p, end, 0);
            if (p == end) return false;
            // Steps over the terminating zero; p may now equal end, which gives an empty text.
            ++p;
        }
    }
    text.text = p;
    text.size = static_cast<size_t>(end - p);
    return true;
}

bool PLPngTextValue(const PLPngText& text, size_t max, std::vector<uint8_t>& out) {
    if (text.compressed) return Inflate(text.text, text.size, max, out);
    if (text.size > max) return false;
    out.assign(text.text, text.text + text.size);
    return true;
}

bool PLIptcFromRawProfile(const std::vector<uint8_t>& text, std::vector<uint8_t>& iptc) {
    // "\n<name>\n<spaces><decimal length>\n<hex digits, broken into lines>"
    const uint8_t* p = text.data();
    const uint8_t* end = p + text.size();
    while (p != end && *p == '\n') ++p;
    p = std::find(p, end, '\n');
    if (p == end) return false;
    ++p;
    while (p != end && *p == ' ') ++p;
    size_t length = 0;
    bool digits = false;
    for (; p != end && *p >= '0' && *p <= '9'; ++p, digits = true) {
        length = length * 10 + (*p - '0');
        // Tested after each digit, so a long run of digits cannot overflow length.
        if (length > kMaxIptcBytes * 4) return false;
    }
    // A byte takes two digits, so a length of 40 needs at least 80 characters left; this also
    // bounds the reserve below.
    if (!digits || length == 0 || length > static_cast<size_t>(end - p) / 2) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(length);
    // The first digit of a pair, or -1 between pairs. It survives skipped whitespace, so a pair
    // may be split across lines: 4, then 1, gives 0x41.
    int high = -1;
    for (; p != end && bytes.size() < length; ++p) {
        if (*p == '\n' || *p == '\r' || *p == ' ') continue;
        const int v = HexValue(*p);
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    // Too few digits fail here, while text after the stated length is ignored.
    if (bytes.size() != length) return false;
    // Usually a Photoshop resource block; some tools store the bare datasets.
    if (bytes[0] == 0x1c) {
        // The length check above allows four times this limit, so bare datasets need their own.
        if (bytes.size() > kMaxIptcBytes) return false;
        iptc = std::move(bytes);
    } else {
        iptc = PLIptcFromResources(bytes.data(), bytes.size());
    }
    return !iptc.empty();
}

std::string PLRawProfileFromIptc(const std::vector<uint8_t>& iptc) {
    const std::vector<uint8_t> resources = PLResourcesFromIptc(iptc);
    if (resources.empty()) return {};
    static const char kDigits[] = "0123456789abcdef";
    char head[48];  // room for any size_t, though resources stay under 1 MiB
    // The padding spaces before the length are skipped by PLIptcFromRawProfile.
    std::snprintf(head, sizeof head, "\nIPTC profile\n%8zu\n", resources.size());
    std::string text = head;
    text.reserve(text.size() + resources.size() * 2 + resources.size() / 36 + 1);
    for (size_t i = 0; i < resources.size(); ++i) {
        text += kDigits[resources[i] >> 4];
        text += kDigits[resources[i] & 15];
        // Breaks the line after 36 bytes (72 digits) and after the last byte: 100 bytes give three
        // lines, and 72 give two with no empty one.
        if (i % 36 == 35 || i + 1 == resources.size()) text += '\n';
    }
    return text;
}
