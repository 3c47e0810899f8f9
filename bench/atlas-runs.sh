#!/usr/bin/env bash
# The command line's atlas options on a numbers file of 10 million lines,
# each beside the plain run, interleaved RUNS times (default 5):
#   plain        --segments segments.txt
#   place-counts the same, with --place-counts
#   unique       the same, with --unique
#   country      the whole country with the four carriers as the segment set
#                (--carrier 移动 --carrier 联通 --carrier 电信 --carrier 广电,
#                499,600 segments), no segment file
# It prints the median wall time and the peak memory of each, and each
# against the plain run.
#
#   bench/atlas-runs.sh DATA_DIR [RUNS]
#
# DATA_DIR holds numbers.txt and segments.txt (bench/make-data.py DATA_DIR
# --lines 10000000).
# Build first with `make build`; TARVEX_CLI names another tarvex-cli.
set -euo pipefail
dir=${1:?usage: bench/atlas-runs.sh DATA_DIR [RUNS]}
runs=${2:-5}
source "$(dirname "$0")/measure.sh"
cli=${TARVEX_CLI:-$here/build/cli/tarvex-cli}
numbers=$dir/numbers.txt
cat "$numbers" >/dev/null  # warm the page cache

declare -A job summary
job[plain]="--segments $dir/segments.txt"
job[place-counts]="--segments $dir/segments.txt --place-counts $out/places.txt"
job[unique]="--segments $dir/segments.txt --unique"
job[country]="--carrier 移动 --carrier 联通 --carrier 电信 --carrier 广电"
names=(plain place-counts unique country)

for ((r = 0; r < runs; r++)); do
  for name in "${names[@]}"; do
    # shellcheck disable=SC2086  # the job's words, split on purpose
    measure "$name" "$cli" --quiet --numbers "$numbers" --output "$out/kept.txt" ${job[$name]}
  done
done
for name in "${names[@]}"; do
  # shellcheck disable=SC2086
  measure_peak "$name" "$cli" --quiet --numbers "$numbers" --output "$out/kept.txt" ${job[$name]}
  "$cli" --quiet --numbers "$numbers" --output "$out/kept.txt" ${job[$name]} >"$out/summary"
  summary[$name]=$(cat "$out/summary")
done
plain=$(median <<<"${secs[plain]}")
for name in "${names[@]}"; do
  t=$(median <<<"${secs[$name]}")
  p=$(median <<<"${peak[$name]}")
  awk -v n="$name" -v t="$t" -v b="$plain" -v p="$p" -v s="${summary[$name]}" -v all="${secs[$name]}" 'BEGIN {
    printf "%-13s %.3f s  x%.2f of plain  peak %.0f MB  %s  runs: %s\n", n, t, t/b, p*1024/1e6, s, all }'
done
