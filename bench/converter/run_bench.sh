#!/usr/bin/env bash
# Times pixmill beside ImageMagick, libvips and Pillow on four batch tasks over a generated,
# deterministic photo-like workload, and beside each new format's reference encoder on T5, and
# prints the median wall times, the ratios pixmill / peer, the total output sizes and the peak
# memory.
#
#   bench/converter/run_bench.sh [REPS]      (default 5 runs per tool and task)
#
# Environment: BENCH_DIR (work folder, default build/bench-converter), TASKS (default
# "t1 t2 t3 t4"; "t5" stands for t5-FORMAT of every format in T5_FORMATS, default "webp"),
# TOOLS (default "pixmill imagemagick vips pillow"; a T5 format's reference tool is named by
# its command, e.g. cwebp). A tool is measured only on the tasks it has a command for.
#
#   T1  60 JPEG 1920 x 1080 (q90, two sub-folders) -> PNG
#   T2  the same -> JPEG q90 at half size (FILTER_RESIZE, bilinear)
#   T3  60 PNG 1024 x 768 -> TIFF (LZW) turned a quarter clockwise and grey
#   T4  8 JPEG 6000 x 4000 -> PNG, with peak memory
#   T5  the T1 photos -> each new format at pixmill's default quality (t5-webp: WebP); the
#       format's reference encoder (T5_TOOL) reads the JPEG files itself, one process per
#       file, two at a time, at the quality whose total output size is pixmill's within 5 %
#       (found by bisection before the timed runs)
#   T6  the T1 photos through one recipe of three outputs (JPEG q90 at half size, WebP
#       thumbnail at 320 x 180, PNG): "pixmill" is the recipe run, "three-runs" the same
#       outputs from three single runs, "decode-only" one run whose script crops every photo to
#       1 x 1 pixel before a PNG is written: the reading and the per-file work of a run, with
#       next to nothing filtered or encoded. So three-runs - pixmill is what the recipe saves,
#       and should come near 2 x decode-only.
#       TASKS=t6 TOOLS="pixmill three-runs decode-only" bench/converter/run_bench.sh
#
# Peers run one process per file, two at a time (both cores), PNG with adaptive row filters at
# zlib level 6 (libvips with its defaults: level 6, no row filters). The peers are installed here
# from Debian (imagemagick, libvips-tools, python3-pil), not by scripts/install-deps.sh.
set -euo pipefail

REPS=${1:-5}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE="$ROOT/bench/converter"
WORK=${BENCH_DIR:-$ROOT/build/bench-converter}
TASKS=${TASKS:-t1 t2 t3 t4}
TOOLS=${TOOLS:-pixmill imagemagick vips pillow}
T5_FORMATS=${T5_FORMATS:-webp}

# T5: per format, the reference encoder, its Debian package and its command for one file ("$0"
# in, "$1" out, %Q its quality). A new format is a row in each.
declare -A T5_TOOL=([webp]=cwebp)
declare -A T5_PACKAGE=([webp]=webp)
declare -A T5_COMMAND=([webp]='cwebp -quiet -q %Q "$0" -o "$1"')
# AVIF: avifenc has quantizers (0 best to 63) rather than a quality; %Q from 1 to 100 is mapped
# onto them. One thread at the AVIF writer's speed, so that the pipelines are compared.
T5_TOOL[avif]=avifenc
T5_PACKAGE[avif]=libavif-bin
T5_COMMAND[avif]='q=$(((100 - %Q) * 63 / 99)); avifenc -s 8 -j 1 --min $q --max $q "$0" "$1" >/dev/null'
# HEIC: heif-enc through the same libheif and x265, at the HEIC writer's preset.
T5_TOOL[heic]=heif-enc
T5_PACKAGE[heic]=libheif-examples
T5_COMMAND[heic]='heif-enc -q %Q -p preset=fast "$0" -o "$1" >/dev/null 2>&1'
# cjxl re-encodes the JPEG's pixels (-j 0) rather than transcoding its coefficients.
T5_TOOL[jxl]=cjxl
T5_PACKAGE[jxl]=libjxl-tools
T5_COMMAND[jxl]='cjxl -j 0 -q %Q "$0" "$1" >/dev/null 2>&1'
tasks=()
for task in $TASKS; do
    if [[ $task == t5 ]]; then
        for f in $T5_FORMATS; do tasks+=("t5-$f"); done
    else
        tasks+=("$task")
    fi
