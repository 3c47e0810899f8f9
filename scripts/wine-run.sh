#!/usr/bin/env bash
# Runs a Windows program under Debian's wine64, in the Wine folder named by
# WINEPREFIX (the Windows build sets one of its own). Quiet: no debug
# channels, no Mono or Gecko installers, and no display unless the first
# argument is --display (then the X display in DISPLAY is used). Qt's QT_*
# variables reach the program.
#   wine-run.sh [--display] PROGRAM [ARGUMENTS...]
set -euo pipefail
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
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
exec "$wine" "$@"
