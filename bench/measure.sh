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

# Refuses, naming SCRIPT, unless DIR has room for NEED_DIR bytes and OUT
# for NEED_OUT, each leaving 1 GB free for everything else (one file
# system: both needs from DIR, the 1 GB once):
#   need_space SCRIPT DIR NEED_DIR OUT NEED_OUT
need_space() {
  local script=$1 dir=$2 need_dir=$(( $3 + 1000000000 )) out=$4 need_out=$(( $5 + 1000000000 ))
  local check where need has
  if [[ $(stat -c %d "$dir") == $(stat -c %d "$out") ]]; then
    need_dir=$(( need_dir + $5 ))
    need_out=0
  fi
  for check in "$dir:$need_dir" "$out:$need_out"; do
    where=${check%:*}
    need=${check##*:}
    has=$(df -P -B1 "$where" | awk 'NR == 2 { print $4 }')
    if (( need > has )); then
      awk -v s="$script" -v n="$need" -v h="$has" -v w="$where" 'BEGIN {
        printf "%s: not enough disk space in %s: %.1f GB needed, %.1f GB free\n", s, w, n/1e9, h/1e9 }' >&2
      exit 1
    fi
  done
}