done
TASKS="${tasks[*]}"

# --- peers and build ------------------------------------------------------------------------
need=()
uses() { [[ " $TOOLS " == *" $1 "* ]]; }
uses imagemagick && { command -v /usr/bin/convert-im6.q16 >/dev/null || need+=(imagemagick); }
uses vips && { command -v vips >/dev/null || need+=(libvips-tools); }
uses pillow && { /usr/bin/python3 -c 'import PIL' 2>/dev/null || need+=(python3-pil); }
[[ -x /usr/bin/time ]] || need+=(time)
for task in $TASKS; do
    [[ $task == t5-* ]] && { command -v "${T5_TOOL[${task#t5-}]}" >/dev/null || need+=("${T5_PACKAGE[${task#t5-}]}"); }
done
if ((${#need[@]})); then
    sudo=(); [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    echo "bench: installing ${need[*]}" >&2
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
IM=/usr/bin/convert-im6.q16
PY=/usr/bin/python3  # Debian's python, which python3-pil serves

(cd "$ROOT" && cmake --preset release >/dev/null && cmake --build --preset release --target pixmill >/dev/null)
PIXMILL="$ROOT/build/release/bin/pixmill"
mkdir -p "$WORK"
c++ -O2 -std=c++20 "$HERE/make_workload.cpp" -o "$WORK/make_workload" -ljpeg -lpng

# --- workload -------------------------------------------------------------------------------
make_set() {  # name kind width height count subfolders
    [[ -f "$WORK/$1.done" ]] && return
    rm -rf "${WORK:?}/$1"
    echo "bench: generating $1 ($5 x $3 x $4 $2)" >&2
    "$WORK/make_workload" "$2" "$3" "$4" "$5" "$WORK/$1" "$6"
    touch "$WORK/$1.done"
}
make_set jpeg1080 jpeg 1920 1080 60 2
make_set png768 png 1024 768 60 2
make_set jpeg24mp jpeg 6000 4000 8 0
printf 'FILTER_RESIZE(960, 540);\r\r\n' >"$WORK/half.fil"
printf 'FILTER_ROTATE(1);\r\r\nFILTER_GRAYSCALE();\r\r\n' >"$WORK/turn_grey.fil"
printf 'FILTER_RESIZE(320, 180);\r\r\n' >"$WORK/thumb.fil"
printf 'FILTER_CROP(0, 0, 1, 1);\r\r\n' >"$WORK/one_pixel.fil"
# The recipe's scripts are found beside it: half.fil and thumb.fil above.
cat >"$WORK/three.toml" <<'RECIPE'
[[output]]
format = "jpeg"
script = "half.fil"
quality = 90

[[output]]
format = "webp"
script = "thumb.fil"
folder = "thumbs"

[[output]]
format = "png"
RECIPE

# --- one run of one tool on one task ----------------------------------------------------------
# Each file of SOURCE through "cmd IN OUT", two at a time, keeping the folder structure.
per_file() {  # source dest ext cmd...
    local src=$1 dst=$2 ext=$3; shift 3
    (cd "$src" && find . -type f | sort) | while read -r f; do
        mkdir -p "$dst/$(dirname "$f")"
        printf '%s\0%s\0' "$src/$f" "$dst/${f%.*}.$ext"
    done | xargs -0 -n 2 -P 2 "$@"
}
export -f per_file

run_tool() {  # tool task source dest
    local tool=$1 task=$2 src=$3 dst=$4
    case "$tool:$task" in
        pixmill:t1|pixmill:t4) "$PIXMILL" "$src" "$dst" -png --quiet ;;
        pixmill:t2) "$PIXMILL" "$src" "$dst" -jpeg "$WORK/half.fil" --quality 90 --quiet ;;
        pixmill:t3) "$PIXMILL" "$src" "$dst" -tiff "$WORK/turn_grey.fil" --quiet ;;
        imagemagick:t1|imagemagick:t4)
            per_file "$src" "$dst" png sh -c "$IM \"\$0\" -quality 65 \"\$1\"" ;;  # zlib 6, adaptive
        imagemagick:t2)
            per_file "$src" "$dst" jpg sh -c "$IM \"\$0\" -filter Triangle -resize 50% -quality 90 -sampling-factor 2x2 \"\$1\"" ;;
        imagemagick:t3)
            per_file "$src" "$dst" tif sh -c "$IM \"\$0\" -rotate 90 -colorspace Gray -compress LZW \"\$1\"" ;;
        vips:t1|vips:t4) per_file "$src" "$dst" png sh -c 'vips copy "$0" "$1[compression=6]"' ;;
        vips:t2) per_file "$src" "$dst" jpg sh -c 'vips resize "$0" "$1[Q=90]" 0.5 --kernel linear' ;;
        vips:t3) per_file "$src" "$dst" tif sh -c \
            'vips rot "$0" "$1.v" d90 && vips colourspace "$1.v" "$1[compression=lzw,predictor=horizontal]" b-w && rm "$1.v"' ;;
        pillow:t[1-4]) "$PY" "$HERE/peers_pillow.py" "$task" "$src" "$dst" ;;
        pixmill:t5-*) "$PIXMILL" "$src" "$dst" "-${task#t5-}" --quiet ;;
        pixmill:t6) "$PIXMILL" "$src" "$dst" --recipe "$WORK/three.toml" --quiet ;;
        three-runs:t6)  # the recipe's outputs, in the same places
            "$PIXMILL" "$src" "$dst" -jpeg "$WORK/half.fil" --quality 90 --quiet &&
                "$PIXMILL" "$src" "$dst/thumbs" -webp "$WORK/thumb.fil" --quiet &&
                "$PIXMILL" "$src" "$dst" -png --quiet ;;
        decode-only:t6) "$PIXMILL" "$src" "$dst" -png "$WORK/one_pixel.fil" --strip --quiet ;;
        *:t5-*) per_file "$src" "$dst" "${task#t5-}" sh -c "$T5_RUN" ;;  # set by t5_command
        *) return 3 ;;
    esac
}
export -f run_tool
export PIXMILL IM PY HERE WORK

