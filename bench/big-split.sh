#!/usr/bin/env bash
# The command line's split (--split-by city,carrier, the four carriers as
# the segment set: about 1,000 files) on a big numbers file, against the
# plain run that keeps the same numbers in one file: the wall time and the
# peak memory of one run of each, which the split keeps bounded whatever
# the file's size.
#
#   bench/big-split.sh DATA_DIR [TIMES]
#
# DATA_DIR holds numbers.txt (bench/make-data.py DATA_DIR --lines 10000000);
# the big file is that file repeated TIMES times (default 100: a billion
# lines, 13 GB), written beside it as numbers-big.XXXXXX and removed at the
# end, also on Ctrl+C, as every output is. The plain run's output is removed
# before the split runs, so the disk holds the big file and one output at a
# time; the script refuses to start without room for both plus 1 GB.
# Each run starts after a `sync`. Needs /usr/bin/time. Build first with
# `make build`; TARVEX_CLI names another tarvex-cli.
set -euo pipefail
dir=${1:?usage: bench/big-split.sh DATA_DIR [TIMES]}
times=${2:-100}
source "$(dirname "$0")/measure.sh"
cli=${TARVEX_CLI:-$here/build/cli/tarvex-cli}
numbers="$dir/numbers.txt"
big=
trap 'rm -rf "$out" "$big"' EXIT

size=$(( $(stat -c %s "$numbers") * times ))
# The big file; the split's files hold at most as much.
need_space big-split.sh "$dir" "$size" "$out" "$size"

big=$(mktemp "$dir/numbers-big.XXXXXX")
for ((i = 0; i < times; i++)); do cat "$numbers" >>"$big"; done

country=(--carrier 移动 --carrier 联通 --carrier 电信 --carrier 广电)
# One run: its wall seconds, peak KB and summary line into $wall, $peak_kb, $said.
run() {
  sync
  /usr/bin/time -f '%e %M' -o "$out/time" "$cli" --quiet --numbers "$big" "$@" >"$out/said" 2>"$out/err" ||
    { cat "$out/err" >&2; exit 1; }
  read -r wall peak_kb <"$out/time"
  said=$(cat "$out/said")
}
run --output "$out/kept.txt" "${country[@]}"
plain_wall=$wall plain_peak=$peak_kb plain_said=$said
rm -f "$out/kept.txt"
run --output "$out/split" "${country[@]}" --split-by city,carrier
files_bytes=$(du -sb "$out/split" | awk '{ print $1 }')
rm -rf "$out/split"

awk -v f="$size" 'BEGIN { printf "file %.0f MB\n", f/1e6 }'
awk -v t="$plain_wall" -v p="$plain_peak" -v s="$plain_said" 'BEGIN {
  printf "plain  %.1f s  peak %.0f MB  %s\n", t, p*1024/1e6, s }'
awk -v t="$wall" -v b="$plain_wall" -v p="$peak_kb" -v s="$said" -v o="$files_bytes" 'BEGIN {
  printf "split  %.1f s  x%.2f of plain  peak %.0f MB  files %.0f MB  %s\n", t, t/b, p*1024/1e6, o/1e6, s }'
