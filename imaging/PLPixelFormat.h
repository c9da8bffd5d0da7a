#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A pixel format, identified by its name: channel tokens each followed by a width in bits,
// most significant channel first ("A8R8G8B8"). Values are stored least significant byte first.
class PLPixelFormat {
public:
    enum Channel { R, G, B, A, I, L, Cbr, Cb, Cr, C, M, Y, K, X, ChannelCount };

    // The unspecified format (empty name, 0 bits per pixel).
    PLPixelFormat() = default;
    // Throws std::invalid_argument when the name has a token outside the fourteen channel
    // kinds, a token without width, or more than 64 bits in all.
    explicit PLPixelFormat(std::string_view name);

    const std::string& GetName() const { return m_Name; }
    int BitsPerPixel() const { return m_BitsPerPixel; }
    uint64_t ChannelMask(Channel channel) const { return m_Masks[channel]; }

    // This format with the first "R" and the first "B" of its name exchanged.
    PLPixelFormat SwapRedBlue() const;

    friend bool operator==(const PLPixelFormat& a, const PLPixelFormat& b) {
        return a.m_Name == b.m_Name;
    }

    static const PLPixelFormat Unspecified;
    static const PLPixelFormat L1;
    static const PLPixelFormat I8;
    static const PLPixelFormat L8;
    static const PLPixelFormat L16;
    static const PLPixelFormat X1R5G5B5;
    static const PLPixelFormat A1R5G5B5;
    static const PLPixelFormat R5G6B5;
    static const PLPixelFormat R8G8B8;
    static const PLPixelFormat A8R8G8B8;
    static const PLPixelFormat X8R8G8B8;
    static const PLPixelFormat R16G16B16;
    static const PLPixelFormat B5G5R5X1;
    static const PLPixelFormat B5G5R5A1;
    static const PLPixelFormat B5G6R5;
    static const PLPixelFormat B8G8R8;
    static const PLPixelFormat B8G8R8A8;
    static const PLPixelFormat B8G8R8X8;
    static const PLPixelFormat A8B8G8R8;
    static const PLPixelFormat X8B8G8R8;
    static const PLPixelFormat B16G16R16;
    static const PLPixelFormat L8Cbr8;
    static const PLPixelFormat L8Cb8Cr8;

private:
    std::string m_Name;
    int m_BitsPerPixel = 0;
    std::array<uint64_t, ChannelCount> m_Masks{};
};

inline const PLPixelFormat PLPixelFormat::Unspecified{};
inline const PLPixelFormat PLPixelFormat::L1{"L1"};
inline const PLPixelFormat PLPixelFormat::I8{"I8"};
inline const PLPixelFormat PLPixelFormat::L8{"L8"};
inline const PLPixelFormat PLPixelFormat::L16{"L16"};
inline const PLPixelFormat PLPixelFormat::X1R5G5B5{"X1R5G5B5"};
inline const PLPixelFormat PLPixelFormat::A1R5G5B5{"A1R5G5B5"};
inline const PLPixelFormat PLPixelFormat::R5G6B5{"R5G6B5"};
inline const PLPixelFormat PLPixelFormat::R8G8B8{"R8G8B8"};
inline const PLPixelFormat PLPixelFormat::A8R8G8B8{"A8R8G8B8"};
inline const PLPixelFormat PLPixelFormat::X8R8G8B8{"X8R8G8B8"};
inline const PLPixelFormat PLPixelFormat::R16G16B16{"R16G16B16"};
inline const PLPixelFormat PLPixelFormat::B5G5R5X1{"B5G5R5X1"};
inline const PLPixelFormat PLPixelFormat::B5G5R5A1{"B5G5R5A1"};
inline const PLPixelFormat PLPixelFormat::B5G6R5{"B5G6R5"};
inline const PLPixelFormat PLPixelFormat::B8G8R8{"B8G8R8"};
inline const PLPixelFormat PLPixelFormat::B8G8R8A8{"B8G8R8A8"};
inline const PLPixelFormat PLPixelFormat::B8G8R8X8{"B8G8R8X8"};
inline const PLPixelFormat PLPixelFormat::A8B8G8R8{"A8B8G8R8"};
inline const PLPixelFormat PLPixelFormat::X8B8G8R8{"X8B8G8R8"};
inline const PLPixelFormat PLPixelFormat::B16G16R16{"B16G16R16"};
inline const PLPixelFormat PLPixelFormat::L8Cbr8{"L8Cbr8"};
inline const PLPixelFormat PLPixelFormat::L8Cb8Cr8{"L8Cb8Cr8"};
