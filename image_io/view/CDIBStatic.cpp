#include "CDIBStatic.h"

#include <QPaintEvent>
#include <QPainter>
#include <new>

#include "FileAttributes.h"
#include "PLAnyPicDecoder.h"
#include "PLTextException.h"
#include "WaitCursor.h"

CDIBStatic::CDIBStatic(QWidget* parent) : QWidget(parent) {
    // No background of its own: the 1-pixel ring shows whatever lies behind the box.
    setFixedSize(kWidth, kHeight);
}

CDIBStatic::~CDIBStatic() = default;

bool CDIBStatic::LoadFile(const std::string& path) {
    m_HasImage = false;
    if (!platform::ReadFileAttributes(path).HasDirectoryBit()) {
        WaitCursor wait;
        try {
            PLAnyPicDecoder decoder;
            // Upright, as the converter reads it, and in sRGB, which is how the box shows any
            // picture: what a run with --to-srgb writes. A profile that cannot be used leaves
            // the colours as decoded.
            decoder.DecodeUprightInto(path, m_Image, {.autoOrient = true, .toSrgb = true});
            m_HasImage = true;
        } catch (const PLTextException&) {
            // Not an image we can read: the box stays empty, and says nothing.
        } catch (const std::bad_alloc&) {
            // Too large for the memory left: the same for the user as an unreadable file.
        }
    }
    Redraw(m_HasImage);
    return m_HasImage;
}

bool CDIBStatic::ShowBitmap(const PLBmpBase& bitmap) {
    m_Image.CopyFrom(bitmap, PLPixelFormat::A8R8G8B8);
    m_HasImage = true;
    Redraw(true);
    return true;
}

std::unique_ptr<PLWinBmp> CDIBStatic::CopyImage32() const {
    auto copy = std::make_unique<PLWinBmp>();
    CopyImage32Into(*copy);
    return copy;
}

void CDIBStatic::CopyImage32Into(PLBmp& target) const {
    target.CopyFrom(m_Image, PLPixelFormat::A8R8G8B8);
}

void CDIBStatic::Redraw(bool showImage) {
    if (showImage) {
        update();
        return;
    }
    m_PaintingEmpty = true;
    repaint();
    m_PaintingEmpty = false;
}

ImagePlacement CDIBStatic::Placement() const {
    return FitAndCentre(1, 1, width() - 2, height() - 2, m_Image.Width(), m_Image.Height());
}

void CDIBStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Button));
    // An ordinary repaint (uncovered, restored) shows the image whenever the box holds one.
    if (!m_HasImage || m_PaintingEmpty) return;
    const ImagePlacement at = Placement();
    m_Image.DrawScaled(painter, at.x, at.y, at.factor);
}
