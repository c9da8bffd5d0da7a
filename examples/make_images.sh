#!/usr/bin/env bash
# Draws the sample pictures in images/: five small landscapes, one per input format.
# Needs ImageMagick 6 (Debian's imagemagick package); nothing else in the project does.
# The plasma clouds are seeded, so a rerun draws the same pictures.
set -euo pipefail
cd "$(dirname "$0")/images"

# Evening hills, PNG (8-bit RGB).
convert -size 320x240 gradient:'#2b1b5a-#ff9a3c' \
  \( -size 320x75 gradient:'#ff9a3c-#ffd27a' \) -geometry +0+165 -composite \
  -fill '#fff2b0' -draw 'circle 200,160 200,138' -blur 0x1 \
  \( -size 320x240 xc:none -fill '#ffcc66' -draw 'circle 200,160 200,120' -blur 0x18 \) \
  -compose screen -composite -compose over \
  -fill '#3b1f3f' -draw 'polygon 0,240 0,165 40,150 90,170 140,140 190,168 240,150 290,160 320,148 320,240' \
  -fill '#24122a' -draw 'polygon 0,240 0,190 60,180 120,196 180,185 240,200 320,188 320,240' \
  -depth 8 -strip -define png:exclude-chunk=date,time -define png:color-type=2 sunset.png

# Mountain lake under clouds, baseline JPEG 4:2:0, a little larger than the others.
convert -size 400x300 gradient:'#2f6fb8-#bfdcf2' \
  \( -seed 7 -size 400x190 plasma:grey50-grey50 -colorspace gray -blur 0x5 -level 55%,80% \
     -write mpr:clouds +delete -size 400x190 xc:white mpr:clouds -compose copy_opacity -composite \) \
  -compose over -geometry +0+0 -composite \
  -fill '#5f7490' -draw 'polygon 0,190 50,120 90,150 150,80 210,140 260,110 330,160 400,120 400,190' \
  -fill '#eef3f8' -draw 'polygon 150,80 166,96 158,93 150,100 142,94 135,96' \
  -fill '#35553a' -draw 'polygon 0,190 0,165 60,172 120,160 200,175 280,162 350,170 400,160 400,190' \
  \( +clone -crop 400x190+0+0 +repage -flip -resize 400x110! -blur 0x1.2 -fill '#1d3f63' -colorize 40 \) \
  -geometry +0+190 -composite \
  -strip -quality 85 -sampling-factor 2x2 lake.jpg

# Spring meadow, GIF with a 64-colour palette.
convert -size 320x240 gradient:'#6fb7f0-#e3f3ff' \
  -fill white -draw 'ellipse 70,50 38,14 0,360' -draw 'ellipse 95,42 26,16 0,360' \
  -draw 'ellipse 230,70 44,13 0,360' -draw 'ellipse 252,62 24,14 0,360' \
  -fill '#7fbf4d' -draw 'ellipse 80,250 200,110 180,360' \
  -fill '#5aa83a' -draw 'ellipse 290,270 190,120 180,360' \
  -fill '#3f8a2a' -draw 'ellipse 150,300 260,110 180,360' \
  -fill '#fff35c' -draw 'circle 60,215 60,212 circle 110,228 110,225 circle 170,210 170,207 circle 230,225 230,222 circle 280,212 280,209 circle 30,232 30,229 circle 200,235 200,232' \
  -fill '#ff6f91' -draw 'circle 85,205 85,202 circle 140,220 140,217 circle 255,232 255,229 circle 300,228 300,225 circle 45,222 45,219' \
  -fill '#fffbe6' -draw 'circle 272,36 272,18' \
  -colors 64 -strip meadow.gif

# City at night, 8-bit palette BMP with RLE8 compression.
convert -size 320x240 gradient:'#050b24-#1e3c72' \
  -fill '#fdf6d8' -draw 'circle 250,50 250,30' -fill '#0b1638' -draw 'circle 260,44 260,26' \
  -fill white -draw 'point 20,20 point 60,45 point 95,15 point 130,60 point 170,25 point 205,80 point 40,90 point 300,110 point 150,100 point 110,35 point 285,15 point 75,70 point 190,55 point 220,20' \
  -fill '#0a0a14' -draw 'rectangle 0,170 40,240 rectangle 40,140 80,240 rectangle 80,185 110,240 rectangle 110,120 150,240 rectangle 150,160 190,240 rectangle 190,100 225,240 rectangle 225,175 260,240 rectangle 260,135 300,240 rectangle 300,180 320,240' \
  -fill '#ffd66b' -draw 'rectangle 50,150 56,156 rectangle 64,170 70,176 rectangle 120,130 126,136 rectangle 134,150 140,156 rectangle 120,190 126,196 rectangle 200,110 206,116 rectangle 212,140 218,146 rectangle 200,200 206,206 rectangle 270,145 276,151 rectangle 284,175 290,181 rectangle 160,175 166,181 rectangle 10,185 16,191' \
  -colors 32 -strip -type Palette -compress RLE BMP3:night.bmp

# Palm beach, RGB TIFF with LZW and horizontal differencing.
convert -size 320x240 gradient:'#8ec9f2-#fbe7c6' \
  \( -size 320x70 gradient:'#2a9dc4-#9ee0e6' \) -geometry +0+110 -composite \
  -fill '#f1d9a8' -draw 'polygon 0,240 0,185 80,175 170,182 260,170 320,176 320,240' \
  -fill '#e6c88f' -draw 'polygon 0,240 0,215 100,205 220,218 320,205 320,240' \
  -stroke white -strokewidth 2 -fill none -draw 'path "M 0,178 Q 60,172 110,178 T 220,174 T 320,172"' \
  -stroke none -fill '#fff7d6' -draw 'circle 70,55 70,35' \
  -fill '#5c3b22' -draw 'polygon 250,200 257,200 264,118 259,117' \
  -stroke '#2f7d32' -strokewidth 5 -fill none \
  -draw 'path "M 261,117 Q 240,100 218,122"' -draw 'path "M 261,117 Q 285,98 306,124"' \
  -draw 'path "M 261,117 Q 245,92 228,96"' -draw 'path "M 261,117 Q 280,90 298,98"' \
  -draw 'path "M 261,117 Q 262,95 255,86"' -stroke none \
  -alpha off -depth 8 -strip -compress LZW -define tiff:predictor=2 beach.tif
