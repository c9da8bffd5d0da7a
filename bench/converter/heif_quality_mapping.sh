#!/usr/bin/env bash
# Measures how the converter's --quality should map onto libheif's scale for AVIF and HEIC, as
# quality_mapping.sh does for WebP: the mean SSIM (luma, 8 x 8 windows) of the photo-like
# workload after JPEG at each quality (cjpeg: 4:2:0, optimised tables, as the JPEG writer) and
# after heif-enc at each quality (at the writer's encoder settings), then for every JPEG quality
# the libheif quality of equal SSIM, interpolated, with the sizes. SIZE sets the workload's
# picture size (default 1024x768), COUNT their number (default 8).
#
#   bench/converter/heif_quality_mapping.sh   (BENCH_DIR as run_bench.sh; needs cjpeg, heif-enc)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE="$ROOT/bench/converter"
WORK=${BENCH_DIR:-$ROOT/build/bench-converter}/heif_quality
SIZE=${SIZE:-1024x768}
mkdir -p "$WORK"
c++ -O2 -std=c++20 "$HERE/ssim.cpp" -o "$WORK/ssim"
c++ -O2 -std=c++20 "$HERE/make_workload.cpp" -o "$WORK/make_workload" -ljpeg -lpng
[[ -f "$WORK/src.done" ]] || {
    "$WORK/make_workload" png "${SIZE%x*}" "${SIZE#*x}" "${COUNT:-8}" "$WORK/src" && touch "$WORK/src.done"
}
for f in "$WORK"/src/*.png; do pngtopam "$f" >"${f%.png}.ppm"; done

measure() {  # kind quality -> "ssim bytes" averaged over the workload
    local kind=$1 q=$2 sum=0 bytes=0 n=0
    for src in "$WORK"/src/*.ppm; do
        case $kind in
        jpeg)
            cjpeg -quality "$q" -optimize "$src" >"$WORK/out.bin"
            djpeg -ppm "$WORK/out.bin" >"$WORK/out.ppm" ;;
        avif)
            heif-enc -A -q "$q" -p speed=8 -p threads=1 "${src%.ppm}.png" -o "$WORK/out.avif" >/dev/null
            heif-convert --quiet "$WORK/out.avif" "$WORK/out.png" >/dev/null
            mv "$WORK/out.avif" "$WORK/out.bin"; pngtopam "$WORK/out.png" >"$WORK/out.ppm" ;;
        heic)
            heif-enc -q "$q" -p preset=fast "${src%.ppm}.png" -o "$WORK/out.heic" >/dev/null 2>&1
            heif-convert --quiet "$WORK/out.heic" "$WORK/out.png" >/dev/null
            mv "$WORK/out.heic" "$WORK/out.bin"; pngtopam "$WORK/out.png" >"$WORK/out.ppm" ;;
        esac
        bytes=$((bytes + $(stat -c %s "$WORK/out.bin")))
        sum=$(awk -v s="$sum" -v v="$("$WORK/ssim" "$src" "$WORK/out.ppm")" 'BEGIN {print s + v}')
        n=$((n + 1))
    done
    awk -v s="$sum" -v b="$bytes" -v n="$n" 'BEGIN {printf "%.5f %d\n", s / n, b / n}'
}

for codec in avif heic; do
    cq=(); cs=(); cb=()
    for q in $(seq 0 10 100); do
        read -r s b < <(measure "$codec" "$q")
        cq+=("$q"); cs+=("$s"); cb+=("$b")
    done
    printf '%-6s %-8s %-9s %-8s %-9s\n' jpeg_q ssim jpeg_B "${codec}_q" "${codec}_B"
    for q in 30 50 70 80 90 95; do
        read -r s b < <(measure jpeg "$q")
        match=$(paste <(printf '%s\n' "${cq[@]}") <(printf '%s\n' "${cs[@]}") <(printf '%s\n' "${cb[@]}") |
            awk -v t="$s" 'NR > 1 && ps < t && $2 >= t {f = (t - ps) / ($2 - ps); printf "%.1f %d", pq + f * ($1 - pq), pb + f * ($3 - pb); found = 1; exit}
                           {pq = $1; ps = $2; pb = $3} END {if (!found) print "above_100 -"}')
        printf '%-6s %-8s %-9s %s\n' "$q" "$s" "$b" "$match"
    done
done
