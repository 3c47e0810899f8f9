#!/bin/sh
# Without any display tarvex says so in one line on stderr and exits with a
# non-zero status instead of aborting inside Qt.
# Usage: without-display.sh TARVEX
set -u
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" 2>&1 >/dev/null)
status=$?
expected="tarvex: no display available (set DISPLAY or use -platform offscreen)"
[ "$status" -ne 0 ] && [ "$status" -lt 128 ] || { echo "exit status $status" >&2; exit 1; }
[ "$err" = "$expected" ] || { echo "stderr was: $err" >&2; exit 1; }
echo "ok: exit $status, \"$err\""
