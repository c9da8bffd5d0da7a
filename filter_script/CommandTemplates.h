#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

// The commands a filter script knows: the twelve the language began with, then the later ones.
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
    Fit,
    Scale,
    Sharpen,
};

// One command with the template the editor lists and the default text it inserts.
struct CommandTemplate {
    ScriptCommand command;
    std::u16string_view name;      // "FILTER_ROTATE"
    std::u16string_view listed;    // "FILTER_ROTATE(angle);"
    std::u16string_view inserted;  // "FILTER_ROTATE(1);"
};

// The twelve commands the language began with come first, in the order the editor adds them to
// its sorted insert list; the editor lists the later ones after them, in their order here.
inline constexpr size_t kFirstCommandCount = 12;
inline constexpr std::array<CommandTemplate, 15> kCommandTemplates = {{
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
    {ScriptCommand::Fit, u"FILTER_FIT", u"FILTER_FIT(maxX, maxY);", u"FILTER_FIT(160, 120);"},
    {ScriptCommand::Scale, u"FILTER_SCALE", u"FILTER_SCALE(percent);", u"FILTER_SCALE(50);"},
    {ScriptCommand::Sharpen, u"FILTER_SHARPEN", u"FILTER_SHARPEN(amount, radius);",
     u"FILTER_SHARPEN(50, 1);"},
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
