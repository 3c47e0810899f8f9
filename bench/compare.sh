#!/usr/bin/env bash
# Times tarvex-bench against reading the file (cat, dd bs=1M), counting its
# lines (wc -l) and a mawk hash join that does the same filter, interleaved,
# and reports medians of wall time and peak memory, and the ratios.
#
#   bench/compare.sh DATA_DIR [RUNS]
#
# DATA_DIR holds numbers.txt and segments.txt (for example made by a data
# generator such as make-data.py --lines 10000000). tarvex runs twice per
# round: with the segment file, and with it plus one segment holding a
# letter (no digit bitmap then). Needs /usr/bin/time and mawk. Build first
# with `make bench`.
set -euo pipefail
dir=${1:?usage: bench/compare.sh DATA_DIR [RUNS]}
runs=${2:-5}
source "$(dirname "$0")/measure.sh"
numbers="$dir/numbers.txt"
segments="$dir/segments.txt"
letters="$out/segments-letter.txt"
{ cat "$segments"; printf '138150a\r\n'; } >"$letters"

# Trims blanks and CR as the tool does; compares the first 7 bytes.
join_awk='NR==FNR{sub(/\r$/,"");s[$0];next}{n=$0;sub(/^[ \t\r]+/,"",n);sub(/[ \t\r]+$/,"",n);if(substr(n,1,7) in s)print n}'

cat "$numbers" >/dev/null  # warm the page cache
for ((r = 0; r < runs; r++)); do
  measure cat cat "$numbers"
  measure dd dd if="$numbers" of=/dev/null bs=1M
  measure wc wc -l "$numbers"
  # On this VM a run that follows another finds the memory that one just
  # freed already backed by the host and fills its big buffer faster; a fixed
  # order would bias letter/digits, so the two tarvex runs swap places every
  # other round.
  if ((r % 2 == 0)); then
    measure tarvex "$bench" "$numbers" "$segments" "$out/tarvex.txt"
    measure letter "$bench" "$numbers" "$letters" "$out/letter.txt"
  else
    measure letter "$bench" "$numbers" "$letters" "$out/letter.txt"
    measure tarvex "$bench" "$numbers" "$segments" "$out/tarvex.txt"
  fi
  measure mawk mawk "$join_awk" "$segments" "$numbers"
done

mawk "$join_awk" "$segments" "$numbers" >"$out/mawk.txt"
if tr -d '\r' <"$out/tarvex.txt" | cmp -s - "$out/mawk.txt"; then same=yes; else same=NO; fi
mawk "$join_awk" "$letters" "$numbers" >"$out/mawk-letter.txt"
if tr -d '\r' <"$out/letter.txt" | cmp -s - "$out/mawk-letter.txt"; then same_letter=yes; else same_letter=NO; fi

size_kb=$(( $(stat -c %s "$numbers") / 1024 ))
declare -A med
for k in cat dd wc tarvex letter mawk; do
  med[$k]=$(median <<<"${secs[$k]}")
  printf '%-7s median %6.3f s   peak %8d KB\n' "$k" "${med[$k]}" "$(median <<<"${peak[$k]}")"
done
awk -v t="${med[tarvex]}" -v l="${med[letter]}" -v w="${med[wc]}" -v c="${med[cat]}" \
  -v a="${med[mawk]}" -v p="$(median <<<"${peak[tarvex]}")" -v f="$size_kb" 'BEGIN {
  printf "tarvex/wc %.2f  tarvex/cat %.2f  tarvex/mawk %.2f  letter/digits %.2f  peak/file %.2f\n",
    t/w, t/c, t/a, l/t, p/f }'
echo "same output as mawk: digits $same, with the letter segment $same_letter"
