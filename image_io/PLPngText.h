#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// PNG text chunks (tEXt, zTXt, iTXt) as the carriers of XMP and IPTC, shared by the reader and the
// writer. libpng unpacks every compressed text chunk it reads; the reader keeps the chunks raw
// instead and unpacks only the two it carries, each within a bound.

// The keyword of the iTXt chunk that holds an XMP packet.
constexpr std::string_view kPngXmpKeyword = "XML:com.adobe.xmp";
// The keyword of the text chunk in which image tools store IPTC: a "raw profile", hexadecimal
// text around a Photoshop image-resource block.
constexpr std::string_view kPngIptcKeyword = "Raw profile type iptc";

// One text chunk, pointing into its bytes.
struct PLPngText {
    std::string_view keyword;
    bool compressed = false;
    const uint8_t* text = nullptr;
    size_t size = 0;
};

// Splits a tEXt, zTXt or iTXt chunk (type: its four letters). False for other chunks and for
// malformed ones.
bool PLParsePngText(const uint8_t* type, const uint8_t* data, size_t size, PLPngText& text);

// The chunk's text, unpacked when compressed. False when it does not unpack or exceeds max.
bool PLPngTextValue(const PLPngText& text, size_t max, std::vector<uint8_t>& out);

// The IPTC datasets of a raw profile's text ("\niptc\n  <length>\n<hex digits>"). False when the
// text is malformed or holds no IPTC.
bool PLIptcFromRawProfile(const std::vector<uint8_t>& text, std::vector<uint8_t>& iptc);

// The raw-profile text for these IPTC datasets, as image tools write it; empty when they cannot
// be parsed.
std::string PLRawProfileFromIptc(const std::vector<uint8_t>& iptc);
