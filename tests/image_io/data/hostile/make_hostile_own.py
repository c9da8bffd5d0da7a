#!/usr/bin/env python3
"""Writes the hostile fixtures of the readers that use no codec library.

Each file is a few bytes of header that ask for far more than the file holds: a bitmap of
hundreds of megabytes whose data is missing, or metafile records that repeat costly work.
A reader must refuse (or finish) quickly, without allocating for what is not there.

bmp_huge_uncompressed.bmp  16384 x 16384 24-bit, no compression, 16 bytes of pixels
bmp_rle8_unterminated.bmp  16384 x 16384 RLE8, four runs and no end of line or bitmap
tga_rle_huge.tga           16384 x 16384 32-bit run-length Targa, three packets
pcx_rle_huge.pcx           16384 x 16384 RGB (three planes) run-length PCX, two runs
psd_rle_empty_rows.psd     300000 x 3500 grey PackBits PSD whose row sizes are all 0
sgi_rows_beyond_end.sgi    65535 x 2048 run-length SGI whose row starts lie past the end
iff_byterun_huge.iff       16384 x 16384 24-plane ILBM whose ByteRun1 body is 4 bytes
pict_packed_huge.pict      32767 x 32767 8-bit PackBitsRect whose rows are missing
wmf_many_objects.wmf       one rectangle, then 20000 font records filling the object table
wmf_scattered_clips.wmf    3000 clip exclusions of scattered pixels, each dearer than the last
emf_pattern_brushes.emf    64 pattern brushes of 4096 x 4096 run-length bitmaps of 2 bytes
emf_rle_blits.emf          200 stretch blits of 4096 x 4096 run-length bitmaps of 2 bytes
emf_tall_picture.emf       one rectangle on a legal 1 x 1048576 picture: 32 tiles for cairo

Run from this folder: python3 make_hostile_own.py
"""
import struct


def bmp_file(info, palette=b'', pixels=b''):
    offset = 14 + len(info) + len(palette)
    size = offset + len(pixels)
    return b'BM' + struct.pack('<IHHI', size, 0, 0, offset) + info + palette + pixels


def bitmap_info(width, height, bits, compression, colours=0):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, 0, 0, 0,
                       colours, 0)


def bmp_huge_uncompressed():
    return bmp_file(bitmap_info(16384, 16384, 24, 0), pixels=bytes(16))


def bmp_rle8_unterminated():
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    runs = bytes([255, 1]) * 4  # 1020 white pixels of the first line, then the data ends
    return bmp_file(bitmap_info(16384, 16384, 8, 1, colours=2), palette, runs)


def tga_rle_huge():
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 10, 0, 0, 0, 0, 0, 16384, 16384, 32, 0x28)
    packet = bytes([0xFF, 1, 2, 3, 255])  # 128 copies of one pixel
    return header + packet * 3


def pcx_rle_huge():
    header = struct.pack('<BBBBHHHHHH', 0x0A, 5, 1, 8, 0, 0, 16383, 16383, 72, 72)
    header += bytes(48) + bytes([0, 3]) + struct.pack('<HH', 16384, 1)
    header += bytes(128 - len(header))
    return header + bytes([0xFF, 0x80]) * 2  # two runs of 63 bytes


def psd_rle_empty_rows():
    height, width = 3500, 300000
    header = b'8BPS' + struct.pack('>H6xHIIHH', 1, 1, height, width, 8, 1)
    sections = struct.pack('>III', 0, 0, 0)  # mode data, resources, layers
    return header + sections + struct.pack('>H', 1) + bytes(2 * height)


def sgi_rows_beyond_end():
    width, height = 65535, 2048
    header = struct.pack('>HBBHHHHII4s80sI', 474, 1, 1, 2, width, height, 1, 0, 255, b'',
                         b'hostile', 0)
    header += bytes(512 - len(header))
    starts = struct.pack('>I', 0xFFFFFFF0) * height
    lengths = struct.pack('>I', 2) * height
    return header + starts + lengths


def iff_chunk(chunk_id, data):
    pad = b'\0' if len(data) % 2 else b''
    return chunk_id + struct.pack('>I', len(data)) + data + pad


def iff_byterun_huge():
    bmhd = struct.pack('>HHhhBBBBHBBhh', 16384, 16384, 0, 0, 24, 0, 1, 0, 0, 1, 1, 16384, 16384)
    body = bytes([0x81, 0x00, 0x81, 0x00])  # two runs of 128 zero bytes
    form = b'ILBM' + iff_chunk(b'BMHD', bmhd) + iff_chunk(b'BODY', body)
    return b'FORM' + struct.pack('>I', len(form)) + form


