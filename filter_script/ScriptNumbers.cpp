#include "ScriptNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "PLColourMath.h"

namespace {

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Skips white space and an optional sign; returns the position of what follows.
size_t SkipSpaceAndSign(std::u16string_view text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    return i;
}

size_t SkipDigits(std::u16string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i;
}

}  // namespace

int32_t ReadScriptInteger(std::u16string_view text) {
    bool negative;
    size_t i = SkipSpaceAndSign(text, negative);
    // The magnitude never exceeds 2^31, so magnitude * 10 + 9 cannot overflow 64 bits.
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    int64_t magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = std::min(limit, magnitude * 10 + (text[i] - u'0'));
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

double ReadScriptDecimal(std::u16string_view text) {
    bool negative;
    const size_t start = SkipSpaceAndSign(text, negative);

    const size_t integerEnd = SkipDigits(text, start);
    size_t end = integerEnd;
    size_t fractionEnd = integerEnd;
    if (end < text.size() && text[end] == u'.') {
        fractionEnd = SkipDigits(text, end + 1);
        end = fractionEnd;
    }
    const size_t integerDigits = integerEnd - start;
    const size_t fractionDigits = fractionEnd > integerEnd ? fractionEnd - integerEnd - 1 : 0;
    if (integerDigits + fractionDigits == 0) return 0.0;

    // The exponent counts only when digits follow the letter and its sign.
    int64_t exponent = 0;
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        size_t i = end + 1;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        const size_t exponentEnd = SkipDigits(text, i);
        if (exponentEnd > i) {
            constexpr int64_t kExponentCeiling = int64_t{1} << 40;
            for (; i < exponentEnd; ++i) {
                exponent = std::min(kExponentCeiling, exponent * 10 + (text[i] - u'0'));
            }
            if (negativeExponent) exponent = -exponent;
            end = exponentEnd;
        }
    }

    // Everything from start to end is ASCII now; let the library round it correctly. Numbers
    // in scripts are short, so the narrow copy usually lives on the stack.
    const size_t length = end - start;
    std::array<char, 64> shortSpan;
    std::string longSpan;
    char* span = shortSpan.data();
    if (length > shortSpan.size()) {
        longSpan.resize(length);
        span = longSpan.data();
    }
    std::transform(text.begin() + start, text.begin() + end, span,
                   [](char16_t c) { return static_cast<char>(c); });
    double value = 0.0;
    const auto result = std::from_chars(span, span + length, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow by the decimal order of the first non-zero digit.
        const std::u16string_view digits = text.substr(start, end - start);
        const size_t firstNonZero = digits.find_first_of(u"123456789");
        int64_t order = exponent;
        if (firstNonZero < integerDigits) {
            order += static_cast<int64_t>(integerDigits - 1 - firstNonZero);
        } else {
            order -= static_cast<int64_t>(firstNonZero - integerDigits);  // skips the "."
        }
        value = order >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int32_t TruncateToInt32(double value) { return PLTruncToInt32(value); }
