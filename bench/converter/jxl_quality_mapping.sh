#!/usr/bin/env bash
# Measures how the converter's --quality should map onto libjxl's distance, as
# quality_mapping.sh does for WebP: the mean SSIM (luma, 8 x 8 windows) of the photo-like
# workload after JPEG at each quality (cjpeg: 4:2:0, optimised tables, as the JPEG writer) and
# after cjxl at each distance (at the writer's effort), then for every JPEG quality the distance
# of equal SSIM, interpolated, with the sizes. SIZE sets the workload's picture size (default
# 1024x768), COUNT their number (default 8).
#
#   bench/converter/jxl_quality_mapping.sh    (BENCH_DIR as run_bench.sh; needs cjpeg, cjxl, djxl)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE="$ROOT/bench/converter"
WORK=${BENCH_DIR:-$ROOT/build/bench-converter}/jxl_quality
SIZE=${SIZE:-1024x768}
mkdir -p "$WORK"
c++ -O2 -std=c++20 "$HERE/ssim.cpp" -o "$WORK/ssim"
c++ -O2 -std=c++20 "$HERE/make_workload.cpp" -o "$WORK/make_workload" -ljpeg -lpng
[[ -f "$WORK/src.done" ]] || {
    "$WORK/make_workload" png "${SIZE%x*}" "${SIZE#*x}" "${COUNT:-8}" "$WORK/src" && touch "$WORK/src.done"
}
for f in "$WORK"/src/*.png; do pngtopam "$f" >"${f%.png}.ppm"; done

measure() {  # kind setting -> "ssim bytes" averaged over the workload
    local kind=$1 v=$2 sum=0 bytes=0 n=0
    for src in "$WORK"/src/*.ppm; do
        if [[ $kind == jpeg ]]; then
            cjpeg -quality "$v" -optimize "$src" >"$WORK/out.bin"
            djpeg -ppm "$WORK/out.bin" >"$WORK/out.ppm"
        else
            cjxl "$src" "$WORK/out.bin" -d "$v" -e 5 --num_threads=1 >/dev/null 2>&1
            djxl "$WORK/out.bin" "$WORK/out.ppm" --num_threads=1 >/dev/null 2>&1
        fi
        bytes=$((bytes + $(stat -c %s "$WORK/out.bin")))
        sum=$(awk -v s="$sum" -v v="$("$WORK/ssim" "$src" "$WORK/out.ppm")" 'BEGIN {print s + v}')
        n=$((n + 1))
    done
    awk -v s="$sum" -v b="$bytes" -v n="$n" 'BEGIN {printf "%.5f %d\n", s / n, b / n}'
}

# Largest distance first, so that SSIM rises down the list.
dq=(); ds=(); db=()
for d in 12 9 7 5.5 4.5 3.5 3 2.5 2 1.6 1.3 1 0.8 0.6 0.4 0.25 0.1; do
    read -r s b < <(measure jxl "$d")
    dq+=("$d"); ds+=("$s"); db+=("$b")
    printf 'distance %-5s ssim %s bytes %s\n' "$d" "$s" "$b" >&2
done
printf '%-6s %-8s %-9s %-8s %-9s\n' jpeg_q ssim jpeg_B distance jxl_B
for q in 30 50 70 80 90 95; do
    read -r s b < <(measure jpeg "$q")
    match=$(paste <(printf '%s\n' "${dq[@]}") <(printf '%s\n' "${ds[@]}") <(printf '%s\n' "${db[@]}") |
        awk -v t="$s" 'NR > 1 && ps < t && $2 >= t {f = (t - ps) / ($2 - ps); printf "%.2f %d", pq + f * ($1 - pq), pb + f * ($3 - pb); found = 1; exit}
                       {pq = $1; ps = $2; pb = $3} END {if (!found) print "out_of_range -"}')
    printf '%-6s %-8s %-9s %s\n' "$q" "$s" "$b" "$match"
done
