#!/usr/bin/env bash
# Package test: checks the .deb that `make package` left in BUILD-DIR with
# lintian and the desktop-entry and AppStream validators, unpacks it into a
# scratch root and runs the programs from there: --version and --help with
# no display, a tarvex-cli job with a known answer, and the window's smoke
# test under Xvfb, whose screenshot must show the button pictures (drawn by
# the SVG plugin) and Chinese captions. With CI=true as root (CI's
# throwaway machine) it also installs the package with apt, runs the same
# from /usr/bin and removes the package again.
# Usage: test-package.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "test-package: $*" >&2; exit 1; }
step() { echo "--- $*"; }

shopt -s nullglob
debs=("$build"/tarvex_*_"$(dpkg --print-architecture)".deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one tarvex .deb in $build, found ${#debs[@]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
app_id=io.github.tarvex.Tarvex
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-package.XXXXXX")
installed=
cleanup() {
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=120 tarvex >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# What the programs and the checkers keep for a user (the window's file
# dialog history, Qt's runtime folder, caches) and their temporary files
# (lintian leaves one behind) go into the scratch folder and away with it.
for folder in config cache data state runtime tmp; do mkdir -m 700 "$work/$folder"; done
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
  XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
echo "test-package: $deb ($(du -k "$deb" | cut -f1) KiB), version $version"

step "lintian"
# Errors fail; warnings and notes are shown for the record.
lintian --fail-on error --display-info "$deb" | tee "$work/lintian.txt"
grep -q '^E: ' "$work/lintian.txt" && fail "lintian reports errors"

step "package fields and files"
dpkg-deb -f "$deb" Depends | tee "$work/depends.txt"
for dep in libqt6widgets6 libqt6svg6 qt6-translations-l10n fonts-noto-cjk; do
  grep -qw -- "$dep" "$work/depends.txt" || fail "Depends lacks $dep"
done
root=$work/root
dpkg -x "$deb" "$root"
expected=(
  usr/bin/tarvex
  usr/bin/tarvex-cli
  usr/share/applications/$app_id.desktop
  usr/share/metainfo/$app_id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$app_id.svg
  usr/share/man/man1/tarvex.1.gz
  usr/share/man/man1/tarvex-cli.1.gz
  usr/share/doc/tarvex/copyright
  usr/share/doc/tarvex/LICENSE
  usr/share/doc/tarvex/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for f in "${expected[@]}"; do
  [ -s "$root/$f" ] || fail "package lacks /$f"
done
for size in 16 24 32 48 64 128 256; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
  [ "$got" = "${size}x${size}" ] || fail "${size}x${size} icon is $got"
done
grep -qx "Icon=$app_id" "$root/usr/share/applications/$app_id.desktop" || fail "desktop entry names another icon"
grep -qx 'Exec=tarvex %f' "$root/usr/share/applications/$app_id.desktop" || fail "desktop entry does not pass the file"

step "desktop-file-validate and appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$app_id.metainfo.xml"
grep -q "<id>$app_id</id>" "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo has another id"
# groff cannot break Chinese lines (no spaces in them): those two warnings
# are expected, any other is a fault.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  problems=$(man --warnings -l "$page" 2>&1 >/dev/null | { grep -v "can't break line\|cannot adjust line" || true; })
  [ -z "$problems" ] || fail "man reports problems in $page: $problems"
done

# Runs the installed programs from BIN-DIR: no display needed for the
# first two, the smoke test brings its own Xvfb.
check_programs() {
  local bin=$1 out=$2
  mkdir -p "$out"
  local no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  local got
  got=$("${no_display[@]}" "$bin/tarvex" --version) || fail "$bin/tarvex --version failed"
  [ "${got%%$'\n'*}" = "Tarvex $version" ] || fail "$bin/tarvex --version said: $got"
  printf '%s\n' "$got" | grep -qx 'segment data: libphonenumber [0-9][0-9.]* with corrections' ||
    fail "$bin/tarvex --version named no segment data: $got"
  "${no_display[@]}" "$bin/tarvex" --help | grep -q '^用法 / Usage: .*tarvex \[options\] \[FILE\]$' ||
    fail "$bin/tarvex --help gave no usage line"
  echo "ok: $bin/tarvex --version and --help without a display"

  check_cli "$bin/tarvex-cli" "$out"

  LC_ALL=zh_CN.UTF-8 sh "$src/tests/ui/smoke.sh" "$bin/tarvex" "$build/tests/ui/close-x11-window" "$out"
  check_screenshot "$out/tarvex-smoke.png"
  echo "ok: window from $bin/tarvex: icon set, pictures and Chinese captions drawn"
}

# A job with a known answer: the segment file and an editor-style segment
# together, CR LF on output, input order kept.
check_cli() {
  local cli=$1 out=$2
  printf '13815030001\r\n13900000000\n  13915039999  \n1381503\n13815031234\n' >"$out/numbers.txt"
  printf '1391503\n' >"$out/segments.txt"
  LC_ALL=C.UTF-8 "$cli" --numbers "$out/numbers.txt" --segments "$out/segments.txt" --segment 1381503 \
    --output "$out/kept.txt" --quiet || fail "$cli failed"
  printf '13815030001\r\n13915039999\r\n1381503\r\n13815031234\r\n' >"$out/expected.txt"
  cmp -s "$out/kept.txt" "$out/expected.txt" || fail "$cli kept: $(od -An -c "$out/kept.txt")"
  "$cli" --version | grep -qx "tarvex-cli $version" || fail "$cli --version"
  echo "ok: $cli job with a known answer"
}

# The window lies at 185,169 on the smoke test's 1024 x 768 screen.
check_screenshot() {
  sh "$src/tests/ui/check-screenshot.sh" "$1" 185 169 "$work" >/dev/null || fail "screenshot check failed"
}

step "programs from the unpacked package"
check_programs "$root/usr/bin" "$work/unpacked"

if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
  step "apt install on CI's throwaway machine"
  if dpkg-query -W -f='${Status}' tarvex 2>/dev/null | grep -q 'install ok installed'; then
    fail "a tarvex package is already installed; not replacing it"
  fi
  installed=yes
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=120 "$deb" >/dev/null
  check_programs /usr/bin "$work/installed"
fi
echo "test-package: passed"
