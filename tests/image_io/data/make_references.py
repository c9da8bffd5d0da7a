#!/usr/bin/env python3
"""Writes the reference images (rgb.ppm grey.pgm pal16.ppm bw.pbm rgba.pam greya.pam) (the pixels every fixture is compared with) and the fixtures
that are easiest to state byte by byte: bitmap variants, DOS EPS wrappers and edited GIFs."""
import struct

W, H = 13, 7


def rgb(x, y):
    return (20 + 15 * x, 30 + 30 * y, 200 - 5 * x - 10 * y)


def grey(x, y):
    return 18 * x + 6 * y


def alpha(x, y):
    return (20 * x + 5 * y + 3) % 256


PALETTE16 = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
             (0, 255, 255), (255, 0, 255), (128, 0, 0), (0, 128, 0), (0, 0, 128), (128, 128, 0),
             (0, 128, 128), (128, 0, 128), (192, 192, 192), (64, 32, 16)]


def pal_index(x, y):
    return (x + 2 * y) % 16


def bw(x, y):
    return 1 if (3 * x + y) % 5 < 2 else 0  # 1 = black in PBM


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def references():
    write("rgb.ppm", b"P6\n%d %d\n255\n" % (W, H) +
          bytes(c for y in range(H) for x in range(W) for c in rgb(x, y)))
    write("grey.pgm", b"P5\n%d %d\n255\n" % (W, H) +
          bytes(grey(x, y) for y in range(H) for x in range(W)))
    write("pal16.ppm", b"P6\n%d %d\n255\n" % (W, H) +
          bytes(c for y in range(H) for x in range(W) for c in PALETTE16[pal_index(x, y)]))
    rows = []
    for y in range(H):
        bits = 0
        row = bytearray()
        for x in range(W):
            bits = (bits << 1) | bw(x, y)
            if x % 8 == 7:
                row.append(bits)
                bits = 0
        if W % 8:
            row.append(bits << (8 - W % 8))
        rows.append(bytes(row))
    write("bw.pbm", b"P4\n%d %d\n" % (W, H) + b"".join(rows))
    write("rgba.pam", b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
          % (W, H) + bytes(c for y in range(H) for x in range(W) for c in rgb(x, y) + (alpha(x, y),)))
    write("greya.pam", b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"
          % (W, H) + bytes(c for y in range(H) for x in range(W) for c in (grey(x, y), alpha(x, y))))


# ---- bitmaps -------------------------------------------------------------------------------

def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def bmp_file(info_header, palette, pixels, extra=b""):
    offset = 14 + len(info_header) + len(extra) + len(palette)
    size = offset + len(pixels)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + info_header + extra + palette + pixels


def info40(width, height, bpp, compression=0, image_size=0, colors=0):
    # 2835 pixels per metre = 72 dpi
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, image_size,
                       2835, 2835, colors, 0)


def palette_bytes(entries, entry_size=4):
    out = b""
    for r, g, b in entries:
        out += bytes((b, g, r)) + (b"\0" if entry_size == 4 else b"")
    return out


def packed_rows(bpp, index, top_down=False):
    rows = []
    for y in range(H):
        bits = 0
        nbits = 0
        row = bytearray()
        for x in range(W):
            bits = (bits << bpp) | index(x, y)
            nbits += bpp
            if nbits == 8:
                row.append(bits)
                bits = nbits = 0
        if nbits:
            row.append(bits << (8 - nbits))
        rows.append(pad4(bytes(row)))
    return b"".join(rows if top_down else reversed(rows))


def rows_of(pixel_bytes, top_down=False):
    rows = [pad4(b"".join(pixel_bytes(x, y) for x in range(W))) for y in range(H)]
    return b"".join(rows if top_down else reversed(rows))


def bgr(x, y):
    r, g, b = rgb(x, y)
    return bytes((b, g, r))


def rle8_rows():
    # Each line: encoded runs of one pixel, absolute runs (odd ones padded) and a no-op delta.
    out = b""
    for y in reversed(range(H)):
        line = [pal_index(x, y) for x in range(W)]
        out += bytes((1, line[0], 1, line[1]))
        out += bytes((0, 3)) + bytes(line[2:5]) + b"\0"
        out += bytes((0, 2, 0, 0))                # a delta of zero is a no-op
        out += bytes((0, W - 5)) + bytes(line[5:]) + (b"\0" if (W - 5) % 2 else b"")
        out += bytes((0, 0))
    return out + bytes((0, 1))


def rle4_rows():
    out = b""
    for y in reversed(range(H)):
        line = [pal_index(x, y) for x in range(W)]
        # absolute run of 5 pixels (3 bytes, padded to 4), then the rest as 2-pixel runs
        out += bytes((0, 5)) + bytes(((line[0] << 4) | line[1], (line[2] << 4) | line[3],
                                     line[4] << 4)) + b"\0"
        x = 5
        while x < W:
            n = min(2, W - x)
            hi = line[x]
            lo = line[x + 1] if n == 2 else 0
            out += bytes((n, (hi << 4) | lo))
            x += n
        out += bytes((0, 0))
    return out + bytes((0, 1))


def rgb555(x, y):
    r, g, b = rgb(x, y)
    return struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))


def rgb565(x, y):
    r, g, b = rgb(x, y)
    return struct.pack("<H", ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))


