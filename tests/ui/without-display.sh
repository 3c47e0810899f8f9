#!/bin/sh
# Without a display it can reach, tarvex says so in one line on stderr and
# exits with status 1 instead of aborting inside Qt: with no display named,
# and with DISPLAY naming one where no X server listens (by default and with
# xcb chosen). --help and --version (with the segment data's version) still
# answer on stdout with status 0.
# Usage: without-display.sh TARVEX VERSION
set -u
tarvex=$1
version=$2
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

# option | what stdout must hold (a grep -x pattern on some line)
while IFS='|' read -r option pattern; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tarvex" $option 2>/dev/null)
  status=$?
  if [ "$status" -ne 0 ]; then echo "$option: exit status $status" >&2; failed=1; continue; fi
  if ! printf '%s\n' "$out" | grep -qx -- "$pattern"; then
    echo "$option: no line '$pattern' in: $out" >&2; failed=1; continue
  fi
  echo "ok: $option"
done <<TABLE
--version|Tarvex $version
-v|Tarvex $version
--version|segment data: libphonenumber [0-9][0-9.]* with corrections
--help|用法 / Usage: .*tarvex \[options\] \[FILE\]
--help|  -v, --version  *显示版本和归属地数据的版本。 / Displays the version and that of the segment
-h|  FILE  *要填入的号码文件（每行一个号码）。 / Numbers file (one number per line) to
-platform xcb --help|用法 / Usage: .*tarvex \[options\] \[FILE\]
TABLE
exit $failed
