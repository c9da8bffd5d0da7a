#!/usr/bin/env python3
"""Writes the fixtures of the Targa, PCX, netpbm, Photoshop, SGI and IFF-85 readers that no
installed writer makes: each from the reference pixels of make_references.py, byte by byte."""
import struct
import sys

from make_references import PALETTE16, H, W, alpha, bw, grey, pal_index, rgb, write


def pixels(fn):
    return [fn(x, y) for y in range(H) for x in range(W)]


# ---------------------------------------------------------------- Targa

def tga_header(image_type, depth, descriptor=0, map_first=0, map_length=0, map_bits=0, ident=b""):
    return struct.pack("<BBBHHBHHHHBB", len(ident), 1 if map_length else 0, image_type, map_first,
                       map_length, map_bits, 0, 0, W, H, depth, descriptor) + ident


def tga_rle(items):
    """Packets over the whole pixel stream, so that runs and raw packets cross row ends."""
    out = bytearray()
    i = 0
    while i < len(items):
        run = 1
        while i + run < len(items) and run < 128 and items[i + run] == items[i]:
            run += 1
        if run > 1:
            out += bytes((0x80 | (run - 1),)) + items[i]
            i += run
            continue
        raw = 1
        while i + raw < len(items) and raw < 128 and items[i + raw] != items[i + raw - 1]:
            raw += 1
        if i + raw < len(items) and raw > 1:
            raw -= 1  # leave the first of a run for the next packet
        out += bytes((raw - 1,)) + b"".join(items[i:i + raw])
        i += raw
    return bytes(out)


def rgb555(c):
    r, g, b = c
    return struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))


def rows_in_order(fn, bottom_up=True, right_to_left=False):
    ys = range(H - 1, -1, -1) if bottom_up else range(H)
    xs = range(W - 1, -1, -1) if right_to_left else range(W)
    return [fn(x, y) for y in ys for x in xs]


def targa():
    # Colour map of 16-bit entries from index 4 on: pixel values are palette indices.
    cmap = b"".join(rgb555(c) for c in PALETTE16)
    idx = rows_in_order(lambda x, y: bytes((4 + pal_index(x, y),)))
    write("tga_map16_first.tga", tga_header(1, 8, 0, 4, 16, 16, b"fixture") + cmap + b"".join(idx))
    # 32-bit map entries (B, G, R, A), run-length encoded, top-left origin.
    cmap = b"".join(bytes((c[2], c[1], c[0], 255)) for c in PALETTE16)
    idx = rows_in_order(lambda x, y: bytes((pal_index(x, y),)), bottom_up=False)
    write("tga_map32_rle.tga", tga_header(9, 8, 0x20, 0, 16, 32) + cmap + tga_rle(idx))
    # 24-bit map entries, uncompressed.
    cmap = b"".join(bytes((c[2], c[1], c[0])) for c in PALETTE16)
    idx = rows_in_order(lambda x, y: bytes((pal_index(x, y),)))
    write("tga_map24.tga", tga_header(1, 8, 0, 0, 16, 24) + cmap + b"".join(idx))
    # 15-bit true colour, run-length encoded, top-left origin.
    px = rows_in_order(lambda x, y: rgb555(rgb(x, y)), bottom_up=False)
    write("tga_rgb15_rle.tga", tga_header(10, 15, 0x20) + tga_rle(px))
    # 16-bit true colour with the attribute bit, uncompressed, bottom-left origin.
    px = rows_in_order(lambda x, y: bytes((rgb555(rgb(x, y))[0], rgb555(rgb(x, y))[1] | 0x80)))
    write("tga_rgb16.tga", tga_header(2, 16, 0x01) + b"".join(px))
    # 24-bit true colour stored right to left.
    px = rows_in_order(lambda x, y: bytes(reversed(rgb(x, y))), right_to_left=True)
    write("tga_rgb24_rtl.tga", tga_header(2, 24, 0x10) + b"".join(px))
    # 32-bit with alpha, run-length encoded, top-right origin.
    px = rows_in_order(lambda x, y: bytes(reversed(rgb(x, y))) + bytes((alpha(x, y),)),
                       bottom_up=False, right_to_left=True)
    write("tga_rgba32_rle_tr.tga", tga_header(10, 32, 0x38) + tga_rle(px))
    # Grey runs that go on from the end of one row into the next.
    px = rows_in_order(lambda x, y: bytes((0 if bw(x, y) else 255,)))
    write("tga_bw_rle.tga", tga_header(11, 8) + tga_rle(px))


