#!/usr/bin/env bash
# Re-creates the image fixtures of the image_io tests from the reference images.
# Needs python3, ImageMagick 6, netpbm and libtiff-tools (tiffcp); the tests need none of them.
set -euo pipefail
cd "$(dirname "$0")"

# 72 dots per inch in every file that can say so, so that the tests check the resolution too.
convert() { command convert "$1" -units PixelsPerInch -density 72 "${@:2}"; }

python3 make_references.py references   # rgb.ppm grey.pgm pal16.ppm bw.pbm rgba.pam greya.pam
python3 make_references.py bitmaps       # hand-written *.bmp, text.txt
# Two bitmaps from an independent writer.
convert rgba.pam BMP:im_argb_v5.bmp
convert pal16.ppm -type Palette -compress RLE BMP3:im_rle8.bmp

# JPEG: quality 100 without chroma subsampling keeps the error small.
convert rgb.ppm -quality 100 -sampling-factor 1x1 rgb.jpg
convert rgb.ppm -quality 100 -sampling-factor 1x1 -interlace Plane rgb_progressive.jpg
convert grey.pgm -quality 100 grey.jpg
convert rgb.ppm -quality 100 -sampling-factor 1x1 -colorspace CMYK cmyk.jpg
cc -O1 -o make_ycck make_ycck.c -ljpeg && ./make_ycck rgb.ppm ycck.jpg && rm -f make_ycck
cp rgb.jpg jpeg_named.png
head -c 400 rgb.jpg > truncated.jpg

# PNG: every colour type and bit depth.
convert pal16.ppm -define png:color-type=3 -define png:bit-depth=8 PNG8:pal8.png
convert pal16.ppm -define png:color-type=3 -define png:bit-depth=4 pal4.png
convert bw.pbm -define png:color-type=0 -define png:bit-depth=1 grey1.png
convert grey.pgm -define png:color-type=0 -define png:bit-depth=8 grey8.png
convert grey.pgm -depth 16 -define png:color-type=0 -define png:bit-depth=16 grey16.png
convert grey.pgm -define png:color-type=0 -define png:bit-depth=8 -interlace PNG grey8_interlaced.png
convert rgb.ppm -define png:color-type=2 -define png:bit-depth=8 rgb8.png
convert rgb.ppm -depth 16 -define png:color-type=2 -define png:bit-depth=16 rgb16.png
convert rgb.ppm -define png:color-type=2 -interlace PNG rgb8_interlaced.png
convert rgba.pam -define png:color-type=6 -define png:bit-depth=8 rgba8.png
convert rgba.pam -depth 16 -define png:color-type=6 -define png:bit-depth=16 rgba16.png
convert greya.pam -define png:color-type=4 -define png:bit-depth=8 greyalpha8.png
pnmtopng -transparent '=rgb:ff/00/00' pal16.ppm > pal8_trns.png
head -c 170 rgb8.png > truncated.png   # inside the image data

# TIFF: strips and tiles, every compression, both byte orders.
convert rgb.ppm -compress None rgb_base.tif
tiffcp -c none -r 2 rgb_base.tif rgb_strips_none.tif
tiffcp -c lzw -r 3 -B rgb_base.tif rgb_strips_lzw_be.tif
tiffcp -c zip -r 7 rgb_base.tif rgb_strips_deflate.tif
tiffcp -c packbits -L rgb_base.tif rgb_strips_packbits.tif
tiffcp -c none -t -w 16 -l 16 rgb_base.tif rgb_tiles_none.tif
tiffcp -c lzw -t -w 16 -l 16 -B rgb_base.tif rgb_tiles_lzw_be.tif
tiffcp -c jpeg:100:r rgb_base.tif rgb_jpeg.tif
tiffcp -c jpeg:100 -r 16 rgb_base.tif ycbcr_jpeg.tif
convert grey.pgm -units PixelsPerCentimeter -density 28.35 -compress None grey8.tif
convert grey.pgm -depth 16 -compress LZW grey16.tif
tiffcp -B grey16.tif grey16_be.tif
convert bw.pbm -compress None bw.tif
convert bw.pbm -compress Group4 bw_g4.tif
pnmtotiff -indexbits=8 pal16.ppm > pal8.tif
pnmtotiff -indexbits=4 pal16.ppm > pal4.tif
convert rgba.pam -compress LZW -define tiff:alpha=unassociated rgba.tif
rm -f rgb_base.tif

# GIF: plain, interlaced, transparent, local colour table, image beyond the logical screen.
convert pal16.ppm pal16.gif
convert pal16.ppm -interlace GIF interlaced.gif
convert pal16.ppm -transparent '#FF0000' transparent.gif
python3 make_references.py gif             # local_table.gif offscreen.gif
head -c 60 pal16.gif > truncated.gif

python3 make_references.py eps             # preview.eps preview_zero_length.eps

# Metafiles: written record by record.
python3 make_metafiles.py                  # shapes.wmf shapes.emf
