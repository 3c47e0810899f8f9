#!/bin/sh
# Smoke test of the real tarvex.exe under Wine: a private Xvfb with openbox
# as window manager, a Wine folder of its own. The window titled
# 『Tarvex』V2.0 must appear with a 654 x 430 client area, its button
# picture and Chinese captions drawn (checked on a screenshot left in the
# output folder); then a run through its buttons in a folder and with files
# named in Chinese: the numbers file and the segment file through their
# choosers, 开始 and the save dialog, and the output file must hold the known
# answer. Closing the window (Alt+F4) must end the process with exit code 0.
# A failed run keeps its own copy of everything under
# smoke-wine-failed/DATE-TIME-PID in the output folder: this script's
# messages, the screen at the failure with its window tree and the Wine
# processes, and the logs of Wine, the program, Xvfb and openbox; a later
# run never overwrites it.
# Usage: smoke-wine.sh TARVEX.EXE OUTPUT-DIR
set -eu
tarvex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
outdir=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
. "$here/smoke-helpers.sh"

run_id=$(date +%Y%m%d-%H%M%S)-$$
runlog="$outdir/smoke-wine.log"
# Nothing of an earlier run may pass for this one's.
rm -f "$outdir"/smoke-wine-*.log "$outdir"/tarvex-wine*.png
: >"$runlog"
started=$(date +%s.%N)
# Says what happened, with the seconds since the start, on standard output
# and in the run's log.
say() {
  line="[$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%5.1f", b - a }') s] $*"
  printf '%s\n' "$line"
  printf '%s\n' "$line" >>"$runlog"
}
fail() {
  say "smoke-wine: $*" >&2
  exit 1
}

export WINEPREFIX="$outdir/wine-smoke"
# Not the Chinese locale: under Wine's default code page 1252 no Chinese
# name survives an ANSI file call, so the run below works only if paths
# stay wide from the dialog to the file. The window speaks Chinese anyway.
export LC_ALL=C.UTF-8
# Wine's error messages (not its many notes on what it leaves undone) go
# into the program's log.
export WINEDEBUG=${WINEDEBUG:-fixme-all}

xvfb_pid=
wm_pid=
app_pid=
# On a failure, first what the screen and Wine look like then (while
# everything still runs), then the logs once the processes are gone.
keep_failure() {
  kept="$outdir/smoke-wine-failed/$run_id"
  mkdir -p "$kept"
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    import -window root "$kept/screen.png" 2>/dev/null || true
    xwininfo -root -tree >"$kept/windows.txt" 2>&1 || true
  fi
  ps -eo pid,ppid,etime,time,stat,args | grep -i -e wine -e '\.exe' -e Xvfb -e openbox |
    grep -v grep >"$kept/processes.txt" 2>&1 || true
}
cleanup() {
  status=$?
  [ "$status" -eq 0 ] || keep_failure
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  "$wine_run" --server -k 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ "$status" -ne 0 ]; then
    for f in "$runlog" "$outdir"/smoke-wine-*.log "$outdir"/tarvex-wine*.png; do
      [ -f "$f" ] && cp "$f" "$kept/"
    done
    echo "smoke-wine: this failure is kept in $kept" >&2
  fi
}
trap cleanup EXIT
# A run stopped from outside (ctest's time limit) is a failure too.
trap 'exit 143' TERM INT HUP

start_private_xvfb 121 "$outdir/smoke-wine-xvfb.log"
openbox --sm-disable >"$outdir/smoke-wine-openbox.log" 2>&1 &
wm_pid=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  kill -0 "$wm_pid" 2>/dev/null || fail "openbox exited: $(cat "$outdir/smoke-wine-openbox.log")"
  i=$((i + 1))
  [ "$i" -lt 100 ] || fail "openbox did not start"
  sleep 0.1
done
say "ok: Xvfb on $DISPLAY, openbox running"

# The Wine folder is made once and kept between runs (the first start
# takes a while). Made on this display, and left to settle: a Wine desktop
# started without the display would keep the window off the screen.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine_run" --display wineboot --init >"$outdir/smoke-wine-boot.log" 2>&1 || fail "wineboot failed"
fi
"$wine_run" --server -w
say "ok: Wine folder $WINEPREFIX ready"

# The lists, in a folder with a Chinese name and a space, under Chinese names.
data="$outdir/smoke-wine-data/号码 数据"
rm -rf "$outdir/smoke-wine-data"
mkdir -p "$data"
printf '13815030001\r\n13900000000\n  13915039999  \n1381503\n13815031234\n13715030007\n' >"$data/号码.txt"
printf '1371503\n' >"$data/号码段.txt"
# With the editor's two default segments, 1381503 and 1391503.
printf '13815030001\r\n13915039999\r\n1381503\r\n13815031234\r\n13715030007\r\n' >"$outdir/smoke-wine-expected.txt"

# Started in the data folder: the file dialogs open there.
# It tells which of Qt's own texts it ended up with (its log category
# tarvex.texts), on standard error.
(cd "$data" && QT_LOGGING_RULES=tarvex.texts.debug=true QT_FORCE_STDERR_LOGGING=1 \
  exec "$wine_run" --display "$tarvex") >"$outdir/smoke-wine-tarvex.log" 2>&1 &
app_pid=$!

