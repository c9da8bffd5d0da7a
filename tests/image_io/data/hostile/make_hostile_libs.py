#!/usr/bin/env python3
"""Writes the hostile fixtures of the PNG, JPEG, GIF and TIFF readers into this folder.

Each file is a few hundred bytes at most whose header or chunk fields declare far more than the
file holds. The bytes are written by hand so that the result does not depend on any encoder.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# PNG -----------------------------------------------------------------------------------------

def png_chunk(kind, body, length=None):
    crc = zlib.crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body) if length is None else length) + kind + body + struct.pack(">I", crc)


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_ihdr(width, height, depth=8, colour=2):
    return png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))


def png_files():
    # A text chunk that claims 2 GiB and then the file ends (71 bytes in all).
    text = PNG_SIGNATURE + png_ihdr(1, 1) + struct.pack(">I", 0x7FFFFFF0) + b"tEXt" + b"Comment\0" + b"x" * 22
    assert len(text) == 71
    write("png_text_length.png", text)

    # A compressed profile that inflates to 8 MB of zeros, and an unknown chunk claiming 2 GiB.
    profile = b"icc\0\0" + zlib.compress(b"\0" * 8_000_000, 9)
    idat = png_chunk(b"IDAT", zlib.compress(b"\0\0\0\0", 9))
    write("png_iccp_bomb.png", PNG_SIGNATURE + png_ihdr(1, 1) + png_chunk(b"iCCP", profile) + idat +
          png_chunk(b"IEND", b""))
    write("png_unknown_length.png", PNG_SIGNATURE + png_ihdr(1, 1) +
          struct.pack(">I", 0x7FFFFFFF) + b"prVt" + b"\0" * 16)


# JPEG ----------------------------------------------------------------------------------------

def jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def jpeg_file(sof, width, height, components, data):
    out = b"\xFF\xD8"
    out += jpeg_segment(0xDB, b"\x00" + b"\x01" * 64)  # one quantisation table of ones
    frame = struct.pack(">BHHB", 8, height, width, len(components))
    frame += b"".join(bytes([c, 0x11, 0]) for c in components)
    out += jpeg_segment(sof, frame)
    # DC and AC tables with a single one-bit code each: category 0 / end of block.
    out += jpeg_segment(0xC4, b"\x00" + b"\x01" + b"\x00" * 15 + b"\x00")
    out += jpeg_segment(0xC4, b"\x10" + b"\x01" + b"\x00" * 15 + b"\x00")
    se = 0 if sof == 0xC2 else 63
    scan = bytes([len(components)]) + b"".join(bytes([c, 0x00]) for c in components)
    out += jpeg_segment(0xDA, scan + bytes([0, se, 0]))
    return out + data + b"\xFF\xD9"


def jpeg_files():
    # A progressive frame of 8000 x 8000 colour pixels keeps every coefficient: 384 MB for
    # the 3 million blocks that the 16 bytes of scan data cannot describe.
    write("jpeg_progressive_size.jpg", jpeg_file(0xC2, 8000, 8000, [1, 2, 3], b"\0" * 16))
    # A sequential grey frame of 12000 x 12000 whose data ends after 16 bytes.
    write("jpeg_sequential_size.jpg", jpeg_file(0xC0, 12000, 12000, [1], b"\0" * 16))


# GIF -----------------------------------------------------------------------------------------

def gif_file(screen, image, interlaced, data):
    out = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x80, 0, 0)  # 2-colour table
    out += b"\0\0\0\xff\xff\xff"
    out += b"," + struct.pack("<HHHHB", 0, 0, image[0], image[1], 0x40 if interlaced else 0)
    return out + b"\x02" + data + b"\0;"


def gif_files():
    # The logical screen fills the bitmap ceiling around a one-pixel image.
    write("gif_screen_size.gif", gif_file((65535, 16383), (1, 1), False, b"\x02\x44\x01"))
    # An interlaced 65535 x 65535 image on a one-pixel screen, with three bytes of data.
    write("gif_image_size.gif", gif_file((1, 1), (65535, 65535), True, b"\x02\x44\x01"))
    # Thousands of empty extension blocks before the image.
    ext = b"!\xfe" + b"\x01x" * 1000 + b"\0"
    out = gif_file((1, 1), (1, 1), False, b"\x02\x44\x01")
    write("gif_many_extensions.gif", out[:19] + ext * 20 + out[19:])


# TIFF ----------------------------------------------------------------------------------------

SHORT, LONG = 3, 4


def tiff_file(entries, payload=b""):
    """Little-endian TIFF with one IFD. entries: (tag, type, values); payload follows the IFD.
    A value "@payload" is replaced by the payload's offset."""
    header = 8
    ifd_size = 2 + 12 * len(entries) + 4
    payload_at = header + ifd_size
    extra = b""
    ifd = struct.pack("<H", len(entries))
    extra_at = payload_at + len(payload)
    for tag, kind, values in sorted(entries):
        values = [payload_at if v == "@payload" else v for v in values]
        fmt = "<" + ("H" if kind == SHORT else "I") * len(values)
        packed = struct.pack(fmt, *values)
        if len(packed) <= 4:
            ifd += struct.pack("<HHI", tag, kind, len(values)) + packed.ljust(4, b"\0")
        else:
            ifd += struct.pack("<HHII", tag, kind, len(values), extra_at + len(extra))
            extra += packed
    return b"II*\0" + struct.pack("<I", header) + ifd + b"\0\0\0\0" + payload + extra


