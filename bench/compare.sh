#!/usr/bin/env bash
# Times tarvex-bench, both the snapshot run (the whole file loaded) and the
# streaming run (--stream, the file read in pieces), against reading the file
# (cat, dd bs=1M), counting its lines (wc -l) and a mawk hash join that does
# the same filter, interleaved, and reports medians of wall time and peak
# memory, and the ratios.
#
#   bench/compare.sh DATA_DIR [RUNS]
#
# DATA_DIR holds numbers.txt and segments.txt (for example made with
# bench/make-data.py DATA_DIR --lines 10000000). Each of the two runs
# goes twice per round: with the segment file, and with it plus one segment
# holding a letter (no digit bitmap then); then, after pauses, the whole
# snapshot run, the numbers' load alone and the streaming run once more, on
# fresh memory (see below). Needs /usr/bin/time and mawk. Build first with
# `make bench`.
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

# On this VM the host takes back memory that stays free for about two
# seconds, and the next program to touch it waits while the host backs it
# again, page by page: 130 MB cost 120-280 ms that way instead of 10-20. So
# every command runs right after 320 MB in huge pages were written and
# freed (the same start for all, as on a machine whose free memory is
# backed); separately, each after a pause of 5 s, the whole snapshot run
# and the numbers' load alone show what fresh memory costs here, and the
# streaming run, which holds a few pieces instead of the file, what it
# costs that run.
primed() {
  "$bench" --touch-memory 320
  measure "$@"
}
for ((r = 0; r < runs; r++)); do
  primed cat cat "$numbers"
  primed dd dd if="$numbers" of=/dev/null bs=1M
  primed wc wc -l "$numbers"
  primed tarvex "$bench" "$numbers" "$segments" "$out/tarvex.txt"
  primed letter "$bench" "$numbers" "$letters" "$out/letter.txt"
  primed stream "$bench" --stream "$numbers" "$segments" "$out/stream.txt"
  primed stream-letter "$bench" --stream "$numbers" "$letters" "$out/stream-letter.txt"
  primed mawk mawk "$join_awk" "$segments" "$numbers"
  measure_peak tarvex "$bench" "$numbers" "$segments" "$out/tarvex.txt"
  measure_peak letter "$bench" "$numbers" "$letters" "$out/letter.txt"
  measure_peak stream "$bench" --stream "$numbers" "$segments" "$out/stream.txt"
  measure_peak stream-letter "$bench" --stream "$numbers" "$letters" "$out/stream-letter.txt"
  sleep 5
  measure fresh-tarvex "$bench" "$numbers" "$segments" "$out/tarvex.txt"
  sleep 5
  measure fresh-load "$bench" --load-only "$numbers"
  sleep 5
  measure fresh-stream "$bench" --stream "$numbers" "$segments" "$out/stream.txt"
done

mawk "$join_awk" "$segments" "$numbers" >"$out/mawk.txt"
if tr -d '\r' <"$out/tarvex.txt" | cmp -s - "$out/mawk.txt"; then same=yes; else same=NO; fi
mawk "$join_awk" "$letters" "$numbers" >"$out/mawk-letter.txt"
if tr -d '\r' <"$out/letter.txt" | cmp -s - "$out/mawk-letter.txt"; then same_letter=yes; else same_letter=NO; fi
# The streaming run writes the same bytes as the snapshot run, CR and all.
if cmp -s "$out/stream.txt" "$out/tarvex.txt" && tr -d '\r' <"$out/stream.txt" | cmp -s - "$out/mawk.txt"; then
  same_stream=yes
else
  same_stream=NO
fi
if cmp -s "$out/stream-letter.txt" "$out/letter.txt" &&
  tr -d '\r' <"$out/stream-letter.txt" | cmp -s - "$out/mawk-letter.txt"; then
  same_stream_letter=yes
else
  same_stream_letter=NO
fi

size_kb=$(( $(stat -c %s "$numbers") / 1024 ))
declare -A med
for k in cat dd wc tarvex letter stream stream-letter mawk fresh-tarvex fresh-load fresh-stream; do
  med[$k]=$(median <<<"${secs[$k]}")
  printf '%-13s median %6.3f s' "$k" "${med[$k]}"
  if [[ -n ${peak[$k]:-} ]]; then printf '   peak %8d KB' "$(median <<<"${peak[$k]}")"; fi
  printf '   runs %s\n' "${secs[$k]}"
done
awk -v t="${med[tarvex]}" -v l="${med[letter]}" -v w="${med[wc]}" -v c="${med[cat]}" \
  -v a="${med[mawk]}" -v p="$(median <<<"${peak[tarvex]}")" -v f="$size_kb" \
  -v fl="${med[fresh-load]}" -v ft="${med[fresh-tarvex]}" 'BEGIN {
  printf "tarvex/wc %.2f  tarvex/cat %.2f  tarvex/mawk %.2f  letter/digits %.2f  peak/file %.2f\n",
    t/w, t/c, t/a, l/t, p/f
  printf "fresh memory: whole run/wc %.2f  load alone/wc %.2f\n", ft/w, fl/w }'
awk -v s="${med[stream]}" -v sl="${med[stream-letter]}" -v fs="${med[fresh-stream]}" \
  -v t="${med[tarvex]}" -v w="${med[wc]}" -v f="$size_kb" \
  -v pt="$(median <<<"${peak[tarvex]}")" -v ps="$(median <<<"${peak[stream]}")" 'BEGIN {
  printf "streaming: stream/wc %.2f  fresh-stream/wc %.2f  snapshot/wc %.2f  stream-letter/stream %.2f\n",
    s/w, fs/w, t/w, sl/s
  printf "peak: snapshot %.0f MB (%.2f x file)  stream %.0f MB (%.2f x file)\n",
    pt*1024/1e6, pt/f, ps*1024/1e6, ps/f }'
echo "same output as mawk: digits $same, with the letter segment $same_letter"
echo "streaming, same output as the snapshot run and mawk: digits $same_stream, with the letter segment $same_stream_letter"
