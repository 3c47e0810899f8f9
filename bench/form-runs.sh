#!/usr/bin/env bash
# The number forms against the plain run, on files of 10 million numbers
# with the same segments, interleaved RUNS times (default 5):
#   plain     the plain file, the plain rule
#   national  the same numbers as "+86 138 1503 0001", with --national
#   column    the same numbers in a CSV ("姓名,手机,城市" header, quoted
#             names), with --column 2
# It prints the median wall time and the peak memory of each against the
# plain run's, the kept counts (all three keep the same numbers), and the
# median of `cat` reading each file, the floor every run stands on.
#
#   bench/form-runs.sh PLAIN_DIR NATIONAL_DIR CSV_DIR [RUNS]
#
# Each DIR holds numbers.txt and segments.txt from bench/make-data.py with
# the same arguments but --form (plain, national, csv). Build first with
# `make build`; TARVEX_CLI names another tarvex-cli.
set -euo pipefail
plain=${1:?usage: bench/form-runs.sh PLAIN_DIR NATIONAL_DIR CSV_DIR [RUNS]}
national=${2:?usage: bench/form-runs.sh PLAIN_DIR NATIONAL_DIR CSV_DIR [RUNS]}
csv=${3:?usage: bench/form-runs.sh PLAIN_DIR NATIONAL_DIR CSV_DIR [RUNS]}
runs=${4:-5}
source "$(dirname "$0")/measure.sh"
cli=${TARVEX_CLI:-$here/build/cli/tarvex-cli}
for d in "$plain" "$national" "$csv"; do cat "$d/numbers.txt" >/dev/null; done  # warm the page cache

declare -A summary
job() {
  case $1 in
    plain) args=(--numbers "$plain/numbers.txt") ;;
    national) args=(--numbers "$national/numbers.txt" --national) ;;
    column) args=(--numbers "$csv/numbers.txt" --column 2) ;;
    cat-plain) args=("$plain/numbers.txt") ;;
    cat-national) args=("$national/numbers.txt") ;;
    cat-column) args=("$csv/numbers.txt") ;;
  esac
  [[ $1 == cat-* ]] || args+=(--quiet --segments "$plain/segments.txt" --output "$out/kept.txt")
}
names=(plain national column cat-plain cat-national cat-column)

for ((r = 0; r < runs; r++)); do
  for name in "${names[@]}"; do
    job "$name"
    if [[ $name == cat-* ]]; then measure "$name" cat "${args[@]}"; else measure "$name" "$cli" "${args[@]}"; fi
  done
done
for name in plain national column; do
  job "$name"
  measure_peak "$name" "$cli" "${args[@]}"
  summary[$name]=$("$cli" "${args[@]}")
done
for name in plain national column; do
  t=$(median <<<"${secs[$name]}")
  base=$(median <<<"${secs[plain]}")
  c=$(median <<<"${secs[cat-$name]}")
  p=$(median <<<"${peak[$name]}")
  awk -v n="$name" -v t="$t" -v b="$base" -v c="$c" -v p="$p" -v s="${summary[$name]}" -v all="${secs[$name]}" 'BEGIN {
    printf "%-9s %.3f s  x%.2f of plain  cat %.3f s  peak %.0f MB  %s  runs: %s\n", n, t, t/b, c, p*1024/1e6, s, all }'
done
