#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (static, release, only what the window needs)
# from Debian's own qt6-base sources, with mingw-w64, and installs it into a
# cache folder outside the repository. Prints the prefix on its last line.
#
#   scripts/build-qt-windows.sh [PREFIX]
#
# PREFIX defaults to $TARVEX_QT_CACHE or ~/.cache/tarvex/qt6-mingw-<version>.
# A prefix that already holds a finished build of the same version and
# options is used as it is: the stamp file is written only after a whole
# install; a build with other options is replaced once the new one is
# built. Qt's host tools (moc, rcc, uic) come from the installed Linux Qt
# of the same version.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)  # e.g. 6.4.2+dfsg-10
upstream=${version%%+*}
upstream=${upstream%%-*}
cache=${TARVEX_QT_CACHE:-$HOME/.cache/tarvex}
prefix=${1:-$cache/qt6-mingw-$upstream}
stamp=$prefix/.tarvex-qt-finished
say() { echo "build-qt-windows: $*" >&2; }

# Qt 6.4's Windows plugin calls the OpenGL check in isSoftwareGl() with only
# dynamicgl guarding it, so opengl and dynamicgl go off together. Debian's
# sources lack the tablet header wintab.h, hence tabletevent off. Qt builds
# its DirectWrite font pieces only with direct2d, yet the Windows plugin
# refers to them whenever directwrite3 is on: with direct2d off, the
# directwrite features go off too, or no program links.
off=(sql network opengl dynamicgl dbus printsupport concurrent xml icu
  tabletevent direct2d directwrite directwrite3 vulkan jpeg gif)
# The stamp names the version and the features left out, so a build made
# with other options is built again.
build_id="$version without ${off[*]}"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$build_id" ]; then
  say "Qt $version for Windows already in $prefix"
  echo "$prefix"
  exit 0
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The sources come through apt. Debian 12 ships binary entries only, so
# deb-src entries go into files of their own, copied from this machine's own
# entries for its release (its mirrors, suites and keys), so the sources come
# from wherever its packages come from.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
deb_src_sources() {  # deb822 stanzas
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v release="$codename" 'BEGIN { RS = ""; FS = "\n" }
      {
        deb = 0; ours = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/ && $i ~ /[: \t]deb([ \t]|$)/) deb = 1
          if ($i ~ /^Suites:/) {
            n = split(substr($i, 8), suites, /[ \t]+/)
            for (j = 1; j <= n; j++) if (suites[j] == release || index(suites[j], release "-") == 1) ours = 1
          }
        }
        if (!deb || !ours) next
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) print "Types: deb-src"
          else if ($i !~ /^#/) print $i
        }
        print ""
      }' "$f"
  done
}
deb_src_lines() {  # one-line entries
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v release="$codename" '$1 == "deb" {
        i = 1  # the field before the address: the last of the options, if any
        if ($2 ~ /^\[/) for (i = 2; i < NF && $i !~ /\]$/; i++) {}
        suite = $(i + 2)
        if (suite == release || index(suite, release "-") == 1) { $1 = "deb-src"; print }
      }' "$f"
  done
}
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  [ -n "$codename" ] || { say "no release name in /etc/os-release"; exit 1; }
  stanzas=$(deb_src_sources)
  lines=$(deb_src_lines)
  [ -n "$stanzas$lines" ] || { say "no apt entry for $codename to take sources from"; exit 1; }
  if [ -n "$stanzas" ]; then
    say "adding deb-src entries (/etc/apt/sources.list.d/tarvex-deb-src.sources)"
    printf '%s\n' "$stanzas" | as_root tee /etc/apt/sources.list.d/tarvex-deb-src.sources >/dev/null
  fi
  if [ -n "$lines" ]; then
    say "adding deb-src entries (/etc/apt/sources.list.d/tarvex-deb-src.list)"
    printf '%s\n' "$lines" | as_root tee /etc/apt/sources.list.d/tarvex-deb-src.list >/dev/null
  fi
  as_root apt-get update -qq
fi

work=$prefix-work
mkdir -p "$work"
cd "$work"
source_dir=$(find . -maxdepth 1 -type d -name "qt6-base-*" | head -n1)
if [ -z "$source_dir" ] || [ ! -f "$source_dir/.tarvex-unpacked" ]; then
  say "fetching Debian's qt6-base $version sources"
  rm -rf qt6-base-* qt6-base_*
  apt-get source -qq "qt6-base=$version" >unpack.log 2>&1 || { tail -20 unpack.log >&2; exit 1; }
  source_dir=$(find . -maxdepth 1 -type d -name "qt6-base-*" | head -n1)
  touch "$source_dir/.tarvex-unpacked"
fi

flags=()
for f in "${off[@]}"; do flags+=("-DFEATURE_$f=OFF"); done

say "configuring (about a minute)"
cmake -S "$source_dir" -B build -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_testlib=ON -DFEATURE_widgets=ON \
  "${flags[@]}" >configure.log 2>&1 || { tail -40 configure.log >&2; exit 1; }

say "building (about 40 minutes on 2 cores; log in $work/build.log)"
start=$SECONDS
# One of Ninja's progress lines in every hundred keeps a CI log readable.
if ! nice cmake --build build --parallel "$(nproc)" 2>&1 | tee build.log |
  awk '/^\[[0-9]+\/[0-9]+\]/ && ++n % 100 == 0 { print "build-qt-windows: " $1; fflush() }' >&2; then
  tail -40 build.log >&2
  exit 1
fi
say "built in $((SECONDS - start)) s"
if [ -f "$stamp" ]; then
  say "replacing the build with other options in $prefix"
  rm -rf "$prefix"
fi
cmake --install build --prefix "$prefix" >install.log 2>&1 || { tail -20 install.log >&2; exit 1; }
echo "$build_id" >"$stamp"
# The sources and objects (over 2 GB) are not needed once Qt is installed.
cd / && rm -rf "$work"
say "installed into $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
