#!/usr/bin/env bash
# Import of a segment table of ROWS rows (default 500,000), as --atlas and
# the place dialog read one: the table made from the built-in data
# (tarvex-segment-data --make), in UTF-8 and converted to GB18030 with
# iconv, each imported RUNS times (default 5). Prints each run and the
# medians; the tables live in a scratch folder removed at the end.
#
#   bench/segment-data.sh [ROWS] [RUNS]
#
# Build first with `make bench`; TARVEX_SEGMENT_DATA names another program.
set -euo pipefail
rows=${1:-500000}
runs=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
program=${TARVEX_SEGMENT_DATA:-$here/build/bench/tarvex-segment-data}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-segment-data.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$program" --make "$scratch/utf8.csv" "$rows"
iconv -f UTF-8 -t GB18030 "$scratch/utf8.csv" >"$scratch/gb18030.csv"
echo "== UTF-8"
"$program" "$scratch/utf8.csv" "$runs"
echo "== GB18030"
"$program" "$scratch/gb18030.csv" "$runs"
