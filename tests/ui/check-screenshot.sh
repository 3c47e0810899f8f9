#!/bin/sh
# Checks a screenshot of the window whose client area starts at LEFT,TOP:
# SpeedButton1's picture is drawn (clearly coloured pixels), and the caption
# 停止 of SpeedButton4 shows two different characters (a missing CJK font
# draws the same empty box twice, or nothing).
# Usage: check-screenshot.sh SHOT LEFT TOP WORK-DIR
set -eu
shot=$1
left=$2
top=$3
work=$4
fail() { echo "check-screenshot: $*" >&2; exit 1; }

saturated=$(convert "$shot" -crop "24x30+$((left + 8))+$((top + 11))" +repage -colorspace HSL \
  -channel G -separate -threshold 40% -format '%[fx:round(mean*w*h)]' info:)
[ "$saturated" -ge 20 ] || fail "no button picture in $shot ($saturated coloured pixels)"

convert "$shot" -crop "48x30+$((left + 192))+$((top + 11))" +repage -colorspace Gray -threshold 70% \
  -negate -trim +repage "$work/caption.png"
ink=$(identify -format '%w %h' "$work/caption.png")
set -- $ink
[ "$1" -ge 16 ] && [ "$2" -ge 8 ] || fail "no caption text in $shot (ink box $ink)"
half=$(($1 / 2))
convert "$work/caption.png" -crop "${half}x$2+0+0" +repage "$work/caption-left.png"
convert "$work/caption.png" -crop "${half}x$2+$(($1 - half))+0" +repage "$work/caption-right.png"
differ=$(compare -metric AE "$work/caption-left.png" "$work/caption-right.png" null: 2>&1 || true)
[ "${differ%% *}" -ge 10 ] || fail "the caption's two characters look alike in $shot (tofu?)"
echo "check-screenshot: button picture and Chinese caption drawn in $shot"
