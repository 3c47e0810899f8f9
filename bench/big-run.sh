#!/usr/bin/env bash
# Runs tarvex-bench on a 100-million-line numbers file, interleaved with
# `wc -l` on the same file, and reports median wall times and peak memory
# against the file size.
#
#   bench/big-run.sh DATA_DIR [TIMES] [RUNS]
#
# DATA_DIR holds numbers.txt and segments.txt of 10 million lines (for example
# made with make-data.py --lines 10000000); the big file is that numbers file
# repeated TIMES times (default 10), written beside it as numbers-big.txt and
# removed afterwards. RUNS rounds (default 3). Needs /usr/bin/time. Build
# first with `make bench`.
set -euo pipefail
dir=${1:?usage: bench/big-run.sh DATA_DIR [TIMES] [RUNS]}
times=${2:-10}
runs=${3:-3}
source "$(dirname "$0")/measure.sh"
big="$dir/numbers-big.txt"
trap 'rm -rf "$out" "$big"' EXIT

: >"$big"
for ((i = 0; i < times; i++)); do cat "$dir/numbers.txt" >>"$big"; done
size=$(stat -c %s "$big")
cat "$big" >/dev/null  # warm the page cache

for ((r = 0; r < runs; r++)); do
  measure wc wc -l "$big"
  measure tarvex "$bench" "$big" "$dir/segments.txt" "$out/kept.txt"
  measure_peak tarvex "$bench" "$big" "$dir/segments.txt" "$out/kept.txt"
done
w=$(median <<<"${secs[wc]}")
t=$(median <<<"${secs[tarvex]}")
p=$(median <<<"${peak[tarvex]}")
awk -v t="$t" -v w="$w" -v p="$p" -v f="$size" 'BEGIN {
  printf "file %.0f MB  tarvex %.2f s  wc -l %.2f s  tarvex/wc %.2f  peak %.0f MB  peak/file %.2f\n",
    f/1e6, t, w, t/w, p*1024/1e6, p*1024/f }'
