#!/bin/sh
# Smoke test of the real program: starts a private Xvfb, runs tarvex in it,
# finds the window by its title, checks its size and that it carries the
# program icon, saves a screenshot into the output folder, asks the window
# to close and requires the program to end by itself with exit code 0.
# TARVEX may be the build's program or an installed one.
# SMOKE_WAIT_FACTOR (a whole number, default 1) stretches every wait for a
# program that starts slowly, as a ThreadSanitizer build on a busy machine
# does; the waits only bound how long a failure takes to show.
# Usage: smoke.sh TARVEX CLOSE-X11-WINDOW OUTPUT-DIR
set -eu
tarvex=$1
close_window=$2
outdir=$3

fail() { echo "smoke: $*" >&2; exit 1; }
. "$(dirname "$0")/smoke-helpers.sh"

factor=${SMOKE_WAIT_FACTOR:-1}
case $factor in '' | *[!0-9]* | 0) fail "SMOKE_WAIT_FACTOR must be a whole number above 0" ;; esac

unset WAYLAND_DISPLAY QT_QPA_PLATFORM || true

xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

start_private_xvfb 91 "$outdir/smoke-xvfb.log" $((100 * factor))

"$tarvex" >"$outdir/smoke-tarvex.log" 2>&1 &
app_pid=$!

# Qt also keeps unmapped helper windows named after the program; the main
# window is the one whose title is the caption.
window=$(timeout $((20 * factor)) xdotool search --sync --onlyvisible --name '^『Tarvex』V2\.0$' | head -n 1) ||
  fail "no window titled 『Tarvex』V2.0 appeared within $((20 * factor)) s"
[ -n "$window" ] || fail "no window titled 『Tarvex』V2.0 appeared"

# No window manager runs, so there is no frame: the size is the client area
# that matches the outer 662 x 457.
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 654 ] && [ "$HEIGHT" = 430 ] || fail "window is ${WIDTH}x${HEIGHT}, expected 654x430"
# Centred on the 1024 x 768 screen.
[ "$X" = 185 ] && [ "$Y" = 169 ] || fail "window is at $X,$Y, expected 185,169 (centred)"

# The icon a desktop shows in the title bar and task bar (no window manager
# runs here to draw it).
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (' || fail "the window carries no icon"

sleep 1  # let the first paint land before the picture is taken
import -window root "$outdir/tarvex-smoke.png" || fail "screenshot failed"

"$close_window" "$window" || fail "could not send the close request"
await_clean_exit tarvex "$outdir/smoke-tarvex.log" $((100 * factor))
echo "smoke: window 654x430 at $X,$Y, screenshot $outdir/tarvex-smoke.png, clean exit"
