#include "NameOrder.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace platform {

namespace {

// Invalid bytes map above the Unicode range, one value per byte.
constexpr char32_t kInvalidByteBase = 0x110000;

// Decodes one UTF-8 sequence at s[i], strictly (no overlong forms, no surrogates, nothing above
// U+10FFFF), and advances i. An invalid sequence yields its first byte as an invalid-byte value.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    if (length == 0 || s.size() - i < length) {
        ++i;
        return kInvalidByteBase + lead;
    }
    for (size_t k = 1; k < length; ++k) {
        const uint8_t next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kInvalidByteBase + lead;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalidByteBase + lead;
    }
    i += length;
    return cp;
}

// The case mapping must not depend on the process's locale, which the GUI sets from the
// environment: use glibc's built-in C.UTF-8 tables, or plain ASCII if they are missing.
locale_t CaseMappingLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

char32_t FoldCase(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    if (c >= kInvalidByteBase) return c;
    const locale_t locale = CaseMappingLocale();
    if (locale == locale_t{}) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

}  // namespace

std::u32string NameSortKey(std::string_view name) {
    std::u32string key;
    key.reserve(name.size());
    for (size_t i = 0; i < name.size();) key.push_back(FoldCase(DecodeUtf8(name, i)));
    return key;
}

bool NameLessIgnoringCase(std::string_view a, std::string_view b) {
    const int byKey = NameSortKey(a).compare(NameSortKey(b));
    if (byKey != 0) return byKey < 0;
    return a < b;
}

}  // namespace platform
