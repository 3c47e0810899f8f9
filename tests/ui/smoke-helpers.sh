# Sourced by the smoke tests (which define fail and clean up xvfb_pid and
# app_pid on exit).
#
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

#   await_clean_exit NAME LOG TENTHS
# After a close request: waits up to TENTHS tenths of a second for the
# program in app_pid to end, requires exit code 0 (its output in LOG), and
# clears app_pid.
await_clean_exit() {
  i=0
  while kill -0 "$app_pid" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -lt "$3" ] || fail "$1 did not end within $(($3 / 10)) s of the close request"
    sleep 0.1
  done
  status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "$1 exited with $status (see $2)"
}
