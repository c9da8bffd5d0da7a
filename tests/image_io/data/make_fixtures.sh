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

# TIFF with separate sample planes, each beside its twin with interleaved samples.
planes() {  # name source options...
    convert "$2" "${@:3}" -interlace plane "planes_$1.tif"
    convert "$2" "${@:3}" "planes_$1_contig.tif"
}
planes rgb8_lzw rgb.ppm -compress lzw -define tiff:rows-per-strip=2
planes rgb8_packbits rgb.ppm -compress rle
planes rgb16_none rgb.ppm -depth 16 -compress none
planes rgb8_zip_tiles rgb.ppm -scale 300% -compress zip -define tiff:tile-geometry=16x16
planes rgba8_lzw rgba.pam -compress lzw -define tiff:alpha=unassociated
planes rgba16_zip_tiles rgba.pam -scale 300% -depth 16 -compress zip \
    -define tiff:alpha=unassociated -define tiff:tile-geometry=16x16
# ImageMagick keeps grey with alpha interleaved: its planes are split by hand.
for depth in 8 16; do
    convert greya.pam -depth $depth -compress none -define tiff:alpha=unassociated \
        "planes_greya${depth}_none_contig.tif"
    python3 tiff_planes.py separate "planes_greya${depth}_none_contig.tif" "planes_greya${depth}_none.tif"
done
# Cut short: the blue plane's last strip, and its first strip missing; the same for the twin.
python3 tiff_planes.py short planes_rgb8_lzw.tif planes_rgb8_lzw_short.tif 11
python3 tiff_planes.py missing planes_rgb8_lzw.tif planes_rgb8_lzw_missing.tif 8
python3 tiff_planes.py short planes_rgb8_lzw_contig.tif planes_rgb8_lzw_contig_short.tif 3
python3 tiff_planes.py missing planes_rgb8_lzw_contig.tif planes_rgb8_lzw_contig_missing.tif 0

# GIF: plain, interlaced, transparent, local colour table, image beyond the logical screen.
convert pal16.ppm pal16.gif
convert pal16.ppm -interlace GIF interlaced.gif
convert pal16.ppm -transparent '#FF0000' transparent.gif
python3 make_references.py gif             # local_table.gif offscreen.gif
head -c 60 pal16.gif > truncated.gif

python3 make_references.py eps             # preview.eps preview_zero_length.eps

# Targa: netpbm's writers for the common types (ImageMagick 6 stores the rows of its Targa
# files top row first while it marks them bottom-left), hand-built bytes for the rest.
# Input on stdin keeps the file name out of the image id.
ppmtotga -rgb -norle < rgb.ppm > tga_rgb24.tga
ppmtotga -rgb < rgb.ppm > tga_rgb24_rle.tga
pamtotga -norle < rgba.pam > tga_rgba32.tga
ppmtotga -mono -norle < grey.pgm > tga_grey.tga
ppmtotga -mono < grey.pgm > tga_grey_rle.tga
ppmtotga -cmap -norle < pal16.ppm > tga_pal.tga
ppmtotga -cmap < pal16.ppm > tga_pal_rle.tga
python3 make_handbuilt.py targa

# PCX: netpbm for the plane layouts, ImageMagick for 8-bit palette and 24-bit files.
python3 make_handbuilt.py pal4colours     # pal4c.ppm, a four-colour reference
ppmtopcx pal16.ppm > pcx_planes4.pcx                 # 16 colours in four 1-bit planes
ppmtopcx -packed pal16.ppm > pcx_packed4.pcx         # 4 bits in one plane
ppmtopcx -packed pal4c.ppm > pcx_packed2.pcx         # 2 bits in one plane
ppmtopcx bw.pbm > pcx_bw.pcx                         # 1 bit in one plane
ppmtopcx -8bit pal16.ppm > pcx_pal8.pcx
convert rgb.ppm PCX:pcx_rgb24.pcx
convert pal16.ppm -type Palette PCX:pcx_im_pal8.pcx

# PGM and PPM: plain and raw, 16-bit and small maxvals, comments (hand-built).
pnmtoplainpnm grey.pgm > plain.pgm
pnmtoplainpnm rgb.ppm > plain.ppm
pamdepth 65535 grey.pgm > grey16.pgm
pamdepth 65535 rgb.ppm > rgb16.ppm
python3 make_handbuilt.py netpbm          # comments.ppm comments.pgm maxval1000.ppm

# Photoshop: ImageMagick for RGB, grey, alpha and 16 bits; bitmap, indexed, extra channels
# and CMYK (refused) by hand.
convert rgb.ppm -compress RLE psd_rgb_rle.psd
convert rgb.ppm -compress None psd_rgb_raw.psd
convert grey.pgm psd_grey.psd
convert greya.pam -compress RLE psd_greya.psd
convert rgba.pam psd_rgba.psd
convert rgb.ppm -depth 16 -compress RLE psd_rgb16_rle.psd
python3 make_handbuilt.py photoshop

# SGI: ImageMagick for verbatim, RLE, grey, RGBA and 16 bits; two variants by hand.
convert rgb.ppm -compress None sgi_rgb.sgi
convert rgb.ppm -compress RLE sgi_rgb_rle.sgi
convert grey.pgm -compress RLE sgi_grey_rle.sgi
convert rgba.pam -compress RLE sgi_rgba_rle.sgi
convert rgb.ppm -depth 16 -compress None sgi_rgb16.sgi
python3 make_handbuilt.py sgi

# IFF-85: netpbm for colour-mapped, 1-bit and 24-bit ILBM; EHB, HAM, masks and PBM by hand.
ppmtoilbm pal16.ppm > iff_pal16.iff
ppmtoilbm -cmethod none pal16.ppm > iff_pal16_raw.iff
ppmtoilbm bw.pbm > iff_bw.iff
ppmtoilbm -24force rgb.ppm > iff_rgb24.iff
python3 make_handbuilt.py iff

# PICT: netpbm's and ImageMagick's writers (packed 8-bit, direct 32-bit with and without alpha,
# QuickTime JPEG), hand-built version 1, 16-bit, unpacked 32-bit and image-less pictures.
ppmtopict pal16.ppm > pict_pal8.pict
convert pal16.ppm -type Palette PICT:pict_im_pal8.pict
convert rgb.ppm PICT:pict_rgb32.pict
convert rgba.pam PICT:pict_rgba32.pict
convert rgb.ppm -compress JPEG -quality 100 -sampling-factor 1x1 PICT:pict_jpeg.pict
python3 make_handbuilt.py pict

# Metafiles: written record by record.
python3 make_metafiles.py                  # shapes.wmf shapes.emf
