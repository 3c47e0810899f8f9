# Sourced by the bench scripts after they read their arguments: the program
# under test ($bench, build/bench/tarvex-bench or $TARVEX_BENCH), a scratch
# folder ($out, removed on exit) and the timing of single runs into named
# series, and peak memory. Needs /usr/bin/time and bash 5 (EPOCHREALTIME).
export LC_ALL=C  # a point in EPOCHREALTIME and in the printed figures
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${TARVEX_BENCH:-$here/build/bench/tarvex-bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Appends the wall seconds of one run of the command to the named series,
# taken to the microsecond around the bare command (/usr/bin/time would add
# about 6 ms of its own, a sixth of a whole wc -l, and its %e has 10 ms
# steps).
declare -A secs peak
measure() {
  local name=$1 start end
  shift
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
  end=$EPOCHREALTIME
  secs[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') "
}
# Appends the peak memory (KB) of one more run of the command, untimed.
measure_peak() {
  local name=$1 m
  shift
  /usr/bin/time -f '%M' -o "$out/time" "$@" >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
  read -r m <"$out/time"
  peak[$name]+="$m "
}
# The median of the numbers on standard input.
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