# ---------------------------------------------------------------- PCX

def pal4_colours():
    write("pal4c.ppm", b"P6\n%d %d\n255\n" % (W, H) +
          bytes(c for y in range(H) for x in range(W) for c in PALETTE16[(x + y) % 4]))


# ---------------------------------------------------------------- netpbm

def netpbm():
    # Comments between every field of the header, and inside the raster of a plain file.
    body = " ".join("%d %d %d" % rgb(x, y) for y in range(H) for x in range(W))
    write("comments.ppm", ("P3\n# made by hand\n%d # width\n#\n%d\n# maxval next\n255\n"
                           "# the pixels\n" % (W, H) + body + "\n").encode())
    write("comments.pgm", b"P5 #c\n%d#w\n%d\n255\n" % (W, H) +
          bytes(grey(x, y) for y in range(H) for x in range(W)))
    # maxval 1000 in two-byte samples: v * 1000 / 255 rounds back to v when scaled.
    samples = [round(v * 1000 / 255) for y in range(H) for x in range(W) for v in rgb(x, y)]
    write("maxval1000.ppm", b"P6\n%d %d\n1000\n" % (W, H) + struct.pack(">%dH" % len(samples), *samples))


# ---------------------------------------------------------------- Photoshop

def packbits(data):
    out = bytearray()
    i = 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 2:
            out += struct.pack("b", 1 - run) + data[i:i + 1]
            i += run
            continue
        lit = 1
        while i + lit < len(data) and lit < 128 and (i + lit + 1 >= len(data) or data[i + lit] != data[i + lit + 1]):
            lit += 1
        out += struct.pack("b", lit - 1) + data[i:i + lit]
        i += lit
    return bytes(out)


def psd(mode, depth, channels, rle, mode_data=b""):
    head = b"8BPS" + struct.pack(">H6xHIIHH", 1, len(channels), H, W, depth, mode)
    res = b"8BIM" + struct.pack(">HHI", 0x03ED, 0, 16) + struct.pack(">IHHIHH", 72 << 16, 1, 1, 72 << 16, 1, 1)
    sections = struct.pack(">I", len(mode_data)) + mode_data + struct.pack(">I", len(res)) + res
    sections += struct.pack(">I", 0)
    rows = [row for ch in channels for row in ch]
    if not rle:
        return head + sections + struct.pack(">H", 0) + b"".join(rows)
    packed = [packbits(r) for r in rows]
    return (head + sections + struct.pack(">H", 1) +
            b"".join(struct.pack(">H", len(p)) for p in packed) + b"".join(packed))


