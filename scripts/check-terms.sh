#!/usr/bin/env bash
# The words and punctuation every text a user reads keeps to: the window
# and its dialogs, tarvex-cli's messages and help (the man pages are made
# from it), the README, the desktop entry and the AppStream page. Each rule
# is a Perl regular expression that must not match, with the wording to
# use instead; a hit prints FILE:LINE and the rule, and the script fails.
#   scripts/check-terms.sh [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$#" -eq 0 ]; then
  set -- README.md ui/*.cpp ui/*.ui cli/*.cpp engine/base/EngineError.cpp engine/atlas/SegmentData.cpp \
    engine/atlas/PlaceNames.cpp packaging/linux/*.in packaging/linux/*.h2m
fi

# pattern <TAB> what to write instead [<TAB> lines it does not apply to]
rules=$(cat <<'RULES'
号段数据	归属地数据（号码段的省、市、运营商）
(?<!码)号段表	号码段列表，或用户自己的归属地数据表
替换编辑框(?!内容)	替换编辑框内容
截到第一个号段	取号码前 N 位（N＝排序后第一个号码段的位数）
归属地未知|未知地区	未知归属地
运营商未知	未知运营商
去除重复|去掉重复|删除重复	去重
排除不在|排除号码	剔除
分类保存|按.分开保存	分拣（分别保存）
\p{Han}\.\.\.|\p{Han}…(?![…”"）)])	“……” in running text; “…” only ends a menu item or button
\p{Han}[,;:?!]\p{Han}	Chinese punctuation between Chinese words（，；：？！）	号段,省份,城市,运营商|:Keywords\[|"王,五"|姓名,手机,城市
[。！？”]\.(?!\w)|\p{Han}\.(?=\p{Han})	no ASCII full stop after Chinese text
\p{Han}\(\p{Han}|\p{Han}\)\p{Han}	full-width brackets（）in Chinese text
“\s|\s”	no space inside “”
RULES
)

status=0
while IFS=$'\t' read -r pattern instead except; do
  [ -n "$pattern" ] || continue
  hits=$(grep -nHP -- "$pattern" "$@" 2>/dev/null || true)
  if [ -n "$except" ] && [ -n "$hits" ]; then hits=$(printf '%s\n' "$hits" | grep -vP -- "$except" || true); fi
  if [ -n "$hits" ]; then
    printf '%s\n' "$hits" | sed "s|\$|   <- $instead|"
    status=1
  fi
done <<<"$rules"
[ "$status" -eq 0 ] && echo "check-terms: the user-facing texts keep to the terms"
exit "$status"
