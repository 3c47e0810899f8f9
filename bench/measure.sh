# Sourced by the bench scripts after they read their arguments: the program
# under test ($bench, build/bench/tarvex-bench or $TARVEX_BENCH), a scratch
# folder ($out, removed on exit) and the timing of single runs into named
# series. Needs /usr/bin/time.
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${TARVEX_BENCH:-$here/build/bench/tarvex-bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Appends "seconds peak_kb" of one run of the command to the named series.
declare -A secs peak
measure() {
  local name=$1
  shift
  /usr/bin/time -f '%e %M' -o "$out/time" "$@" >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
  read -r s m <"$out/time"
  secs[$name]+="$s "
  peak[$name]+="$m "
}
# The median of the numbers on standard input.
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
