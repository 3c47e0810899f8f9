# Sourced by the smoke tests (which define fail and clean up xvfb_pid on exit).
#   start_private_xvfb FIRST-DISPLAY LOG [TENTHS]
# Takes the first free display number from FIRST-DISPLAY on (no lock file,
# no socket), exports DISPLAY, starts a 1024 x 768 Xvfb there without TCP
# into xvfb_pid, and waits up to TENTHS tenths of a second (default 100)
# until it answers.
start_private_xvfb() {
  n=$1
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do
    n=$((n + 1))
    [ "$n" -lt $(($1 + 100)) ] || fail "no free X display number"
  done
  export DISPLAY=":$n"
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$2" 2>&1 &
  xvfb_pid=$!
  i=0
  until xdpyinfo >/dev/null 2>&1; do
    i=$((i + 1))
    [ "$i" -lt "${3:-100}" ] || fail "Xvfb did not start on $DISPLAY"
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb exited (see $2)"
    sleep 0.1
  done
}