def photoshop():
    def bits_rows(fn):
        rows = []
        for y in range(H):
            row = bytearray((W + 7) // 8)
            for x in range(W):
                row[x // 8] |= fn(x, y) << (7 - x % 8)
            rows.append(bytes(row))
        return rows
    write("psd_bitmap.psd", psd(0, 1, [bits_rows(bw)], rle=True))
    table = bytes(PALETTE16[i][c] if i < 16 else 0 for c in range(3) for i in range(256))
    idx = [bytes(pal_index(x, y) for x in range(W)) for y in range(H)]
    write("psd_indexed.psd", psd(2, 8, [idx], rle=False, mode_data=table))
    chans = [[bytes(rgb(x, y)[c] for x in range(W)) for y in range(H)] for c in range(3)]
    chans.append([bytes(alpha(x, y) for x in range(W)) for y in range(H)])
    # A fifth (spot) channel that the reader must leave alone.
    chans.append([bytes(W) for y in range(H)])
    write("psd_rgba_extra.psd", psd(3, 8, chans, rle=True))
    wide = [[b"".join(struct.pack(">H", rgb(x, y)[c] * 257) for x in range(W)) for y in range(H)]
            for c in range(3)]
    write("psd_rgb16_raw.psd", psd(3, 16, wide, rle=False))
    cmyk = [[bytes(W) for y in range(H)] for c in range(4)]
    write("psd_cmyk.psd", psd(4, 8, cmyk, rle=False))


# ---------------------------------------------------------------- SGI

def sgi_header(storage, bpc, dimension, zsize):
    return (struct.pack(">HBBHHHHII4x80sI", 474, storage, bpc, dimension, W, H if dimension > 1 else 1,
                        zsize, 0, 255 if bpc == 1 else 65535, b"fixture", 0) + bytes(404))


def sgi_rle_row(samples, bpc):
    fmt = ">B" if bpc == 1 else ">H"
    pack = lambda v: struct.pack(fmt, v)
    out = bytearray()
    i = 0
    while i < len(samples):
        run = 1
        while i + run < len(samples) and run < 127 and samples[i + run] == samples[i]:
            run += 1
        if run >= 2:
            out += pack(run) + pack(samples[i])
            i += run
            continue
        lit = 1
        while i + lit < len(samples) and lit < 127 and (i + lit + 1 >= len(samples) or samples[i + lit] != samples[i + lit + 1]):
            lit += 1
        out += pack(0x80 | lit) + b"".join(pack(v) for v in samples[i:i + lit])
        i += lit
    return bytes(out + pack(0))


def sgi():
    # Grey-and-alpha, run-length encoded with two-byte samples; rows bottom-up.
    chans = [[[grey(x, y) * 257 for x in range(W)] for y in reversed(range(H))],
             [[alpha(x, y) * 257 for x in range(W)] for y in reversed(range(H))]]
    rows = [sgi_rle_row(r, 2) for ch in chans for r in ch]
    tables = 8 * len(rows)
    starts, at = [], 512 + tables
    for r in rows:
        starts.append(at)
        at += len(r)
    write("sgi_greya16_rle.sgi", sgi_header(1, 2, 3, 2) + struct.pack(">%dI" % len(rows), *starts) +
          struct.pack(">%dI" % len(rows), *map(len, rows)) + b"".join(rows))
    # A one-row picture (dimension 1).
    write("sgi_line.sgi", sgi_header(0, 1, 1, 1) + bytes(grey(x, 0) for x in range(W)))


# ---------------------------------------------------------------- IFF-85

def chunk(cid, data):
    return cid + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def bmhd(planes, masking, compression):
    return chunk(b"BMHD", struct.pack(">HHhhBBBxHBBhh", W, H, 0, 0, planes, masking, compression, 0,
                                      10, 11, W, H))


def form(kind, chunks):
    body = kind + b"".join(chunks)
    return b"FORM" + struct.pack(">I", len(body)) + body


def planar_line(values, planes, mask=None):
    plane_bytes = (W + 15) // 16 * 2
    out = bytearray()
    for p in list(range(planes)) + (["mask"] if mask else []):
        row = bytearray(plane_bytes)
        for x, v in enumerate(values):
            bit = mask[x] if p == "mask" else (v >> p) & 1
            row[x // 8] |= bit << (7 - x % 8)
        out += row
    return bytes(out)


def ham_pixels(planes):
    """HAM codes and the colours they mean, from a fixed walk over every control value."""
    data_bits = planes - 2
    levels = 1 << data_bits
    palette = [((17 * i) % 256, (255 - 3 * i) % 256, (60 * i) % 256) for i in range(levels if planes == 6 else 64)]
    widen = (lambda v: v * 17) if planes == 6 else (lambda v: (v << 2) | (v >> 4))
    codes, colours = [], []
    for y in range(H):
        c = palette[0]
        for x in range(W):
            control = (x + y) % 4
            data = (5 * x + 3 * y) % levels
            if control == 0:
                c = palette[data]
            elif control == 1:
                c = (c[0], c[1], widen(data))
            elif control == 2:
                c = (widen(data), c[1], c[2])
            else:
                c = (c[0], widen(data), c[2])
            codes.append((control << data_bits) | data)
            colours.append(c)
    return palette, codes, colours


def iff():
    # Extra-half-brite: 6 planes, 32 colours, indices 32-63 are the halved colours.
    cmap = bytes(c for i in range(32) for c in PALETTE16[i % 16])
    expected = []
    lines = []
    for y in range(H):
        values = [(pal_index(x, y) + 16 * ((x + y) % 4)) for x in range(W)]
        lines.append(planar_line(values, 6))
        for v in values:
            c = PALETTE16[v % 16]
            expected.append(c if v < 32 else tuple(ch // 2 for ch in c))
    write("iff_ehb.iff", form(b"ILBM", [bmhd(6, 0, 1), chunk(b"CMAP", cmap),
                                        chunk(b"CAMG", struct.pack(">I", 0x80)),
                                        chunk(b"BODY", packbits(b"".join(lines)))]))
    write("ehb.ppm", b"P6\n%d %d\n255\n" % (W, H) + bytes(c for p in expected for c in p))
    for planes in (6, 8):
        palette, codes, colours = ham_pixels(planes)
        lines = [planar_line(codes[y * W:(y + 1) * W], planes) for y in range(H)]
        name = "ham%d" % planes
        write("iff_%s.iff" % name, form(b"ILBM", [bmhd(planes, 0, 0), chunk(b"CMAP", bytes(c for p in palette for c in p)),
                                                 chunk(b"CAMG", struct.pack(">I", 0x800)),
                                                 chunk(b"BODY", b"".join(lines))]))
        write("%s.ppm" % name, b"P6\n%d %d\n255\n" % (W, H) + bytes(c for p in colours for c in p))
    # A mask plane after the bitplanes of every line, and an unknown chunk before the body.
    cmap = bytes(c for p in PALETTE16 for c in p)
    lines = [planar_line([pal_index(x, y) for x in range(W)], 4, mask=[x % 2 for x in range(W)])
             for y in range(H)]
    write("iff_mask.iff", form(b"ILBM", [bmhd(4, 1, 1), chunk(b"ANNO", b"odd"), chunk(b"CMAP", cmap),
                                         chunk(b"BODY", packbits(b"".join(lines)))]))
    # Chunky PBM, lines padded to even lengths.
    rows = b"".join(bytes(pal_index(x, y) for x in range(W)) + b"\0" for y in range(H))
    write("iff_pbm.lbm", form(b"PBM ", [bmhd(8, 0, 1), chunk(b"CMAP", cmap), chunk(b"BODY", packbits(rows))]))

# ---------------------------------------------------------------- PICT

def units_packbits(units):
    """PackBits over equal-sized units (16-bit pixels pack as words)."""
    out = bytearray()
    i = 0
    while i < len(units):
        run = 1
        while i + run < len(units) and run < 128 and units[i + run] == units[i]:
            run += 1
        if run >= 2:
            out += struct.pack("b", 1 - run) + units[i]
            i += run
            continue
        lit = 1
        while i + lit < len(units) and lit < 128 and (i + lit + 1 >= len(units) or units[i + lit] != units[i + lit + 1]):
            lit += 1
        out += struct.pack("b", lit - 1) + b"".join(units[i:i + lit])
        i += lit
    return bytes(out)


RECT = struct.pack(">hhhh", 0, 0, H, W)
REGION = struct.pack(">H", 10) + RECT


def pict_v2(opcodes):
    body = struct.pack(">HH", 0x0011, 0x02FF) + struct.pack(">H", 0x0C00) + struct.pack(">hhIIhhhhI", -2, 0, 72 << 16, 72 << 16, 0, 0, H, W, 0)
    for op in opcodes:
        body += op
        if len(body) % 2:
            body += b"\0"
    body += struct.pack(">H", 0x00FF)
    return bytes(512) + struct.pack(">H", 0) + RECT + body


def pixmap(row_bytes, pack_type, pixel_size, cmp_count, cmp_size):
    return (struct.pack(">H", 0x8000 | row_bytes) + RECT +
            struct.pack(">HHIIIHHHHIII", 0, pack_type, 0, 72 << 16, 72 << 16, 16 if pixel_size >= 16 else 0,
                        pixel_size, cmp_count, cmp_size, 0, 0, 0))


def pict():
    # Version 1: a clip region, a comment and a 1-bit BitsRect with unpacked 2-byte rows.
    rows = b""
    for y in range(H):
        row = bytearray(2)
        for x in range(W):
            row[x // 8] |= bw(x, y) << (7 - x % 8)
        rows += bytes(row)
    v1 = (bytes((0x11, 0x01, 0x01)) + REGION + bytes((0xA0, 0, 5, 0x90)) + struct.pack(">H", 2) + RECT +
          RECT + RECT + struct.pack(">H", 0) + rows + bytes((0xFF,)))
    write("pict_v1_bits.pict", bytes(512) + struct.pack(">H", 0) + RECT + v1)
    # Version 2, 16-bit DirectBitsRgn (pack type 3) after opcodes the reader must skip.
    px16 = lambda x, y: rgb555(rgb(x, y))[::-1]  # big-endian x-R5-G5-B5
    rows = b""
    for y in range(H):
        packed = units_packbits([px16(x, y) for x in range(W)])
        rows += bytes((len(packed),)) + packed
    skipped = [struct.pack(">H", 0x001E), struct.pack(">H", 0x0001) + REGION,
               struct.pack(">HHH", 0x00A1, 2, 3) + b"abc",
               struct.pack(">HH", 0x0012, 2) + bytes(8) + bytes(6),
               struct.pack(">H", 0x0028) + struct.pack(">hh", 5, 5) + bytes((3,)) + b"abc",
               struct.pack(">H", 0x0031) + RECT, struct.pack(">H", 0x8201) + struct.pack(">I", 3) + b"xyz"]
    image = (struct.pack(">HI", 0x009B, 0xFF) + pixmap(W * 2, 3, 16, 3, 5) + RECT + RECT +
             struct.pack(">H", 0) + REGION + rows)
    write("pict_rgb16_rgn.pict", pict_v2(skipped + [image]))
    # 32 bits, pack type 1 (unpacked x-R-G-B) and pack type 2 (unpacked R-G-B).
    rows = b"".join(bytes((0,) + rgb(x, y)) for y in range(H) for x in range(W))
    write("pict_rgb32_pack1.pict", pict_v2([struct.pack(">HI", 0x009A, 0xFF) + pixmap(W * 4, 1, 32, 3, 8) +
                                            RECT + RECT + struct.pack(">H", 0) + rows]))
    rows = b"".join(bytes(rgb(x, y)) for y in range(H) for x in range(W))
    write("pict_rgb32_pack2.pict", pict_v2([struct.pack(">HI", 0x009A, 0xFF) + pixmap(W * 4, 2, 32, 3, 8) +
                                            RECT + RECT + struct.pack(">H", 0) + rows]))
    # PackBitsRgn, 4 bits, a colour table listed backwards (entries carry their index).
    table = struct.pack(">IHH", 0, 0, 15) + b"".join(
        struct.pack(">HHHH", i, *(257 * c for c in PALETTE16[i])) for i in reversed(range(16)))
    rows = b""
    for y in range(H):
        row = bytearray(8)
        for x in range(W):
            row[x // 2] |= pal_index(x, y) << (4 if x % 2 == 0 else 0)
        packed = packbits(bytes(row))
        rows += bytes((len(packed),)) + packed
    write("pict_pal4_rgn.pict", pict_v2([struct.pack(">H", 0x0099) + pixmap(8, 0, 4, 1, 4) + table +
                                         RECT + RECT + struct.pack(">H", 0) + REGION + rows]))
    # A picture that draws no image.
    write("pict_empty.pict", pict_v2([struct.pack(">H", 0x0031) + RECT]))


if __name__ == "__main__":
    {"targa": targa, "pal4colours": pal4_colours, "netpbm": netpbm, "photoshop": photoshop, "sgi": sgi, "iff": iff, "pict": pict}[sys.argv[1]]()
