/*
 * Checks how a pattern such as "{n:4}" is parsed and then filled from a NameFacts to give a
 * relative output path. Parse returns an empty optional and sets a message for a bad pattern; a
 * good one is expanded, or asked what it needs and which parts of the path are known before the
 * image is read. The tests share the values of Facts(), and the date reader that feeds it is
 * checked last.
 */
#include <gtest/gtest.h>

#include "NamePattern.h"

namespace {

NameFacts Facts() {
    NameFacts f;
    f.name = "IMG_0042";
    f.folder = "Holiday";
    f.number = 7;
    f.date = *ParseExifDate("2021:06:15 10:20:30");
    f.width = 640;
    f.height = 480;
    return f;
}

// Braces are read from the left: in "{{{name}}}" the first two give a literal "{", then comes the
// token, and the last two give "}".
TEST(NamePattern, ExpandsEveryToken) {
    struct Case {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"{name}", "IMG_0042"},
        {"{folder}-{name}", "Holiday-IMG_0042"},
        {"{n}", "7"},
        {"{n:4}", "0007"},
        {"{n:1}", "7"},
        {"{date}", "2021-06-15"},
        {"{date:%Y%m%d-%H%M%S}", "20210615-102030"},
        {"{date:%a %j}", "Tue 166"},  // weekday and day of the year from the calendar date
        {"{w}x{h}", "640x480"},
        {"{{{name}}}", "{IMG_0042}"},
        {"a}}b{{c", "a}b{c"},
        {"{date:%Y}/{name}", "2021/IMG_0042"},
        {"{date:%Y/%m}/{name}", "2021_06/IMG_0042"},  // a token's "/" makes no folder
        {"./x/./{name}", "x/IMG_0042"},
        {"{name}.", "IMG_0042."},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<NamePattern> p = NamePattern::Parse(c.pattern, error);
        ASSERT_TRUE(p) << c.pattern << ": " << error;
        EXPECT_EQ(p->Expand(Facts()), c.expected) << c.pattern;
    }
}

TEST(NamePattern, RefusesWhatCannotNameAFileBelowTheOutputFolder) {
    struct Case {
        const char* pattern;
        const char* error;  // a part of the message
    } cases[] = {
        {"", "empty"},
        {"{nam}", "unknown token '{nam}'"},
        {"{name:3}", "unknown token"},
        {"{W}", "unknown token"},
        {"{n:0}", "width"},
        {"{n:x}", "width"},
        {"{n:}", "width"},
        {"{n:21}", "width"},
        {"{date:}", "date format"},
        {"{name", "unclosed '{'"},
        {"a{", "unclosed"},
        {"name}", "unmatched '}'"},
        {"/abs/{name}", "absolute"},
        {"../{name}", "'..'"},
        {"a/../{name}", "'..'"},
        {"{name}/..", "'..'"},
        {"a//{name}", "empty"},
        {"{name}/", "empty"},
        {".", "empty"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(NamePattern::Parse(c.pattern, error)) << c.pattern;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.pattern << ": " << error;
    }
}

// The pattern itself is valid here, so the values must be tamed on expansion: each dot of ".."
// becomes "_". The explicit lengths keep the NUL inside the strings, where a plain literal would
// end at it.
TEST(NamePattern, ValuesNeverLeaveTheFolderOrVanish) {
    std::string error;
    NameFacts f = Facts();
    f.name = "..";
    f.folder = std::string("a\0b", 3);
    EXPECT_EQ(NamePattern::Parse("{name}/{folder}", error)->Expand(f), "__/a_b");
    f.name = ".";
    EXPECT_EQ(NamePattern::Parse("{name}", error)->Expand(f), "_");
    EXPECT_EQ(NamePattern::Parse(std::string_view("x\0y", 3), error)->Expand(f), "x_y");
}

TEST(NamePattern, TellsWhatItNeedsAndWhatIsKnownBeforeReading) {
    std::string error;
    const NamePattern p = *NamePattern::Parse("{n}/{date:%Y}/{name}-{w}", error);
    EXPECT_TRUE(p.NeedsImage());
    EXPECT_TRUE(p.NeedsDate());
    EXPECT_TRUE(p.NeedsNumber());
    EXPECT_TRUE(p.LastPartNeedsImage());
    // One unknown token turns its whole path part into "*", so "{name}-{w}" does not keep the
    // known name. KnownFolders stops before the first such part.
    EXPECT_EQ(p.ExpandKnown(Facts()), "7/*/*");
    EXPECT_EQ(p.KnownFolders(Facts()), "7");
    const NamePattern plain = *NamePattern::Parse("{folder}/{name}", error);
    EXPECT_FALSE(plain.NeedsImage());
    EXPECT_FALSE(plain.NeedsNumber());
    EXPECT_EQ(plain.KnownFolders(Facts()), "Holiday");
}

TEST(NamePattern, ReadsExifDatesAsGivenAndRefusesOthers) {
    // The length 20 takes in one NUL after the 19 characters, which the reader must accept.
    const std::optional<std::tm> d = ParseExifDate(std::string("2021:06:15 10:20:30\0", 20));
    ASSERT_TRUE(d);
    EXPECT_EQ(FormatDate(*d, "%Y-%m-%d %H:%M:%S"), "2021-06-15 10:20:30");
    for (const char* bad :
         {"", "0000:00:00 00:00:00", "2021:13:01 00:00:00", "2021:04:31 00:00:00",
          "2021-06-15 10:20:30", "2021:06:15 24:00:00", "2021:06:15", "    :  :     :  :  "}) {
        EXPECT_FALSE(ParseExifDate(bad)) << bad;
    }
}

}  // namespace
