#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterScriptParser.h"
#include "ScriptText.h"
#include "filter_description.h"
#include "recording_reporter.h"

namespace {

using Texts = std::vector<std::string>;

struct ParseCase {
    std::u16string script;  // as typed: stripped before parsing, as the editor does
    Texts filters;
    Texts messages;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    for (const char16_t ch : c.script) {
        if (ch >= 32 && ch < 127) {
            *os << static_cast<char>(ch);
        } else {
            *os << "\\u" << std::hex << static_cast<int>(ch) << std::dec;
        }
    }
}

const char* const kErrColorize = "Error in FILTER_COLORIZE";
const char* const kErrContrast = "Error in FILTER_CONTRAST";

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

class ParseScript : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseScript, BuildsTheseFiltersAndMessages) {
    const ParseCase& c = GetParam();
    std::u16string script = c.script;
    StripScriptText(script);
    FilterChain chain;
    RecordingReporter reporter;
    ParseFilterScript(reporter, script, chain);
    EXPECT_EQ(DescribeChain(chain), c.filters);
    EXPECT_EQ(reporter.messages, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    LayoutAndCutting, ParseScript,
    testing::Values(
        ParseCase{u"", {}, {}},
        ParseCase{u" ;\r\n;;\n ; ", {}, {}},
        // Spread over lines and spaces, also inside the name and the numbers.
        ParseCase{u"FILTER_ RESIZE( 640 ,\r\n4 80 );", {"Resize(640,480)"}, {}},
        ParseCase{u"FILTER_FLIP();\nFILTER_MIRROR()", {"Flip"}, {}},  // last command has no ";"
        ParseCase{u"filter_flip();FILTER_BLUR(3);FILTER_FLIP;", {}, {}},
        ParseCase{u"FILTER_FLIP_RGB(); FILTER_GRAYSCALE(); FILTER_MIRROR(1,2);",
                  {"FlipRGB", "Grayscale", "Mirror"},
                  {}},
        ParseCase{u"FILTER_FLIP()x;", {"Flip"}, {}},  // text between ")" and ";" is ignored
        // A tab counts: it spoils a name, but is skipped in front of a number.
        ParseCase{u"\tFILTER_FLIP();FILTER_LIGHTNESS(\t-20);", {"Lightness(-20)"}, {}},
        // A ";" after at most 4 characters is dropped and the text carried on.
        ParseCase{u"ab;FILTER_FLIP();", {}, {}},
        ParseCase{u";;FILTER_FLIP();", {"Flip"}, {}},
        ParseCase{u"FILT;ER_FLIP();", {"Flip"}, {}},
        ParseCase{u"abcd;FILTER_FLIP();", {}, {}},
        ParseCase{u"abcd);FILTER_FLIP();", {"Flip"}, {}},  // 5 characters: a command of its own
        // The last character is dropped whatever it is.
        ParseCase{u"FILTER_LIGHTNESS(50;", {"Lightness(5)"}, {}},
        // "(" and what follows it: 64 characters still match, 65 do not.
        ParseCase{u"FILTER_LIGHTNESS(7" + Repeat(u',', 61) + u");", {"Lightness(7)"}, {}},
        ParseCase{u"FILTER_LIGHTNESS(7" + Repeat(u',', 62) + u");", {}, {}},
        // Exactly 64 characters go from the "(" on; what lies beyond joins the name.
        ParseCase{u"FILTER_(" + Repeat(u'x', 63) + u"FLIP;", {"Flip"}, {}},
        // Without "(", the first 64 characters go.
        ParseCase{u"FILTER_FLIP;", {}, {}},
        ParseCase{Repeat(u'x', 64) + u"FILTER_FLIP;", {"Flip"}, {}}));

INSTANTIATE_TEST_SUITE_P(
    Values, ParseScript,
    testing::Values(
        ParseCase{u"FILTER_ROTATE(0);FILTER_ROTATE(4);FILTER_ROTATE(-1);", {}, {}},
        ParseCase{u"FILTER_ROTATE(1);FILTER_ROTATE(2);FILTER_ROTATE(3);",
                  {"Rotate(0)", "Rotate(1)", "Rotate(2)"},
                  {}},
        ParseCase{u"FILTER_ROTATE(2.9);", {"Rotate(1)"}, {}},
        // Only the low 16 bits count.
        ParseCase{u"FILTER_ROTATE(65537);FILTER_ROTATE(-65533);", {"Rotate(0)", "Rotate(2)"}, {}},
        ParseCase{u"FILTER_ROTATE(65536);FILTER_ROTATE(99999999999);", {}, {}},
        ParseCase{u"FILTER_COLORIZE(10,20,30);", {"Colorize(10,20)"}, {}},
        ParseCase{u"FILTER_COLORIZE(10.7, 50);", {"Colorize(10,50)"}, {}},
        ParseCase{u"FILTER_COLORIZE(,);", {"Colorize(0,0)"}, {}},
        ParseCase{
            u"FILTER_CONTRAST(1.5,300);FILTER_ROTATE(1);", {"Contrast(1.5,44)", "Rotate(0)"}, {}},
        // The offset is truncated toward zero, then wraps to its low 8 bits.
        ParseCase{u"FILTER_CONTRAST(2, -0.9);FILTER_CONTRAST(2,-1.5);FILTER_CONTRAST(2,256);",
                  {"Contrast(2,0)", "Contrast(2,255)", "Contrast(2,0)"},
                  {}},
        ParseCase{u"FILTER_CONTRAST(1,255.99999999);", {"Contrast(1,255)"}, {}},
        // The contrast passes through single precision, rounded from the double read: this
        // value read straight into a float would give 1.0000001.
        ParseCase{u"FILTER_CONTRAST(0.1,128);FILTER_CONTRAST(1.0000000596046447753906250001,128);",
                  {"Contrast(0.10000000149011612,128)", "Contrast(1,128)"},
                  {}},
        // No hexadecimal, inf or nan; an exponent needs digits.
        ParseCase{
            u"FILTER_CONTRAST(inf,nan);FILTER_CONTRAST(0x10,2e);FILTER_CONTRAST(1E1,-2.5e-1);",
            {"Contrast(0,0)", "Contrast(0,2)", "Contrast(10,0)"},
            {}},
        ParseCase{
            u"FILTER_FILLRECT(0,0,10,10,256,-1,128);", {"FillRect(0,0,10,10,0,255,128,255)"}, {}},
        // Missing values read as 0 and the values present move to later parameters.
        ParseCase{u"FILTER_FILLRECT(1,2,3,4,5,6);", {"FillRect(1,2,3,4,5,0,6,255)"}, {}},
        ParseCase{
            u"FILTER_CROP(1,2);FILTER_CROP(-5,6,7,8);", {"Crop(1,0,0,2)", "Crop(-5,6,7,8)"}, {}},
        ParseCase{u"FILTER_RESIZE(300);FILTER_RESIZE(100,200,300);",
                  {"Resize(0,300)", "Resize(100,200)"},
                  {}},
        ParseCase{u"FILTER_INTENSITY(20,128);", {"Intensity(20,0,128)"}, {}},
        ParseCase{u"FILTER_INTENSITY(20,128,1);", {"Intensity(20,128,1)"}, {}},
        // All three pass through single precision: the offset rounds up to 256 before it is
        // truncated and wraps to 0; a contrast offset read the same way stays 255.
        ParseCase{u"FILTER_INTENSITY(20.1,255.99999999,1e40);",
                  {"Intensity(20.100000381469727,0,inf)"},
                  {}},
        ParseCase{u"FILTER_LIGHTNESS(-20);FILTER_LIGHTNESS();FILTER_LIGHTNESS(50%);",
                  {"Lightness(-20)", "Lightness(0)", "Lightness(50)"},
                  {}},
        // Integers are held at the 32-bit limits.
        ParseCase{u"FILTER_LIGHTNESS(99999999999);FILTER_LIGHTNESS(-99999999999);",
                  {"Lightness(2147483647)", "Lightness(-2147483648)"},
                  {}}));

// The later commands read their values by the rules of the first twelve and hand every value
// over as read: a filter refuses what is out of its range when it runs.
INSTANTIATE_TEST_SUITE_P(
    LaterCommands, ParseScript,
    testing::Values(
        ParseCase{u"FILTER_ FIT( 160 ,\r\n1 20 );FILTER_SCALE (\t 50 );FILTER_SHARP EN( 80, 1.5 );",
                  {"Fit(160,120)", "Scale(50)", "Sharpen(80,1.5)"},
                  {}},
        ParseCase{u"filter_fit(160,120);Filter_Scale(50);FILTER_SHARPEN\t(50,1);", {}, {}},
        // Missing values read as 0 and the values present move to later parameters.
        ParseCase{u"FILTER_FIT(300);FILTER_FIT();FILTER_FIT(1,2,3);",
                  {"Fit(0,300)", "Fit(0,0)", "Fit(1,2)"},
                  {}},
        ParseCase{u"FILTER_SHARPEN(80);FILTER_SHARPEN();FILTER_SHARPEN(,2);",
                  {"Sharpen(0,80)", "Sharpen(0,0)", "Sharpen(0,2)"},
                  {}},
        ParseCase{u"FILTER_SCALE();FILTER_SCALE(12.9%);FILTER_SCALE(50,60);",
                  {"Scale(0)", "Scale(12)", "Scale(50)"},
                  {}},
        // Decimals for the sharpening, integers (held at the 32-bit limits) for the sizes.
        ParseCase{u"FILTER_SHARPEN(2.5e1,1e-1);FILTER_SHARPEN(-1,1e999);FILTER_FIT(1.9,-2.9);",
                  {"Sharpen(25,0.1)", "Sharpen(-1,inf)", "Fit(1,-2)"},
                  {}},
        ParseCase{u"FILTER_SCALE(0);FILTER_SCALE(10001);FILTER_SCALE(-99999999999);"
                  u"FILTER_FIT(99999999999,0);",
                  {"Scale(0)", "Scale(10001)", "Scale(-2147483648)", "Fit(2147483647,0)"},
                  {}},
        // "(" and what follows it: 64 characters still match, 65 do not.
        ParseCase{u"FILTER_SCALE(7" + Repeat(u',', 61) + u");", {"Scale(7)"}, {}},
        ParseCase{u"FILTER_SCALE(7" + Repeat(u',', 62) + u");", {}, {}}));

INSTANTIATE_TEST_SUITE_P(
    Messages, ParseScript,
    testing::Values(
        ParseCase{u"FILTER_COLORIZE(30);FILTER_FLIP();", {"Flip"}, {kErrColorize}},
        ParseCase{u"FILTER_COLORIZE(5);FILTER_CONTRAST(2);", {}, {kErrColorize, kErrContrast}},
        // A name without "(" is no command, so it cannot be malformed either.
        ParseCase{u"FILTER_CONTRAST(2);FILTER_MIRROR();FILTER_COLORIZE();FILTER_CONTRAST;",
                  {"Mirror"},
                  {kErrContrast, kErrColorize}}));

TEST(ParseFilterScript, AppendsToWhatTheChainHolds) {
    FilterChain chain;
    RecordingReporter reporter;
    ParseFilterScript(reporter, u"FILTER_FLIP();FILTER_ROTATE(2);", chain);
    ParseFilterScript(reporter, u"FILTER_FLIP();FILTER_ROTATE(2);", chain);
    EXPECT_EQ(DescribeChain(chain), (Texts{"Flip", "Rotate(1)", "Flip", "Rotate(1)"}));
}

TEST(StripScriptText, RemovesSpacesLineBreaksOnly) {
    std::u16string text = u" FILTER_ FLIP(\t1 );\r\n\u00a0X\n\r";
    StripScriptText(text);
    EXPECT_EQ(text, u"FILTER_FLIP(\t1);\u00a0X");
}

}  // namespace
