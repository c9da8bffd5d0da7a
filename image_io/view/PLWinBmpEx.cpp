#include "PLWinBmpEx.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <optional>

#include "PLPixelConversion.h"

namespace {

// The painter's image format with exactly the memory layout of ours, if there is one.
std::optional<QImage::Format> SameLayoutFormat(const PLPixelFormat& format) {
    if (format == PLPixelFormat::A8R8G8B8 || format == PLPixelFormat::X8R8G8B8) {
        return QImage::Format_RGB32;  // alpha is not drawn
    }
    if (format == PLPixelFormat::A8B8G8R8 || format == PLPixelFormat::X8B8G8R8) {
        return QImage::Format_RGBX8888;
    }
    if (format == PLPixelFormat::R8G8B8) return QImage::Format_BGR888;
    if (format == PLPixelFormat::B8G8R8) return QImage::Format_RGB888;
    if (format == PLPixelFormat::R5G6B5) return QImage::Format_RGB16;
    if (format == PLPixelFormat::X1R5G5B5 || format == PLPixelFormat::A1R5G5B5) {
        return QImage::Format_RGB555;
    }
    if (format.BitsPerPixel() == 8) return QImage::Format_Indexed8;
    if (format.BitsPerPixel() == 1) return QImage::Format_Mono;
    return std::nullopt;
}

QList<QRgb> ColourTable(const PLPixel32* palette, int entries) {
    QList<QRgb> table(entries);
    for (int i = 0; i < entries; ++i) {
        const uint8_t* bgra = reinterpret_cast<const uint8_t*>(&palette[i]);
        table[i] = qRgb(bgra[2], bgra[1], bgra[0]);  // the fourth byte is reserved
    }
    return table;
}

}  // namespace

bool PLWinBmpEx::DrawScaled(QPainter& painter, int x, int y, double factor) const {
    if (!m_pBits || m_Width <= 0 || m_Height <= 0) return false;
    const int drawnWidth = static_cast<int>(m_Width * factor);
    const int drawnHeight = static_cast<int>(m_Height * factor);
    if (drawnWidth <= 0 || drawnHeight <= 0) return false;

    QImage image;
    bool bottomUp = true;
    if (const std::optional<QImage::Format> same = SameLayoutFormat(Format())) {
        // A view on the pixel block: memory row 0 is the image's bottom row.
        image = QImage(m_pBits, m_Width, m_Height, RowBytes(), *same);
        if (m_pClrTab) image.setColorTable(ColourTable(m_pClrTab, PaletteEntries()));
    } else {
        // Depths without a painter layout (16 bits per sample, 4 bits, ...): a 32-bit copy.
        image = QImage(m_Width, m_Height, QImage::Format_RGB32);
        if (image.isNull()) return false;
        const PLRowConverter convert = PLSelectRowConverterTo32(Format(), m_pClrTab);
        for (int row = 0; row < m_Height; ++row) {
            convert(m_pLineArray[row], reinterpret_cast<PLPixel32*>(image.scanLine(row)), m_Width,
                    m_pClrTab);
        }
        bottomUp = false;
    }

    painter.save();
    if (bottomUp) {
        // Mirror the destination rows about their middle, so the bottom-up rows stand upright.
        painter.setTransform(QTransform(1, 0, 0, -1, 0, 2.0 * y + drawnHeight), true);
    }
    const bool scaled = drawnWidth != m_Width || drawnHeight != m_Height;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    painter.drawImage(QRectF(x, y, drawnWidth, drawnHeight), image,
                      QRectF(0, 0, m_Width, m_Height));
    painter.restore();
    return true;
}
