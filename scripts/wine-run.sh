#!/usr/bin/env bash
# Runs a Windows program under Debian's wine64, in the Wine folder named by
# WINEPREFIX (the Windows build sets one of its own). Quiet: no debug
# channels, no Mono or Gecko installers, and no display unless the first
# argument is --display (then the X display in DISPLAY is used). Qt's QT_*
# variables reach the program. With --server it runs the wineserver of that
# Wine folder instead (wine-run.sh --server -k ends it). With --start it
# starts the Wine folder's server, services and desktop process for a run of
# many programs (a test run) and returns; --server -k ends them.
#
# Wine keeps to its Wine folder: winemenubuilder is off, so no menu entries,
# file associations or icons go into the user's own desktop folders, and
# Debian's Wine makes the folder of its server's socket under TMPDIR, here
# a folder inside the Wine folder (every Wine process of one Wine folder has
# to find the same one, so all of them start through this script).
#   wine-run.sh [--display] PROGRAM [ARGUMENTS...]
#   wine-run.sh --server [WINESERVER-OPTIONS...]
#   wine-run.sh --start
set -euo pipefail
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
server=/usr/lib/wine/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winemenubuilder.exe=d"
if [ -n "${WINEPREFIX:-}" ]; then
  export TMPDIR="$WINEPREFIX/unix-tmp"
  # The server needs it as much as a program does; but a Wine folder that
  # is gone (removed after its test) is not made again just to end a server.
  if [ "${1:-}" != --server ] || [ -d "$WINEPREFIX" ]; then mkdir -p "$TMPDIR"; fi
fi
if [ "${1:-}" = --server ]; then
  shift
  exec "$server" "$@"
fi
# Wine hides the Unix side's QT_* variables from Windows programs; one named
# WINEQT_* reaches them as QT_*. So QT_QPA_PLATFORM and the like set for a
# run (the tests' offscreen platform) are handed on that way.
while IFS= read -r var; do
  export "WINE$var=${!var}"
done < <(compgen -e | grep '^QT_' || true)
if [ "${1:-}" = --display ]; then
  shift
  unset WAYLAND_DISPLAY
else
  unset DISPLAY WAYLAND_DISPLAY
fi
if [ "${1:-}" = --start ]; then
  # Whichever program first needs the server, a service or the desktop
  # process starts it, and it inherits that program's output: a test runner
  # reading the program's output then waits until every other program of
  # the Wine folder has ended, and reports a timeout. Started here, they
  # write nowhere; the server stays until it is ended.
  "$server" -p
  "$wine" wineboot --init >/dev/null 2>&1 </dev/null
  "$wine" explorer.exe /desktop >/dev/null 2>&1 </dev/null &
  for _ in $(seq 100); do
    pgrep -f 'explorer.exe /desktop' >/dev/null && exit 0
    sleep 0.1
  done
  echo "wine-run.sh: the Wine desktop process did not start" >&2
  exit 1
fi
exec "$wine" "$@"
