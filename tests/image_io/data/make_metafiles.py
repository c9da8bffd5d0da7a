#!/usr/bin/env python3
"""Writes the metafile fixtures record by record.

shapes.wmf   placeable Windows metafile, 128 x 96 pixels (1280 x 960 units at 960 per inch)
shapes.emf   enhanced metafile, 120 x 96 pixels (frame 3175 x 2540 hundredths of a millimetre
             on a 96-dpi reference device), drawn at 10 logical units per pixel

Both draw, on white: a red rectangle with a one-pixel blue outline, a green ellipse with a
blue outline, a black polyline four pixels wide, and a 2 x 2 bitmap (yellow, magenta / cyan,
black) stretched over a 40 x 30-pixel rectangle; the enhanced one also fills a path and moves
the ellipse with a world transform.
"""
import struct

RED, GREEN, BLUE, BLACK, ORANGE = 0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0x0080FF


def dib_2x2():
    """A bottom-up 24-bit BITMAPINFOHEADER and its rows: cyan, black (bottom); yellow, magenta."""
    header = struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0)
    bottom = bytes([255, 255, 0, 0, 0, 0]) + b'\0\0'      # B, G, R: cyan, black, padding
    top = bytes([0, 255, 255, 255, 0, 255]) + b'\0\0'     # yellow, magenta, padding
    return header, bottom + top


# --- Windows metafile --------------------------------------------------------------------------

def wmf_record(function, *words, tail=b''):
    params = b''.join(struct.pack('<h' if w < 0 else '<H', w) for w in words) + tail
    assert len(params) % 2 == 0
    return struct.pack('<IH', 3 + len(params) // 2, function) + params


def colorref_words(c):
    return (c & 0xFFFF, c >> 16)


def placeable_wmf(records, objects, right, bottom, inch):
    """A placeable metafile of the records, an EOF record after them."""
    body = b''.join(records) + wmf_record(0x0000)
    largest = max(len(r) for r in records) // 2
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, (18 + len(body)) // 2, objects, largest, 0)
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, right, bottom, inch, 0)
    checksum = 0
    for (word,) in struct.iter_unpack('<H', placeable):
        checksum ^= word
    return placeable + struct.pack('<H', checksum) + header + body


def make_wmf():
    info, bits = dib_2x2()
    records = [
        wmf_record(0x020B, 0, 0),                        # SetWindowOrg(y, x)
        wmf_record(0x020C, 960, 1280),                   # SetWindowExt(y, x)
        wmf_record(0x02FA, 0, 0, 0, *colorref_words(BLUE)),   # CreatePenIndirect -> 0
        wmf_record(0x02FC, 0, *colorref_words(RED), 0),       # CreateBrushIndirect -> 1
        wmf_record(0x02FC, 0, *colorref_words(GREEN), 0),     # CreateBrushIndirect -> 2
        wmf_record(0x02FA, 0, 40, 0, *colorref_words(BLACK)),  # 4-pixel black pen -> 3
        wmf_record(0x02FC, 1, 0, 0, 0),                  # null brush -> 4
        wmf_record(0x012D, 0),                           # SelectObject(blue pen)
        wmf_record(0x012D, 1),                           # SelectObject(red brush)
        wmf_record(0x041B, 400, 500, 100, 100),          # Rectangle(bottom, right, top, left)
        wmf_record(0x012D, 2),                           # green brush
        wmf_record(0x0418, 500, 1000, 100, 600),         # Ellipse
        wmf_record(0x012D, 3),                           # black pen
        wmf_record(0x012D, 4),                           # null brush
        wmf_record(0x0325, 3, 100, 550, 400, 550, 700, 550),  # Polyline(count, x, y, ...)
        # StretchDIB(rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, DIB)
        wmf_record(0x0F43, 0x0020, 0x00CC, 0, 2, 2, 0, 0, 300, 400, 600, 800,
                   tail=info + bits),
        wmf_record(0x01F0, 1),                           # DeleteObject
    ]
    return placeable_wmf(records, objects=5, right=1280, bottom=960, inch=960)


# --- Enhanced metafile -------------------------------------------------------------------------

