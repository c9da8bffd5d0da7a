/*
 * Parses a format name into its bits per pixel and a mask for each channel. The constructor first
 * cuts the name into channels and widths, then places the masks from the top bit down, which needs
 * the total width and hence a second loop. SwapRedBlue edits the name and parses it again.
 */
#include "PLPixelFormat.h"

#include <stdexcept>
#include <vector>

namespace {

constexpr std::array<std::string_view, PLPixelFormat::ChannelCount> kChannelNames = {
    "R", "G", "B", "A", "I", "L", "Cbr", "Cb", "Cr", "C", "M", "Y", "K", "X"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void Reject(std::string_view name, const char* why) {
    throw std::invalid_argument("pixel format \"" + std::string(name) + "\": " + why);
}

}  // namespace

PLPixelFormat::PLPixelFormat(std::string_view name) : m_Name(name) {
    struct Field {
        Channel channel;
        int width;
    };
    std::vector<Field> fields;
    size_t pos = 0;
    while (pos < name.size()) {
        size_t tokenEnd = pos;
        while (tokenEnd < name.size() && !IsDigit(name[tokenEnd])) ++tokenEnd;
        const std::string_view token = name.substr(pos, tokenEnd - pos);
        int channel = 0;
        while (channel < ChannelCount && kChannelNames[channel] != token) ++channel;
        // The whole token must match, so "Cb" is not taken for "C", and a name that starts with a
        // digit fails on its empty token.
        if (channel == ChannelCount) Reject(name, "unknown channel kind");

        size_t digitsEnd = tokenEnd;
        int width = 0;
        while (digitsEnd < name.size() && IsDigit(name[digitsEnd])) {
            width = width * 10 + (name[digitsEnd] - '0');
            // Checked after each digit, so a long number cannot overflow the int.
            if (width > 64) Reject(name, "channel wider than 64 bits");
            ++digitsEnd;
        }
        if (digitsEnd == tokenEnd) Reject(name, "channel without a width");
        fields.push_back({static_cast<Channel>(channel), width});
        m_BitsPerPixel += width;
        if (m_BitsPerPixel > 64) Reject(name, "more than 64 bits per pixel");
        pos = digitsEnd;
    }

    int offset = 0;
    for (const Field& f : fields) {
        // Shifting a 64-bit value by 64 is undefined, hence the separate case.
        const uint64_t ones = f.width == 64 ? ~uint64_t{0} : (uint64_t{1} << f.width) - 1;
        // For "R5G6B5" the shifts are 11, 5 and 0.
        const int shift = m_BitsPerPixel - f.width - offset;
        if (f.width > 0) m_Masks[f.channel] |= ones << shift;
        offset += f.width;
    }
}

PLPixelFormat PLPixelFormat::SwapRedBlue() const {
    std::string swapped = m_Name;
    // Both positions are found before either letter changes, or the new "B" could be taken for the
    // old one.
    const size_t red = swapped.find('R');
    const size_t blue = swapped.find('B');
    if (red != std::string::npos) swapped[red] = 'B';
    if (blue != std::string::npos) swapped[blue] = 'R';
    return PLPixelFormat(swapped);
}
