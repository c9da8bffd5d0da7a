#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

// The twelve commands a filter script knows.
enum class ScriptCommand {
    Colorize,
    Contrast,
    Crop,
    FillRect,
    Flip,
    FlipRGB,
    Grayscale,
    Intensity,
    Lightness,
    Mirror,
    Resize,
    Rotate,
};

// One command with the template the editor lists and the default text it inserts.
struct CommandTemplate {
    ScriptCommand command;
    std::u16string_view name;      // "FILTER_ROTATE"
    std::u16string_view listed;    // "FILTER_ROTATE(angle);"
    std::u16string_view inserted;  // "FILTER_ROTATE(1);"
};

// In the order the editor adds them to its insert list.
inline constexpr std::array<CommandTemplate, 12> kCommandTemplates = {{
    {ScriptCommand::Colorize, u"FILTER_COLORIZE", u"FILTER_COLORIZE(Hue, Saturation);",
     u"FILTER_COLORIZE(0, 0);"},
    {ScriptCommand::Contrast, u"FILTER_CONTRAST", u"FILTER_CONTRAST(Contrast, Offset);",
     u"FILTER_CONTRAST(1, 128);"},
    {ScriptCommand::Crop, u"FILTER_CROP", u"FILTER_CROP(XMin, YMin, XMax, YMax);",
     u"FILTER_CROP(0, 0, 1, 1);"},
    {ScriptCommand::FillRect, u"FILTER_FILLRECT",
     u"FILTER_FILLRECT(XMin, YMin, XMax, YMax, R, G, B);",
     u"FILTER_FILLRECT(0, 0, 1, 1, 255, 255, 255);"},
    {ScriptCommand::Flip, u"FILTER_FLIP", u"FILTER_FLIP();", u"FILTER_FLIP();"},
    {ScriptCommand::FlipRGB, u"FILTER_FLIP_RGB", u"FILTER_FLIP_RGB();", u"FILTER_FLIP_RGB();"},
    {ScriptCommand::Grayscale, u"FILTER_GRAYSCALE", u"FILTER_GRAYSCALE();", u"FILTER_GRAYSCALE();"},
    {ScriptCommand::Intensity, u"FILTER_INTENSITY",
     u"FILTER_INTENSITY(intensity, offset, exponent);", u"FILTER_INTENSITY(20, 128, 1);"},
    {ScriptCommand::Lightness, u"FILTER_LIGHTNESS", u"FILTER_LIGHTNESS(value);",
     u"FILTER_LIGHTNESS(0);"},
    {ScriptCommand::Mirror, u"FILTER_MIRROR", u"FILTER_MIRROR();", u"FILTER_MIRROR();"},
    {ScriptCommand::Resize, u"FILTER_RESIZE", u"FILTER_RESIZE(newX, newY);",
     u"FILTER_RESIZE(1, 1);"},
    {ScriptCommand::Rotate, u"FILTER_ROTATE", u"FILTER_ROTATE(angle);", u"FILTER_ROTATE(1);"},
}};

// The length of the longest command name.
inline constexpr size_t kLongestCommandName =
    std::max_element(kCommandTemplates.begin(), kCommandTemplates.end(),
                     [](const CommandTemplate& a, const CommandTemplate& b) {
                         return a.name.size() < b.name.size();
                     })
        ->name.size();

// The command whose name is exactly `name` (letter case included), or nullptr.
const CommandTemplate* FindCommandByName(std::u16string_view name);
// The template whose listed text is exactly `listed`, or nullptr.
const CommandTemplate* FindCommandByListedText(std::u16string_view listed);
