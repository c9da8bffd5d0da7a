#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target (or the ones named) for SECONDS each, as
# many at once as there are cores. What a target finds and the inputs it adds stay in
# PIXMILL_FUZZ_DIR (default ~/.cache/pixmill-fuzz), outside the repository:
#   <dir>/<target>/corpus     inputs that reached new code (seeded from the committed corpus)
#   <dir>/<target>/findings   crash-*, leak-*, timeout-*, oom-* reproducers
#   <dir>/<target>/log        libFuzzer's output (history: every run's, one after another)
#   <dir>/<target>/cpu        CPU seconds (user + system) of each run, a line a run
# A summary line per target follows: CPU minutes, runs, coverage at start and end, findings.
# Run it under nice to give the fuzzers only what the machine has spare.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (SECONDS defaults to 300)
set -euo pipefail

seconds=${1:-300}
[[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]] || { echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2; }
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
work=${PIXMILL_FUZZ_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pixmill-fuzz}
jobs=${PIXMILL_FUZZ_JOBS:-$(nproc)}

cd "$root"
"$root/scripts/install-deps.sh"
command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed (Debian: clang)" >&2; exit 1; }
cmake --preset fuzz >/dev/null
manifest=build/fuzz/fuzz_targets.txt

declare -A dictionary seeds
all=()
while IFS='|' read -r name dict corpus; do
  [[ -n $name ]] || continue
  all+=("$name")
  dictionary[$name]=$dict
  seeds[$name]=$corpus
done < "$manifest"
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ -n ${seeds[$t]:-} ]] || { echo "fuzz: no target $t (known: ${all[*]})" >&2; exit 2; }
done
cmake --build --preset fuzz --target "${targets[@]}"

run_one() {
  local t=$1 dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/findings"
  local dict=()
  [[ ${dictionary[$t]} != - ]] && dict=(-dict="${dictionary[$t]}")
  # A single allocation above 512 MiB is a finding: no reader may ask for that on its own,
  # since the targets' bitmaps stay under 16 MiB. An input slower than 30 s is a hang (wall
  # time: the fuzzers may share the machine).
  local TIMEFORMAT='%U %S'
  { time build/fuzz/bin/"$t" "${dict[@]}" -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=2560 -malloc_limit_mb=512 -print_final_stats=1 \
      -artifact_prefix="$dir/findings/" "$dir/corpus" "${seeds[$t]}" > "$dir/log" 2>&1 || true; } \
    2> "$dir/time"
  awk '{ printf "%.1f\n", $1 + $2 }' "$dir/time" >> "$dir/cpu"
  { echo "=== run of $seconds s ending $(date -u '+%F %T')"; cat "$dir/log"; } >> "$dir/history"
}

echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at a time, into $work"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if ((running >= jobs)); then wait -n; running=$((running - 1)); fi
done
wait

printf '%-22s %8s %12s %10s %10s %9s\n' target cpu-min runs cov-start cov-end findings
for t in "${targets[@]}"; do
  log="$work/$t/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  start=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$log" | head -1)
  end=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' "$log" | tail -1)
  found=$(find "$work/$t/findings" -type f | wc -l)
  cpu=$(tail -1 "$work/$t/cpu" | awk '{ printf "%.1f", $1 / 60 }')
  printf '%-22s %8s %12s %10s %10s %9s\n' "$t" "$cpu" "${runs:-?}" "${start:-?}" "${end:-?}" "$found"
done
