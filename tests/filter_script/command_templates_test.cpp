/*
 * Runs the command table through the parser and the two lookup functions. The default text of each
 * entry is stripped and parsed like a typed script, and the filter it builds is turned into text,
 * so class and values are compared together. The lookups are then tried with near misses, which
 * must find nothing.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CommandTemplates.h"
#include "FilterScriptParser.h"
#include "ScriptText.h"
#include "filter_description.h"
#include "recording_reporter.h"

namespace {

// Every default text, inserted alone, builds one filter of its own command with the values the
// text shows, and the listed template starts with the command's name and "(".
TEST(CommandTemplates, EachDefaultTextBuildsItsFilter) {
    const std::set<std::string> expected = {
        "Colorize(0,0)", "Contrast(1,128)", "Crop(0,0,1,1)", "FillRect(0,0,1,1,255,255,255,255)",
        "Flip",          "FlipRGB",         "Grayscale",     "Intensity(20,128,1)",
        "Lightness(0)",  "Mirror",          "Resize(1,1)",   "Rotate(0)",
        "Fit(160,120)",  "Scale(50)",       "Sharpen(50,1)",
    };
    // A set, so the table's order does not matter; a missing command or a changed default value
    // shows up in the final comparison.
    std::set<std::string> built;
    for (const CommandTemplate& t : kCommandTemplates) {
        std::u16string script(t.inserted);
        StripScriptText(script);
        FilterChain chain;
        RecordingReporter reporter;
        ParseFilterScript(reporter, script, chain);
        // Must stop the test, since chain[0] is read below.
        ASSERT_EQ(chain.size(), 1u);
        EXPECT_TRUE(reporter.messages.empty());
        built.insert(DescribeFilter(*chain[0]));

        EXPECT_EQ(t.listed.substr(0, t.name.size() + 1), std::u16string(t.name) + u"(");
        EXPECT_EQ(t.inserted.substr(0, t.name.size() + 1), std::u16string(t.name) + u"(");
        // Compares addresses: a lookup has to return the table's own entry, not an equal copy.
        EXPECT_EQ(FindCommandByListedText(t.listed), &t);
        EXPECT_EQ(FindCommandByName(t.name), &t);
    }
    EXPECT_EQ(built, expected);
}

TEST(CommandTemplates, LookupsAreExact) {
    EXPECT_EQ(FindCommandByName(u"filter_flip"), nullptr);
    EXPECT_EQ(FindCommandByName(u"FILTER_FLIP "), nullptr);
    EXPECT_EQ(FindCommandByListedText(u"FILTER_ROTATE(1);"), nullptr);
    ASSERT_NE(FindCommandByListedText(u"FILTER_ROTATE(angle);"), nullptr);
    EXPECT_EQ(FindCommandByListedText(u"FILTER_ROTATE(angle);")->inserted, u"FILTER_ROTATE(1);");
    // FILTER_GRAYSCALE, for example: 7 characters up to the underscore and 9 after it.
    EXPECT_EQ(kLongestCommandName, 16u);
}

}  // namespace
