#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "FitAndCentre.h"
#include "PLWinBmpEx.h"

class PLBmpBase;
class PLWinBmp;

// A picture box: holds one image and paints it fitted into its area and centred, never
// enlarged. The outermost 1-pixel ring of the box is never painted by it; the interior shows the
// button colour behind the image, or alone while the box holds no image.
class CDIBStatic : public QWidget {
    Q_OBJECT

public:
    // 256 x 256 dialog units.
    static constexpr int kWidth = 384;
    static constexpr int kHeight = 416;

    explicit CDIBStatic(QWidget* parent = nullptr);
    ~CDIBStatic() override;

    // Reads the image file at path (file-system bytes) into the box. Folders, and paths whose
    // attributes cannot be read, are not read at all; a file that is no readable image leaves
    // the box empty, without a message. Returns hasImage().
    bool LoadFile(const std::string& path);
    // Shows a copy of bitmap, converted to "A8R8G8B8". Always true.
    bool ShowBitmap(const PLBmpBase& bitmap);
    // A copy of the image in "A8R8G8B8", owned by the caller; the box is unchanged.
    std::unique_ptr<PLWinBmp> CopyImage32() const;
    // The same copy into a bitmap of the caller's storage kind.
    void CopyImage32Into(PLBmp& target) const;
    // Paints the interior anew, with the image when showImage is true and the box holds one.
    // Emptying (false) reaches the screen at once, so a box stays blank while a long operation
    // runs; drawing the image waits for the next paint.
    void Redraw(bool showImage);

    bool hasImage() const { return m_HasImage; }
    void setHasImage(bool hasImage) { m_HasImage = hasImage; }

    const PLWinBmpEx& Image() const { return m_Image; }
    // Where the image is drawn in the current size of the box.
    ImagePlacement Placement() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PLWinBmpEx m_Image;
    bool m_HasImage = false;
    bool m_PaintingEmpty = false;  // set during the immediate repaint of Redraw(false)
};
