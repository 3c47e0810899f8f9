#!/bin/sh
# Runs a test program with per-user folders of its own (the XDG
# configuration, cache, data, state and runtime folders, and TMPDIR) in a
# fresh temporary folder, removed again afterwards. What the program, Qt or
# a helper keeps for a user (a file dialog's history in QtProject.conf, the
# runtime folder /tmp/runtime-$USER that Qt makes when none is set, shader
# and font caches, a window manager's log) and any temporary file a failing
# test leaves stay out of the real home and /tmp. Exits with the program's
# status.
# Usage: own-folders.sh PROGRAM [ARGUMENTS...]
set -eu
own=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-test-folders.XXXXXX")
trap 'rm -rf "$own"' EXIT
# A run stopped from outside (ctest's time limit) still cleans up.
trap 'exit 143' TERM INT HUP
for folder in config cache data state runtime tmp; do mkdir -m 700 "$own/$folder"; done
export XDG_CONFIG_HOME="$own/config" XDG_CACHE_HOME="$own/cache" XDG_DATA_HOME="$own/data" \
  XDG_STATE_HOME="$own/state" XDG_RUNTIME_DIR="$own/runtime" TMPDIR="$own/tmp"
status=0
"$@" || status=$?
exit "$status"
