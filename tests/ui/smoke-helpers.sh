# Sourced by the smoke tests (which define fail and clean up xvfb_pid and
# app_pid on exit).
#
#   start_private_xvfb FIRST-DISPLAY LOG [TENTHS]
# Starts a 1024 x 768 Xvfb without TCP on the first free display number
# from FIRST-DISPLAY on, into xvfb_pid, exports DISPLAY, and waits up to
# TENTHS tenths of a second (default 100) until it takes connections.
# The server itself claims the number and says when it is ready
# (-displayfd): a number another server took after the look at the lock
# files makes this one exit and the next number is tried, and no client
# has to knock to learn that it is up. Such a knock would be the server's
# last client leaving, which makes an X server reset, and a client that
# connects during the reset is turned away; -noreset keeps the same from
# happening whenever the last client goes (the window manager not yet
# connected, say).
start_private_xvfb() {
  n=$1
  ready="$2.display"
  while :; do
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do
      n=$((n + 1))
      [ "$n" -lt $(($1 + 100)) ] || fail "no free X display number"
    done
    : >"$ready"
    Xvfb ":$n" -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$ready" >"$2" 2>&1 &
    xvfb_pid=$!
    i=0
    while [ ! -s "$ready" ] && kill -0 "$xvfb_pid" 2>/dev/null; do
      i=$((i + 1))
      [ "$i" -lt "${3:-100}" ] || fail "Xvfb did not start on :$n (see $2)"
      sleep 0.1
    done
    [ -s "$ready" ] && break
    # Gone without a word: the number was taken meanwhile.
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    n=$((n + 1))
    [ "$n" -lt $(($1 + 100)) ] || fail "no free X display number (see $2)"
  done
  rm -f "$ready"
  export DISPLAY=":$n"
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