def grey_tags(width, height, compression=1):
    return [(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [8]), (259, SHORT, [compression]),
            (262, SHORT, [1]), (277, SHORT, [1])]


def tiff_files():
    # One LZW strip of 8192 rows of 16384 pixels that holds 16 bytes.
    write("tiff_strip_rows.tif", tiff_file(grey_tags(16384, 8192, compression=5) + [
        (273, LONG, ["@payload"]), (278, LONG, [8192]), (279, LONG, [16])], b"\x80" * 16))
    # A 16 x 16 image in one tile of 16384 x 16384 pixels that holds 16 bytes.
    write("tiff_tile_size.tif", tiff_file(grey_tags(16, 16) + [
        (322, LONG, [16384]), (323, LONG, [16384]), (324, LONG, ["@payload"]), (325, LONG, [16])],
        b"\x80" * 16))
    # 64 million one-row strips described by a single offset and byte count.
    write("tiff_strip_count.tif", tiff_file(grey_tags(1, 1 << 26) + [
        (273, LONG, ["@payload"]), (278, LONG, [1]), (279, LONG, [16])], b"\x80" * 16))
    # Strip offsets and byte counts that lie far beyond the end of the file.
    write("tiff_strip_offset.tif", tiff_file(grey_tags(4096, 4096) + [
        (273, LONG, [0x7FFFFFF0]), (278, LONG, [4096]), (279, LONG, [0x7FFFFFF0])]))
    # 5633 samples per pixel: every scan line of this 32269 x 7 RGB picture would take 181 MB.
    write("tiff_samples_per_pixel.tif", tiff_file([
        (256, LONG, [32269]), (257, LONG, [7]), (258, SHORT, [8]), (259, SHORT, [1]),
        (262, SHORT, [2]), (277, SHORT, [5633]), (273, LONG, ["@payload"]), (278, LONG, [7]),
        (279, LONG, [91])], b"\x80" * 91))
    # 1000 samples per pixel in one tile of 16 x 8192: each line is small, the band of 8192
    # lines 131 MB for a picture of 512 KB.
    write("tiff_tile_band.tif", tiff_file([
        (256, LONG, [16]), (257, LONG, [8192]), (258, SHORT, [8]), (259, SHORT, [1]),
        (262, SHORT, [2]), (277, SHORT, [1000]), (322, LONG, [16]), (323, LONG, [8192]),
        (324, LONG, ["@payload"]), (325, LONG, [91])], b"\x80" * 91))


png_files()
jpeg_files()
gif_files()
tiff_files()
