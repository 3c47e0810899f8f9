#!/usr/bin/env bash
# Times tarvex-bench against reading the file (dd) and a mawk hash join that
# does the same filter, side by side, and reports medians and peak memory.
#
#   bench/compare.sh DATA_DIR [RUNS]
#
# DATA_DIR holds numbers.txt and segments.txt (for example made by a data
# generator such as make-data.py --lines 10000000). Needs /usr/bin/time and
# mawk. Build first with `make bench`.
set -euo pipefail
dir=${1:?usage: bench/compare.sh DATA_DIR [RUNS]}
runs=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${TARVEX_BENCH:-$here/build/bench/tarvex-bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

join_awk='NR==FNR{sub(/\r$/,"");s[$0];next}{n=$0;sub(/^[ \t\r]+/,"",n);sub(/[ \t\r]+$/,"",n);if(substr(n,1,7) in s)print n}'

# Prints "seconds peak_kb" of one run of the command.
measure() {
  /usr/bin/time -f '%e %M' -o "$out/time" "$@" >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
  cat "$out/time"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

cat "$dir/numbers.txt" >/dev/null  # warm the page cache
declare -A secs peak
for ((r = 0; r < runs; r++)); do
  read -r s m < <(measure dd if="$dir/numbers.txt" of=/dev/null bs=256M)
  secs[dd]+="$s "; peak[dd]+="$m "
  read -r s m < <(measure "$bench" "$dir/numbers.txt" "$dir/segments.txt" "$out/tarvex.txt")
  secs[tarvex]+="$s "; peak[tarvex]+="$m "
  read -r s m < <(measure mawk "$join_awk" "$dir/segments.txt" "$dir/numbers.txt")
  secs[mawk]+="$s "; peak[mawk]+="$m "
done

mawk "$join_awk" "$dir/segments.txt" "$dir/numbers.txt" >"$out/mawk.txt"
if tr -d '\r' <"$out/tarvex.txt" | cmp -s - "$out/mawk.txt"; then same=yes; else same=NO; fi

size_kb=$(( $(stat -c %s "$dir/numbers.txt") / 1024 ))
for k in dd tarvex mawk; do
  printf '%-7s median %6.2f s   peak %8d KB\n' "$k" \
    "$(tr ' ' '\n' <<<"${secs[$k]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${peak[$k]}" | grep . | median)"
done
t=$(tr ' ' '\n' <<<"${secs[tarvex]}" | grep . | median)
d=$(tr ' ' '\n' <<<"${secs[dd]}" | grep . | median)
a=$(tr ' ' '\n' <<<"${secs[mawk]}" | grep . | median)
p=$(tr ' ' '\n' <<<"${peak[tarvex]}" | grep . | median)
awk -v t="$t" -v d="$d" -v a="$a" -v p="$p" -v f="$size_kb" -v same="$same" 'BEGIN {
  printf "tarvex/dd %.2f  tarvex/mawk %.2f  peak/file %.2f  same output as mawk: %s\n", t/d, t/a, p/f, same }'
