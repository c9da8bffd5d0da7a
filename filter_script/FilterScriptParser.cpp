#include "FilterScriptParser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CommandTemplates.h"
#include "PLFilterColorize.h"
#include "PLFilterContrast.h"
#include "PLFilterCrop.h"
#include "PLFilterFillRect.h"
#include "PLFilterFit.h"
#include "PLFilterFlip.h"
#include "PLFilterFlipRGB.h"
#include "PLFilterGrayscale.h"
#include "PLFilterIntensity.h"
#include "PLFilterLightness.h"
#include "PLFilterMirror.h"
#include "PLFilterResizeBilinear.h"
#include "PLFilterRotate.h"
#include "PLFilterSharpen.h"
#include "ScriptNumbers.h"

namespace {

// A ";" ends a command only when the command text holds more than this many characters; a
// shorter text is carried over into the next command.
constexpr size_t kCarriedCommandLength = 4;
// Characters removed from the "(" onward to leave the name.
constexpr size_t kArgumentTailLength = 64;

float ReadSingle(std::u16string_view text) { return static_cast<float>(ReadScriptDecimal(text)); }

uint8_t LowByte(int32_t value) { return static_cast<uint8_t>(value); }

// Cuts K comma-separated values from the argument text. Each of the first K-1 values is read from
// the text before the next ","; where no "," remains, it is read from empty text (0) and the text
// stays, so the values present move to later places. The last value is read from all that is left.
template <size_t K, class Read>
auto ReadValueList(std::u16string_view arguments, Read read) {
    std::array<decltype(read(arguments)), K> values{};
    for (size_t i = 0; i + 1 < K; ++i) {
        const size_t comma = arguments.find(u',');
        if (comma == std::u16string_view::npos) {
            values[i] = read(std::u16string_view{});
            continue;
        }
        values[i] = read(arguments.substr(0, comma));
        arguments.remove_prefix(comma + 1);
    }
    values[K - 1] = read(arguments);
    return values;
}

std::unique_ptr<PLFilter> BuildFilter(ScriptCommand command, std::u16string_view arguments,
                                      MessageReporter& owner) {
    switch (command) {
        case ScriptCommand::Colorize:
        case ScriptCommand::Contrast: {
            const size_t comma = arguments.find(u',');
            const bool isColorize = command == ScriptCommand::Colorize;
            if (comma == std::u16string_view::npos) {
                owner.Report(isColorize ? "Error in FILTER_COLORIZE" : "Error in FILTER_CONTRAST");
                return nullptr;
            }
            const std::u16string_view first = arguments.substr(0, comma);
            const std::u16string_view second = arguments.substr(comma + 1);
            if (isColorize) {
                return std::make_unique<PLFilterColorize>(ReadScriptInteger(first),
                                                          ReadScriptInteger(second));
            }
            // The contrast passes through single precision; the offset does not.
            const double contrast = ReadSingle(first);
            const uint8_t offset = LowByte(TruncateToInt32(ReadScriptDecimal(second)));
            return std::make_unique<PLFilterContrast>(contrast, offset);
        }
        case ScriptCommand::Crop: {
            const auto v = ReadValueList<4>(arguments, ReadScriptInteger);
            return std::make_unique<PLFilterCrop>(v[0], v[1], v[2], v[3]);
        }
        case ScriptCommand::FillRect: {
            const auto v = ReadValueList<7>(arguments, ReadScriptInteger);
            const PLPixel32 color(LowByte(v[4]), LowByte(v[5]), LowByte(v[6]), 255);
            return std::make_unique<PLFilterFillRect<PLPixel32>>(v[0], v[1], v[2], v[3], color);
        }
        case ScriptCommand::Intensity: {
            const auto v = ReadValueList<3>(arguments, ReadSingle);
            return std::make_unique<PLFilterIntensity>(v[0], LowByte(TruncateToInt32(v[1])), v[2]);
        }
        case ScriptCommand::Lightness:
            return std::make_unique<PLFilterLightness>(ReadScriptInteger(arguments));
        case ScriptCommand::Resize: {
            const auto v = ReadValueList<2>(arguments, ReadScriptInteger);
            return std::make_unique<PLFilterResizeBilinear>(v[0], v[1]);
        }
        case ScriptCommand::Rotate: {
            // Only the low 16 bits of the value count.
            const int16_t turns = static_cast<int16_t>(ReadScriptInteger(arguments));
            if (turns < 1 || turns > 3) return nullptr;
            return std::make_unique<PLFilterRotate>(turns - 1);
        }
        // Out-of-range values reach the filters as read, as a resize's sizes do: the filters
        // refuse them when they run.
        case ScriptCommand::Fit: {
            const auto v = ReadValueList<2>(arguments, ReadScriptInteger);
            return std::make_unique<PLFilterFit>(v[0], v[1]);
        }
        case ScriptCommand::Scale:
            return std::make_unique<PLFilterScale>(ReadScriptInteger(arguments));
        case ScriptCommand::Sharpen: {
            const auto v = ReadValueList<2>(arguments, ReadScriptDecimal);
            return std::make_unique<PLFilterSharpen>(v[0], v[1]);
        }
        case ScriptCommand::Flip:
            return std::make_unique<PLFilterFlip>();
        case ScriptCommand::FlipRGB:
            return std::make_unique<PLFilterFlipRGB>();
        case ScriptCommand::Grayscale:
            return std::make_unique<PLFilterGrayscale>();
        case ScriptCommand::Mirror:
            return std::make_unique<PLFilterMirror>();
    }
    return nullptr;
}

// Reads one command text of more than four characters.
void ReadCommand(std::u16string_view text, MessageReporter& owner, FilterChain& chain) {
    const size_t n = text.size();
    const size_t open = text.find(u'(');

    // The arguments run from behind the "(" (from the start when there is none) up to, but not
    // including, the last character, whatever that is.
    const size_t argumentsStart = open == std::u16string_view::npos ? 0 : open + 1;
    const std::u16string_view arguments = argumentsStart < n
                                              ? text.substr(argumentsStart, n - 1 - argumentsStart)
                                              : std::u16string_view{};

    // The name is the text with 64 characters removed from the "(" on (from the start when there
    // is none); with a longer tail, what lies beyond those 64 characters joins the name.
    const size_t cut = open == std::u16string_view::npos ? 0 : open;
    const std::u16string_view head = text.substr(0, cut);
    const std::u16string_view tail = n - cut > kArgumentTailLength
                                         ? text.substr(cut + kArgumentTailLength)
                                         : std::u16string_view{};
    const CommandTemplate* match = nullptr;
    if (tail.empty()) {
        match = FindCommandByName(head);
    } else if (head.size() + tail.size() <= kLongestCommandName) {
        match = FindCommandByName(std::u16string(head) + std::u16string(tail));
    }
    if (match == nullptr) return;

    std::unique_ptr<PLFilter> filter = BuildFilter(match->command, arguments, owner);
    if (filter) chain.push_back(std::move(filter));
}

}  // namespace

void ParseFilterScript(MessageReporter& owner, std::u16string_view script, FilterChain& chain) {
    std::u16string command;
    for (const char16_t c : script) {
        if (c != u';') {
            command.push_back(c);
        } else if (command.size() > kCarriedCommandLength) {
            ReadCommand(command, owner, chain);
            command.clear();
        }
    }
    // Whatever follows the last ";" is no command.
}
