#!/usr/bin/env bash
# Runs a Windows program under Debian's wine64, in the Wine folder named by
# WINEPREFIX (the Windows build sets one of its own). Quiet: no debug
# channels, no Mono or Gecko installers, no display needed.
set -euo pipefail
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY WAYLAND_DISPLAY
exec "$wine" "$@"