def pict_packed_huge():
    picture = struct.pack('>H4h', 0, -16384, -16384, 16383, 16383)  # size, frame
    picture += struct.pack('>HH', 0x0011, 0x02FF)  # version 2
    picture += struct.pack('>H', 0x0C00) + bytes(24)  # header opcode
    picture += struct.pack('>H', 0x0098)  # PackBitsRect
    picture += struct.pack('>H4h', 0x8000 | 16383, -16384, -16384, 16383, 16383)
    picture += struct.pack('>HHIIIHHHHIII', 0, 0, 0, 72 << 16, 72 << 16, 0, 8, 1, 8, 0, 0, 0)
    picture += struct.pack('>IHH', 0, 0, 0) + struct.pack('>4H', 0, 0, 0, 0)  # one entry
    picture += struct.pack('>4h', -16384, -16384, 16383, 16383) * 2 + struct.pack('>H', 0)
    picture += struct.pack('>H', 2) + bytes([0x81, 0x00])  # the first row, then nothing
    return bytes(512) + picture


def wmf_record(function, *words):
    return struct.pack('<IH', 3 + len(words), function) + struct.pack('<%dh' % len(words), *words)


def wmf_file(records):
    body = b''.join(records) + wmf_record(0x0000)
    largest = max(len(r) for r in records) // 2
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, (18 + len(body)) // 2, 1, largest, 0)
    placeable = struct.pack('<IHhhhhHIH', 0x9AC6CDD7, 0, 0, 0, 96, 96, 96, 0, 0)
    return placeable + header + body


def wmf_many_objects():
    records = [wmf_record(0x041B, 50, 50, 10, 10)]  # Rectangle(bottom, right, top, left)
    records += [wmf_record(0x02FB)] * 20000  # CreateFontIndirect, each in a new slot
    return wmf_file(records)


def wmf_scattered_clips():
    records = [wmf_record(0x041B, 50, 50, 10, 10)]
    for i in range(3000):
        x, y = i % 48 * 2, i // 48 % 48 * 2
        records.append(wmf_record(0x0415, y + 1, x + 1, y, x))  # ExcludeClipRect
    records += [wmf_record(0x041B, 96, 96, 0, 0)] * 10
    return wmf_file(records)


def emr(record_type, payload):
    assert len(payload) % 4 == 0
    return struct.pack('<II', record_type, 8 + len(payload)) + payload


def emf_file(records, right=99, bottom=99):
    body = b''.join(records) + emr(14, struct.pack('<III', 0, 16, 20))
    header = struct.pack('<II4i4iIIIIHH', 1, 88, 0, 0, right, bottom, 0, 0, 0, 0, 0x464D4520,
                         0x10000, 88 + len(body), len(records) + 1, 1, 0)
    header += struct.pack('<7I', 0, 0, 0, 1024, 768, 320, 240)
    return header + body


def rle_dib(side):
    """A side x side RLE8 bitmap of two colours whose bits end at once: 2 bytes of data."""
    info = bitmap_info(side, side, 8, 1, colours=2) + bytes([0, 0, 255, 0, 255, 0, 0, 0])
    return info, bytes([0, 1, 0, 0])  # end of bitmap, padded to 4 bytes


def emf_pattern_brushes():
    info, bits = rle_dib(4096)
    records = [emr(43, struct.pack('<4i', 10, 10, 50, 50))]  # Rectangle
    for index in range(1, 65):
        # CreateDibPatternBrushPt: ihBrush, iUsage, offBmi, cbBmi, offBits, cbBits
        fields = struct.pack('<6I', index, 0, 32, len(info), 32 + len(info), len(bits))
        records.append(emr(94, fields + info + bits))
    return emf_file(records)


def emf_rle_blits():
    info, bits = rle_dib(4096)
    records = [emr(43, struct.pack('<4i', 10, 10, 50, 50))]
    # StretchDIBits: bounds, dest x y, src x y cx cy, offBmi cbBmi offBits cbBits, usage, rop,
    # dest cx cy
    fixed = 80
    fields = struct.pack('<4i2i4i4III2i', 0, 0, 99, 99, 0, 0, 0, 0, 4096, 4096, fixed, len(info),
                         fixed + len(info), len(bits), 0, 0x00CC0020, 100, 100)
    records += [emr(81, fields + info + bits)] * 200
    return emf_file(records)


def emf_tall_picture():
    return emf_file([emr(43, struct.pack('<4i', 0, 10, 1, 50))], right=0, bottom=1048575)


FIXTURES = {
    'bmp_huge_uncompressed.bmp': bmp_huge_uncompressed,
    'bmp_rle8_unterminated.bmp': bmp_rle8_unterminated,
    'tga_rle_huge.tga': tga_rle_huge,
    'pcx_rle_huge.pcx': pcx_rle_huge,
    'psd_rle_empty_rows.psd': psd_rle_empty_rows,
    'sgi_rows_beyond_end.sgi': sgi_rows_beyond_end,
    'iff_byterun_huge.iff': iff_byterun_huge,
    'pict_packed_huge.pict': pict_packed_huge,
    'wmf_many_objects.wmf': wmf_many_objects,
    'wmf_scattered_clips.wmf': wmf_scattered_clips,
    'emf_pattern_brushes.emf': emf_pattern_brushes,
    'emf_rle_blits.emf': emf_rle_blits,
    'emf_tall_picture.emf': emf_tall_picture,
}

if __name__ == '__main__':
    for name, make in FIXTURES.items():
        with open(name, 'wb') as f:
            f.write(make())
