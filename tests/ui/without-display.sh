#!/bin/sh
# Without a display it can reach, tarvex says so in one line on stderr and
# exits with status 1 instead of aborting inside Qt: with no display named,
# and with DISPLAY naming one where no X server listens (by default and with
# xcb chosen).
# Usage: without-display.sh TARVEX
set -u
tarvex=$1
expected="tarvex: no display available (set DISPLAY or use -platform offscreen)"

# A display number with no server: no socket for it in /tmp/.X11-unix.
n=4093
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done

check() {
  name=$1
  shift
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$tarvex" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne 1 ]; then echo "$name: exit status $status, stderr: $err" >&2; failed=1; return; fi
  if [ "$err" != "$expected" ]; then echo "$name: stderr was: $err" >&2; failed=1; return; fi
  echo "ok: $name: exit $status, \"$err\""
}

failed=0
check "no display named"
check "no X server at :$n" DISPLAY=":$n"
check "xcb, no X server at :$n" DISPLAY=":$n" QT_QPA_PLATFORM=xcb
exit $failed
