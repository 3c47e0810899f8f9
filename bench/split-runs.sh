#!/usr/bin/env bash
# The command line's split (--split-by city,carrier: about 1,400 files)
# against the plain run that keeps the same numbers in one file, on a
# numbers file of 10 million lines, interleaved RUNS times (default 3):
#   plain-country  the four carriers as the segment set, one output file
#   split-country  the same, split by city and carrier
#   plain-all      every line kept (--segment ""), one output file
#   split-all      no segment choice: every line split by city and carrier
# It prints the median wall time and the peak memory of each, and each
# split against its plain run. Every run starts after a `sync`: the split's
# flush waits for the whole file system (syncfs), so without it a split
# would also wait for the output the run before it left to be written.
#
#   bench/split-runs.sh DATA_DIR [RUNS]
#
# DATA_DIR holds numbers.txt (bench/make-data.py DATA_DIR --lines 10000000).
# Build first with `make build`; TARVEX_CLI names another tarvex-cli.
set -euo pipefail
dir=${1:?usage: bench/split-runs.sh DATA_DIR [RUNS]}
runs=${2:-3}
source "$(dirname "$0")/measure.sh"
cli=${TARVEX_CLI:-$here/build/cli/tarvex-cli}
numbers=$dir/numbers.txt
cat "$numbers" >/dev/null  # warm the page cache

country=(--carrier 移动 --carrier 联通 --carrier 电信 --carrier 广电)
declare -A summary
# The arguments of one job, into $args.
job() {
  args=(--quiet --numbers "$numbers")
  case $1 in
    plain-country) args+=(--output "$out/kept.txt" "${country[@]}") ;;
    split-country) args+=(--output "$out/split" "${country[@]}" --split-by city,carrier) ;;
    plain-all) args+=(--output "$out/kept.txt" --segment "") ;;
    split-all) args+=(--output "$out/split" --split-by city,carrier) ;;
  esac
}
names=(plain-country split-country plain-all split-all)

for ((r = 0; r < runs; r++)); do
  for name in "${names[@]}"; do
    # Each split starts from an empty folder, as the plain run from no file.
    rm -rf "$out/split" "$out/kept.txt"
    sync
    job "$name"
    measure "$name" "$cli" "${args[@]}"
  done
done
for name in "${names[@]}"; do
  rm -rf "$out/split" "$out/kept.txt"
  sync
  job "$name"
  measure_peak "$name" "$cli" "${args[@]}"
  summary[$name]=$("$cli" "${args[@]}")
done
for name in "${names[@]}"; do
  t=$(median <<<"${secs[$name]}")
  base=$(median <<<"${secs[plain-${name#*-}]}")
  p=$(median <<<"${peak[$name]}")
  awk -v n="$name" -v t="$t" -v b="$base" -v p="$p" -v s="${summary[$name]}" -v all="${secs[$name]}" 'BEGIN {
    printf "%-14s %.3f s  x%.2f of plain  peak %.0f MB  %s  runs: %s\n", n, t, t/b, p*1024/1e6, s, all }'
done