source_of() { case $1 in t1|t2|t5-*|t6) echo "$WORK/jpeg1080";; t3) echo "$WORK/png768";; t4) echo "$WORK/jpeg24mp";; esac; }

# Whether the tool has a command for the task: T5 belongs to pixmill and the format's tool only.
runs_task() {  # tool task
    case $2 in
        t5-*) [[ $1 == pixmill || $1 == "${T5_TOOL[${2#t5-}]}" ]] ;;
        t6) [[ $1 == pixmill || $1 == three-runs || $1 == decode-only ]] ;;
        *) [[ $1 == pixmill || $1 == imagemagick || $1 == vips || $1 == pillow ]] ;;
    esac
}

# The reference tool's command for one file at quality q, exported for run_tool (arrays do not
# reach the timed child shell).
t5_command() {  # task q
    local command=${T5_COMMAND[${1#t5-}]}
    export T5_RUN=${command//%Q/$2}
}

output_bytes() { find "$1" -type f ! -name '*.v' -printf '%s\n' | awk '{s+=$1} END {print s+0}'; }

# The reference tool's quality whose total output is pixmill's size within 5 %: bisection on
# whole runs over the task's photos.
match_quality() {  # task tool
    local task=$1 tool=$2 src out="$WORK/match-$1" want low=1 high=100 q bytes
    src=$(source_of "$task")
    rm -rf "$out"; mkdir -p "$out"
    run_tool pixmill "$task" "$src" "$out"
    want=$(output_bytes "$out")
    while :; do
        q=$(((low + high) / 2))
        rm -rf "$out"; mkdir -p "$out"
        t5_command "$task" "$q"
        run_tool "$tool" "$task" "$src" "$out"
        bytes=$(output_bytes "$out")
        echo "bench: $task $tool quality $q: $bytes bytes, pixmill $want" >&2
        if awk -v a="$bytes" -v b="$want" 'BEGIN {exit !(a >= 0.95 * b && a <= 1.05 * b)}' || ((low >= high)); then
            echo "$q"; return
        fi
        if ((bytes < want)); then low=$((q + 1)); else high=$((q - 1)); fi
        ((low > high)) && { echo "$q"; return; }
    done
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# --- measure ----------------------------------------------------------------------------------
declare -A TIME SIZE MEM COUNT SETTING
for task in $TASKS; do
    src=$(source_of "$task")
    for tool in $TOOLS; do
        runs_task "$tool" "$task" || continue
        if [[ $task == t5-* && $tool != pixmill ]]; then
            quality=$(match_quality "$task" "$tool")
            t5_command "$task" "$quality"
            SETTING[$task,$tool]="-q $quality"
        fi
        times=(); mems=()
        for ((r = 1; r <= REPS; r++)); do
            out="$WORK/out-$task-$tool"
            rm -rf "$out"; mkdir -p "$out"
            sync
            /usr/bin/time -f '%e %M' -o "$WORK/time.txt" bash -c 'run_tool "$@"' _ "$tool" "$task" "$src" "$out"
            read -r t m <"$WORK/time.txt"
            times+=("$t"); mems+=("$m")
            echo "bench: $task $tool run $r: ${t}s, peak ${m} KB" >&2
        done
        TIME[$task,$tool]=$(printf '%s\n' "${times[@]}" | median)
        MEM[$task,$tool]=$(printf '%s\n' "${mems[@]}" | sort -g | tail -1)
        SIZE[$task,$tool]=$(find "$out" -type f ! -name '*.v' -printf '%s\n' | awk '{s+=$1} END {printf "%.1f", s/1e6}')
        COUNT[$task,$tool]=$(find "$out" -type f ! -name '*.v' | wc -l)
    done
done

# --- report -----------------------------------------------------------------------------------
echo
echo "Medians of $REPS runs on $(nproc) cores; ratio = pixmill time / tool time (below 1: pixmill faster)."
echo "Peak memory: the largest single process (pixmill: the whole run with all its workers)."
echo "T5: the reference tool at the quality (setting) whose output size is pixmill's within 5 %."
if [[ " $TASKS " == *" t6 "* ]]; then
    echo "T6: pixmill is the recipe run; three-runs - pixmill is what it saves, near 2 x decode-only."
fi
printf '%-8s %-12s %9s %7s %10s %6s %10s %s\n' task tool median_s ratio output_MB files peak_MB setting
for task in $TASKS; do
    for tool in $TOOLS; do
        [[ -n ${TIME[$task,$tool]:-} ]] || continue
        ratio=$(awk -v a="${TIME[$task,pixmill]:-0}" -v b="${TIME[$task,$tool]}" 'BEGIN {printf (b > 0 && a > 0) ? "%.2f" : "-", a / b}')
        printf '%-8s %-12s %9s %7s %10s %6s %10.0f %s\n' "$task" "$tool" "${TIME[$task,$tool]}" "$ratio" \
            "${SIZE[$task,$tool]}" "${COUNT[$task,$tool]}" "$(awk -v k="${MEM[$task,$tool]}" 'BEGIN {print k / 1024}')" \
            "${SETTING[$task,$tool]:-}"
    done
done
