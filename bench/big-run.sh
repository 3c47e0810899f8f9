#!/usr/bin/env bash
# Runs tarvex-bench on a big numbers file, the snapshot run (the whole file
# loaded) and the streaming run (--stream, the file read in pieces),
# interleaved with `wc -l` on the same file, and reports median wall times
# and peak memory against the file size.
#
#   bench/big-run.sh DATA_DIR [TIMES] [RUNS]
#
# DATA_DIR holds numbers.txt and segments.txt of 10 million lines (for example
# made with bench/make-data.py DATA_DIR --lines 10000000); the big file is
# that numbers file repeated TIMES times (default 10: 100 million lines; 100
# makes a billion), written beside it as numbers-big.XXXXXX (a new name, so
# no file there is overwritten) and removed afterwards, also on Ctrl+C. RUNS
# rounds (default 3). The snapshot run only goes when twice the big file
# fits in the available memory: its peak is about 1.1 x the file, and the
# file should stay in the page cache besides. Refuses to start when the
# disks lack room for the big file and the outputs. Needs /usr/bin/time.
# Build first with `make bench`.
set -euo pipefail
dir=${1:?usage: bench/big-run.sh DATA_DIR [TIMES] [RUNS]}
times=${2:-10}
runs=${3:-3}
source "$(dirname "$0")/measure.sh"
numbers="$dir/numbers.txt"
segments="$dir/segments.txt"
big=
trap 'rm -rf "$out" "$big"' EXIT

size=$(( $(stat -c %s "$numbers") * times ))
# What one copy of the numbers file keeps; the big file keeps TIMES as much.
"$bench" --stream "$numbers" "$segments" "$out/kept-one.txt" >/dev/null
kept=$(( $(stat -c %s "$out/kept-one.txt") * times ))
rm -f "$out/kept-one.txt"

avail_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
if (( 2 * size <= avail_kb * 1024 )); then
  snapshot=yes
  outputs=3  # the snapshot's, the stream's and a save's temporary copy
else
  snapshot=
  outputs=2
  skipped=$(awk -v f="$size" -v a="$avail_kb" 'BEGIN {
    printf "snapshot run skipped: the file is %.0f MB, %.0f MB of memory available, twice the file needed",
      f/1e6, a*1024/1e6 }')
  echo "$skipped"
fi

# Room for the big file beside the numbers and for the outputs in the
# scratch folder, leaving 1 GB free on each disk for everything else.
need_space big-run.sh "$dir" "$size" "$out" $(( outputs * kept ))

big=$(mktemp "$dir/numbers-big.XXXXXX")
for ((i = 0; i < times; i++)); do cat "$numbers" >>"$big"; done
cat "$big" >/dev/null  # warm the page cache

for ((r = 0; r < runs; r++)); do
  measure wc wc -l "$big"
  if [[ -n $snapshot ]]; then
    measure snapshot "$bench" "$big" "$segments" "$out/snapshot.txt"
  fi
  measure stream "$bench" --stream "$big" "$segments" "$out/stream.txt"
  if [[ -n $snapshot ]]; then
    measure_peak snapshot "$bench" "$big" "$segments" "$out/snapshot.txt"
  fi
  measure_peak stream "$bench" --stream "$big" "$segments" "$out/stream.txt"
done

w=$(median <<<"${secs[wc]}")
awk -v f="$size" -v w="$w" 'BEGIN { printf "file %.0f MB  wc -l %.2f s\n", f/1e6, w }'
for k in snapshot stream; do
  if [[ -z ${secs[$k]:-} ]]; then continue; fi
  awk -v k="$k" -v t="$(median <<<"${secs[$k]}")" -v w="$w" -v p="$(median <<<"${peak[$k]}")" \
    -v f="$size" -v r="${secs[$k]}" 'BEGIN {
    printf "%-8s %.2f s  %s/wc %.2f  peak %.0f MB  peak/file %.3f   runs %s\n",
      k, t, k, t/w, p*1024/1e6, p*1024/f, r }'
done
if [[ -n $snapshot ]]; then
  if cmp -s "$out/stream.txt" "$out/snapshot.txt"; then same=yes; else same=NO; fi
  echo "streaming, same output as the snapshot run: $same"
else
  echo "$skipped"
fi
