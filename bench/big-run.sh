#!/usr/bin/env bash
# Runs tarvex-bench on a 100-million-line numbers file and reports wall time
# and peak memory against the file size.
#
#   bench/big-run.sh DATA_DIR [TIMES]
#
# DATA_DIR holds numbers.txt and segments.txt of 10 million lines (for example
# made with make-data.py --lines 10000000); the big file is that numbers file
# repeated TIMES times (default 10), written beside it as numbers-big.txt and
# removed afterwards. Needs /usr/bin/time. Build first with `make bench`.
set -euo pipefail
dir=${1:?usage: bench/big-run.sh DATA_DIR [TIMES]}
times=${2:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${TARVEX_BENCH:-$here/build/bench/tarvex-bench}
big="$dir/numbers-big.txt"
out="$dir/big-out.txt"
trap 'rm -f "$big" "$out"' EXIT

: >"$big"
for ((i = 0; i < times; i++)); do cat "$dir/numbers.txt" >>"$big"; done
size=$(stat -c %s "$big")
cat "$big" >/dev/null  # warm the page cache

/usr/bin/time -f '%e %M' -o "$dir/big-time" "$bench" "$big" "$dir/segments.txt" "$out"
read -r secs peak_kb <"$dir/big-time"
rm -f "$dir/big-time"
awk -v s="$secs" -v p="$peak_kb" -v f="$size" 'BEGIN {
  printf "file %.0f MB  wall %.2f s  peak %.0f MB  peak/file %.2f\n", f/1e6, s, p*1024/1e6, p*1024/f }'
