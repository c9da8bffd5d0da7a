/*
 * Holds an image's size, resolution and pixel format behind read-only accessors; derived classes
 * change them through the protected members.
 */
#pragma once

#include "PLObject.h"
#include "PLPixelFormat.h"
#include "PLPoint.h"

// Describes an image: size, resolution and pixel format.
class PLBmpInfo : public PLObject {
public:
    // Width and height start at 0, so a default description covers no pixels.
    PLBmpInfo() = default;
    PLBmpInfo(PLPoint size, PLPoint resolution, const PLPixelFormat& format)
        : m_Width(size.x), m_Height(size.y), m_Resolution(resolution), m_PixelFormat(format) {}

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    PLPoint Size() const { return {m_Width, m_Height}; }
    PLPoint Resolution() const { return m_Resolution; }
    const PLPixelFormat& Format() const { return m_PixelFormat; }
    int BitsPerPixel() const { return m_PixelFormat.BitsPerPixel(); }

protected:
    int m_Width = 0;
    int m_Height = 0;
    PLPoint m_Resolution;
    PLPixelFormat m_PixelFormat;
};