# Qt also keeps unmapped helper windows; the main window is the visible one
# whose title is the caption.
i=0
window=
while [ -z "$window" ]; do
  kill -0 "$app_pid" 2>/dev/null || fail "tarvex.exe ended before its window appeared: $(cat "$outdir/smoke-wine-tarvex.log")"
  i=$((i + 1))
  [ "$i" -lt 180 ] || fail "no window titled 『Tarvex』V2.0 appeared within 90 s"
  sleep 0.5
  window=$(xdotool search --onlyvisible --name '^『Tarvex』V2\.0$' 2>/dev/null | head -n 1) || true
done
say "ok: window up after about $((i / 2)) s"
# Qt's own texts from the translation built into the program (no Windows
# install has Qt's translations folder): the editors' 撤消(&U) and the
# message boxes' 确定, percent-encoded UTF-8.
grep -q 'Qt texts: %E6%92%A4%E6%B6%88%28%26U%29 %E7%A1%AE%E5%AE%9A' "$outdir/smoke-wine-tarvex.log" ||
  fail "Qt's own texts are not Chinese: $(grep 'Qt texts' "$outdir/smoke-wine-tarvex.log" || echo 'not told')"
say "ok: Qt's own texts are Chinese (撤消(&U), 确定)"
# Openbox has taken the window in once it has put WM_STATE on it; only then
# is its place on the screen final and activating it of use.
i=0
until xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; do
  i=$((i + 1))
  [ "$i" -lt 300 ] || fail "openbox did not take the window in within 30 s"
  sleep 0.1
done
timeout 20 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true

# Takes a screenshot and checks the window on it. Where the client area lies
# on the screen: xwininfo's absolute corner (under a reparenting window
# manager xdotool's position is off by the frame).
window_drawn() {
  info=$(xwininfo -id "$window") || return 1
  X=$(printf '%s\n' "$info" | awk '/Absolute upper-left X/ { print $NF }')
  Y=$(printf '%s\n' "$info" | awk '/Absolute upper-left Y/ { print $NF }')
  WIDTH=$(printf '%s\n' "$info" | awk '/Width:/ { print $NF }')
  HEIGHT=$(printf '%s\n' "$info" | awk '/Height:/ { print $NF }')
  import -window root "$outdir/tarvex-wine.png" 2>"$outdir/check-screenshot.err" &&
    sh "$here/check-screenshot.sh" "$outdir/tarvex-wine.png" "$X" "$Y" "$outdir" 2>"$outdir/check-screenshot.err"
}
# The window is mapped before Qt's first paint has reached the screen, the
# more so on a busy machine: look until it has, as long as it takes.
i=0
X=? Y=?
until window_drawn >/dev/null; do
  i=$((i + 1))
  [ "$i" -lt 100 ] || fail "window not drawn within about a minute (at $X,$Y; $outdir/tarvex-wine.png): $(cat "$outdir/check-screenshot.err")"
  sleep 0.2
done
[ "$WIDTH" = 654 ] && [ "$HEIGHT" = 430 ] || fail "client area is ${WIDTH}x${HEIGHT}, expected 654x430"
say "ok: window 654x430 at $X,$Y, picture and Chinese captions drawn on look $((i + 1)) ($outdir/tarvex-wine.png)"

# Clicks the button whose centre is at X,Y in the client area, then answers
# the dialog titled TITLE with NAME, pasted into its file-name field: keys
# typed through xdotool lose CJK characters under Wine, the clipboard
# carries them whole.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
answer() {
  title=$1
  name=$2
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) || true
  [ -n "$dialog" ] || fail "no dialog titled $title appeared"
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
  # xclip serves the clipboard until Xvfb goes.
  printf '%s' "$name" | xclip -selection clipboard 2>/dev/null
  sleep 0.5
  xdotool key ctrl+a ctrl+v
  sleep 0.5
  xdotool key Return
  i=0
  while xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do
    i=$((i + 1))
    [ "$i" -lt 100 ] || fail "the dialog $title stayed open after $name"
    sleep 0.1
  done
}

# The buttons' places in the form (ui/Unit1.ui): 开始 in the top row, the
# two file buttons in the row below it (which starts 49 pixels down).
# The open dialogs start in the user's Documents folder, not the one the
# program was started in: they are given the files' whole Windows names
# (Wine shows / as drive Z:). The save dialog starts in the numbers file's
# folder.
windows_data="Z:$(printf '%s' "$data" | tr / '\\')"
click 92 76 # 待处理的手机号码数据文件
answer '打开待处理号码文件' "$windows_data\\号码.txt"
click 92 116 # 待筛选手机号码段列表文件
answer '打开错误的号码文件' "$windows_data\\号码段.txt"
click 84 26 # 开始处理号码数据文件
answer '处理后数据保存为' '结果.txt'

i=0
until [ -f "$data/结果.txt" ] && cmp -s "$data/结果.txt" "$outdir/smoke-wine-expected.txt"; do
  i=$((i + 1))
  if [ "$i" -ge 300 ]; then
    [ -f "$data/结果.txt" ] || fail "no 结果.txt written in $data"
    fail "结果.txt holds: $(od -An -c "$data/结果.txt")"
  fi
  sleep 0.1
done
say "ok: the run through the buttons wrote 结果.txt with the known answer"
sleep 1
import -window root "$outdir/tarvex-wine-after-run.png" || fail "screenshot failed"

xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key alt+F4
await_clean_exit tarvex.exe "$outdir/smoke-wine-tarvex.log" 200
say "smoke-wine: passed; screenshots $outdir/tarvex-wine.png and tarvex-wine-after-run.png"
