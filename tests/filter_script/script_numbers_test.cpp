/*
 * Pins down how numbers in a script are read: the longest valid start of the text counts, and text
 * without one gives 0. Integers and truncated doubles are held at the 32-bit limits, while
 * decimals must be rounded correctly and must not depend on the locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "ScriptNumbers.h"

namespace {

// Copies char by char, which is enough for the ASCII texts used here.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Reading stops at the first character that does not fit, so "1e3" gives 1 and "0x1F" gives 0. The
// lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int before the
// minus is applied.
TEST(ReadScriptInteger, FollowsTheIntegerForm) {
    const struct {
        const char16_t* text;
        int32_t value;
    } cases[] = {
        {u"", 0},
        {u"abc", 0},
        {u"-", 0},
        {u"+-5", 0},
        {u"42", 42},
        {u"+42", 42},
        {u"-42", -42},
        {u"\t\v\f 7", 7},
        {u"0042x", 42},
        {u"12 34", 12},
        {u"2.9", 2},
        {u"1e3", 1},
        {u"0x1F", 0},
        {u"\u0663", 0},  // only ASCII digits
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"-2147483649", -2147483647 - 1},
        {u"000000000000000000000000000000000000000009", 9},
        {u"99999999999999999999999999999999999999999", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadScriptInteger(c.text), c.value)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

// Within the grammar, the value is what the C library reads in the "C" locale: the correctly
// rounded double.
TEST(ReadScriptDecimal, MatchesCorrectRoundingWithinTheGrammar) {
    const char* texts[] = {
        "0",
        "-0",
        "1.5",
        ".5",
        "5.",
        "-.25",
        "+3.75",
        "1e3",
        "1E-3",
        "2.5e+2",
        "5.e1",
        "0.1",
        "123456789012345678901234567890",
        "2.2250738585072011e-308",
        "4.9406564584124654e-324",
        "1.7976931348623157e308",
        "1.0000000596046447753906250001",
        "0.000000000000000000000000000000000000000000000000001e51",
        "1e400",
        "-1e400",
        "1e-400",
        "123.456e99999999999999999999",
        "0.0001e-99999999999999999999",
        "0e99999999999999999999",
    };
    for (const char* text : texts) {
        const double expected = std::strtod(text, nullptr);
        const double got = ReadScriptDecimal(Widen(text));
        // Needed besides the comparison below, because -0.0 == 0.0 is true and a lost sign would
        // go unnoticed.
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << text;
        EXPECT_EQ(got, expected) << text;
    }
}

// An exponent without digits is left out as a whole, so "2e+" is 2, and a second point or exponent
// ends the number: "3e1e1" is 30.
TEST(ReadScriptDecimal, StopsWhereTheGrammarEnds) {
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"", 0},    {u".", 0},         {u"-.", 0},     {u"+-1", 0},
        {u"inf", 0}, {u"-infinity", 0}, {u"nan", 0},    {u"0x1p3", 0},
        {u"2e", 2},  {u"2e+", 2},       {u"2E-x", 2},   {u"1.5.5", 1.5},
        {u"1,5", 1}, {u"\t 2.5%", 2.5}, {u"3e1e1", 30}, {u"1 e3", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadScriptDecimal(c.text), c.value)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

TEST(ReadScriptDecimal, UsesThePointWhateverTheLocale) {
    const char* const locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    // Copied into a string, because later setlocale calls may overwrite the text the pointer
    // refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : locales) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const double point = ReadScriptDecimal(u"1.5");
    const double comma = ReadScriptDecimal(u"1,5");
    // The locale belongs to the whole process, so it is restored before the checks and later tests
    // do not inherit it.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(point, 1.5) << chosen;
    EXPECT_EQ(comma, 1.0) << chosen;
}

// Converting an out-of-range double or a NaN to an integer directly is undefined in C++, so these
// inputs need fixed results: the nearer limit, or 0 for NaN.
TEST(TruncateToInt32, TruncatesTowardZeroAndHoldsAtTheLimits) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(TruncateToInt32(2.9), 2);
    EXPECT_EQ(TruncateToInt32(-2.9), -2);
    EXPECT_EQ(TruncateToInt32(-0.9), 0);
    EXPECT_EQ(TruncateToInt32(2147483647.9), 2147483647);
    EXPECT_EQ(TruncateToInt32(-2147483648.9), -2147483647 - 1);
    EXPECT_EQ(TruncateToInt32(1e10), 2147483647);
    EXPECT_EQ(TruncateToInt32(-1e10), -2147483647 - 1);
    EXPECT_EQ(TruncateToInt32(inf), 2147483647);
    EXPECT_EQ(TruncateToInt32(-inf), -2147483647 - 1);
    EXPECT_EQ(TruncateToInt32(std::nan("")), 0);
}

}  // namespace