def bitmaps():
    p16 = palette_bytes(PALETTE16)
    pal256 = p16 + b"\0\0\0\0" * 240
    write("pal8.bmp", bmp_file(info40(W, H, 8), pal256, packed_rows(8, pal_index)))
    write("pal8_colors16.bmp", bmp_file(info40(W, H, 8, colors=16), p16, packed_rows(8, pal_index)))
    write("pal4.bmp", bmp_file(info40(W, H, 4), p16, packed_rows(4, pal_index)))
    write("pal1.bmp", bmp_file(info40(W, H, 1), palette_bytes([(255, 255, 255), (0, 0, 0)]),
                               packed_rows(1, bw)))
    write("rle8.bmp", bmp_file(info40(W, H, 8, compression=1, colors=16), p16, rle8_rows()))
    write("rle4.bmp", bmp_file(info40(W, H, 4, compression=2), p16, rle4_rows()))
    write("rgb24.bmp", bmp_file(info40(W, H, 24), b"", rows_of(bgr)))
    write("rgb24_topdown.bmp", bmp_file(info40(W, -H, 24), b"", rows_of(bgr, top_down=True)))
    write("rgb32.bmp", bmp_file(info40(W, H, 32), b"", rows_of(lambda x, y: bgr(x, y) + b"\0")))
    write("rgb555.bmp", bmp_file(info40(W, H, 16), b"", rows_of(rgb555)))
    write("rgb565_bitfields.bmp", bmp_file(info40(W, H, 16, compression=3), b"", rows_of(rgb565),
                                           extra=struct.pack("<III", 0xF800, 0x07E0, 0x001F)))
    # A version 5 header with an alpha mask, pixels as A, R, G, B from high to low bits.
    v5 = struct.pack("<IiiHHIIiiII", 124, W, H, 1, 32, 3, 0, 2835, 2835, 0, 0)
    v5 += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    v5 += b"BGRs" + b"\0" * (124 - len(v5) - 4)
    write("argb32_v5.bmp", bmp_file(v5, b"", rows_of(lambda x, y: bgr(x, y) + bytes((alpha(x, y),)))))
    # OS/2 1.x: 12-byte header, 3-byte palette entries.
    core = struct.pack("<IHHHH", 12, W, H, 1, 8)
    write("os2v1_pal8.bmp", bmp_file(core, palette_bytes(PALETTE16, 3) + b"\0\0\0" * 240,
                                     packed_rows(8, pal_index)))
    # OS/2 2.x: 64-byte header.
    os2v2 = struct.pack("<IiiHHIIiiII", 64, W, H, 1, 4, 0, 0, 0, 0, 16, 0) + b"\0" * 24
    write("os2v2_pal4.bmp", bmp_file(os2v2, p16, packed_rows(4, pal_index)))
    # An OS/2 bitmap array holding one bitmap; offsets count from the start of the file.
    inner = bmp_file(info40(W, H, 24), b"", rows_of(bgr))
    offset = struct.unpack("<I", inner[10:14])[0] + 14
    inner = inner[:10] + struct.pack("<I", offset) + inner[14:]
    write("array.bmp", b"BA" + struct.pack("<IIHH", 14 + len(inner), 0, 0, 0) + inner)
    # Cut in the middle of its pixels.
    whole = bmp_file(info40(W, H, 24), b"", rows_of(bgr))
    write("truncated.bmp", whole[:len(whole) - 3 * len(pad4(b"\0" * 3 * W)) - 5])
    write("text.txt", b"This is a plain text file, not an image.\n")


# ---- DOS EPS --------------------------------------------------------------------------------

def eps(tiff, tiff_length=None):
    ps = b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 13 7\n"
    ps_offset = 30
    tiff_offset = ps_offset + len(ps)
    length = len(tiff) if tiff_length is None else tiff_length
    header = struct.pack("<4sIIIIIIH", bytes((0xC5, 0xD0, 0xD3, 0xC6)), ps_offset, len(ps), 0, 0,
                         tiff_offset, length, 0xFFFF)
    return header + ps + tiff


def eps_files():
    with open("rgb_strips_none.tif", "rb") as f:
        tiff = f.read()
    write("preview.eps", eps(tiff) + b"%%EOF trailing bytes after the TIFF section\n")
    write("preview_zero_length.eps", eps(tiff, tiff_length=0))


# ---- GIF edits ------------------------------------------------------------------------------

def gif_parts(data):
    """Splits a single-image GIF: header+screen, global table, rest."""
    flags = data[10]
    table = 3 * (2 << (flags & 7)) if flags & 0x80 else 0
    return data[:13], data[13:13 + table], data[13 + table:]


def find_image_descriptor(rest):
    i = 0
    while rest[i] == 0x21:  # skip extensions
        i += 2
        while rest[i]:
            i += rest[i] + 1
        i += 1
    assert rest[i] == 0x2C
    return i


def gif_files():
    with open("pal16.gif", "rb") as f:
        data = f.read()
    screen, table, rest = gif_parts(data)
    # Local colour table: move the global table behind the image descriptor.
    flags = screen[10]
    local_screen = screen[:10] + bytes((flags & 0x70,)) + screen[11:]
    d = find_image_descriptor(rest)
    desc = bytearray(rest[d:d + 10])
    desc[9] = (desc[9] & 0x40) | 0x80 | (flags & 7)
    write("local_table.gif", local_screen + rest[:d] + bytes(desc) + table + rest[d + 10:])
    # The image placed at (8, 4) on the 13 x 7 screen: it reaches 8 columns and 4 rows past it.
    desc = bytearray(rest[d:d + 10])
    struct.pack_into("<HH", desc, 1, 8, 4)
    write("offscreen.gif", screen + table + rest[:d] + bytes(desc) + rest[d + 10:])


if __name__ == "__main__":
    import sys
    step = sys.argv[1]
    {"references": references, "bitmaps": bitmaps, "eps": eps_files, "gif": gif_files}[step]()