def emr(type_, payload=b''):
    assert len(payload) % 4 == 0
    return struct.pack('<II', type_, 8 + len(payload)) + payload


def points32(points):
    return b''.join(struct.pack('<ii', x, y) for x, y in points)


def emf_file(records, bounds, frame, handles):
    """An enhanced metafile of the records: header, records, EOF; a 96-dpi reference device."""
    eof = emr(14, struct.pack('<III', 0, 16, 20))
    body = b''.join(records) + eof
    header_size = 88
    header = emr(1, bounds + struct.pack('<iiii', 0, 0, *frame) +
                 struct.pack('<IIIIHHIIIiiii', 0x464D4520, 0x10000,
                             header_size + len(body), len(records) + 2, handles, 0, 0, 0, 0,
                             960, 960, 254, 254))
    assert len(header) == header_size
    return header + body


def make_emf():
    info, bits = dib_2x2()
    bounds = struct.pack('<iiii', 0, 0, 119, 95)
    stretch_fixed = struct.pack('<iiiiii', 800, 600, 0, 0, 2, 2)   # xDest, yDest, xSrc, ySrc, cxSrc, cySrc
    bmi_offset = 80
    stretch = (bounds + stretch_fixed +
               struct.pack('<IIIIII', bmi_offset, len(info), bmi_offset + len(info), len(bits),
                           0, 0x00CC0020) +
               struct.pack('<ii', 400, 300) + info + bits)
    xform_shift = struct.pack('<ffffff', 1, 0, 0, 1, 100, 0)
    records = [
        emr(17, struct.pack('<I', 8)),                               # SetMapMode(ANISOTROPIC)
        emr(9, struct.pack('<ii', 1200, 960)),                        # SetWindowExtEx
        emr(11, struct.pack('<ii', 120, 96)),                         # SetViewportExtEx
        emr(38, struct.pack('<IIiiI', 1, 0, 0, 0, BLUE)),             # CreatePen #1
        emr(39, struct.pack('<IIII', 2, 0, RED, 0)),                  # CreateBrushIndirect #2
        emr(39, struct.pack('<IIII', 3, 0, GREEN, 0)),                # #3
        emr(38, struct.pack('<IIiiI', 4, 0, 40, 0, BLACK)),           # 4-pixel pen #4
        emr(39, struct.pack('<IIII', 5, 0, ORANGE, 0)),               # #5
        emr(37, struct.pack('<I', 1)),                                # SelectObject
        emr(37, struct.pack('<I', 2)),
        emr(43, struct.pack('<iiii', 100, 100, 500, 400)),            # Rectangle
        emr(33),                                                      # SaveDC
        emr(35, xform_shift),                                         # SetWorldTransform
        emr(37, struct.pack('<I', 3)),
        emr(42, struct.pack('<iiii', 500, 100, 900, 500)),            # Ellipse, moved by 100
        emr(34, struct.pack('<i', -1)),                               # RestoreDC
        emr(37, struct.pack('<I', 4)),
        emr(37, struct.pack('<I', 0x80000005)),                       # stock NULL_BRUSH
        emr(4, bounds + struct.pack('<I', 3) +
            points32([(100, 550), (400, 550), (700, 550)])),          # Polyline
        emr(81, stretch),                                             # StretchDIBits
        emr(37, struct.pack('<I', 0x80000008)),                       # stock NULL_PEN
        emr(37, struct.pack('<I', 5)),
        emr(59),                                                      # BeginPath
        emr(27, struct.pack('<ii', 100, 900)),                        # MoveToEx
        emr(54, struct.pack('<ii', 300, 900)),                        # LineTo
        emr(54, struct.pack('<ii', 200, 700)),
        emr(61),                                                      # CloseFigure
        emr(60),                                                      # EndPath
        emr(62, bounds),                                              # FillPath
        emr(40, struct.pack('<I', 2)),                                # DeleteObject
    ]
    return emf_file(records, bounds, frame=(3175, 2540), handles=6)


if __name__ == '__main__':
    with open('shapes.wmf', 'wb') as f:
        f.write(make_wmf())
    with open('shapes.emf', 'wb') as f:
        f.write(make_emf())
