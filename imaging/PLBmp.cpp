/*
 * Implements the parts of an owning bitmap that work the same wherever its pixels live. Allocate
 * releases the old storage, has the storage class make new memory through the virtual
 * AllocateStorage, and may fill it row by row. CopyFrom settles size and format first, then
 * palette, pixels and resolution, keeping the existing memory when it already fits. Pixels are
 * reached through the row table, so rows need not be contiguous.
 */
#include "PLBmp.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "PLBitmapLimits.h"
#include "PLPixelConversion.h"

// Size and format are stored first because BuildRowTable takes no arguments and BitsPerPixel reads
// the stored format.
void PLBmp::ResetInfo(int width, int height, const PLPixelFormat& format) {
    m_Width = width;
    m_Height = height;
    m_PixelFormat = format;
    m_Resolution = {0, 0};
    BuildRowTable();
    if (BitsPerPixel() <= 8) FillGreyPalette();
}

void PLBmp::AllocateLike(const PLBmpInfo& info) {
    Allocate(info.Width(), info.Height(), info.Format(), nullptr, 0, info.Resolution());
}

void PLBmp::Allocate(int width, int height, const PLPixelFormat& format, const uint8_t* pixels,
                     int stride, PLPoint resolution) {
    ReleaseStorage();
    AllocateStorage(width, height, format);
    m_Resolution = resolution;
    if (!pixels) return;
    const size_t rowBytes = PLUnpaddedRowBytes(width, format.BitsPerPixel());
    // Three pixels of 24 bits packed without padding give a step of 9 bytes; a negative stride
    // walks backwards from pixels.
    const ptrdiff_t step = stride != 0 ? stride : static_cast<ptrdiff_t>(rowBytes);
    for (int y = 0; y < height; ++y) std::memcpy(m_pLineArray[y], pixels + y * step, rowBytes);
}

// Format and resolution keep their old values; the null row table is what stops ReuseStorageFor
// from matching a released bitmap.
void PLBmp::ClearInfo() {
    m_pLineArray = nullptr;
    m_pClrTab = nullptr;
    m_Width = 0;
    m_Height = 0;
}

void PLBmp::AssignPalette(const PLPixel32* entries) {
    const int n = PaletteEntries();
    if (m_pClrTab && entries && n > 0) std::memcpy(m_pClrTab, entries, n * sizeof(PLPixel32));
}

bool PLBmp::ReuseStorageFor(int width, int height, const PLPixelFormat& format) {
    if (!m_pLineArray || width != m_Width || height != m_Height || !(format == m_PixelFormat)) {
        return false;
    }
    FillGreyPalette();
    m_Resolution = {0, 0};
    return true;
}

void PLBmp::CopyFrom(const PLBmpBase& source, const PLPixelFormat& format) {
    if (format == PLPixelFormat::Unspecified || format == source.Format()) {
        if (&source == this) return;
        if (!ReuseStorageFor(source.Width(), source.Height(), source.Format())) {
            ReleaseStorage();
            AllocateStorage(source.Width(), source.Height(), source.Format());
        }
        // Entries are copied only after the storage step, which has just left a grey palette.
        if (BitsPerPixel() <= 8) AssignPalette(source.Palette());
    } else {
        if (&source == this) {
            throw std::logic_error("CopyFrom: converting a bitmap into itself");
        }
        if (format.BitsPerPixel() != 32) {
            throw std::logic_error("CopyFrom: conversion into " + format.GetName() +
                                   " is not supported");
        }
        if (!ReuseStorageFor(source.Width(), source.Height(), format)) {
            Allocate(source.Width(), source.Height(), format);
        }
    }
    CopyPixels(source);
    // Set last, because reusing the storage has reset the resolution to (0, 0).
    m_Resolution = source.Resolution();
}

void PLBmp::CopyPixels(const PLBmpBase& source) {
    const int rows = std::min(m_Height, source.Height());
    const int columns = std::min(m_Width, source.Width());
    uint8_t* const* src = source.Rows();
    if (Format() == source.Format()) {
        // Only whole pixel bytes are copied, so row padding in the target stays untouched.
        const size_t bytes = PLUnpaddedRowBytes(columns, BitsPerPixel());
        for (int y = 0; y < rows; ++y) std::memcpy(m_pLineArray[y], src[y], bytes);
        return;
    }
    const PLRowConverter convert = PLSelectRowConverterTo32(source.Format(), source.Palette());
    for (int y = 0; y < rows; ++y) {
        convert(src[y], reinterpret_cast<PLPixel32*>(m_pLineArray[y]), columns, source.Palette());
    }
}
