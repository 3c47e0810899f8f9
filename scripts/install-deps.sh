#!/usr/bin/env bash
# Installs the Debian 12 packages Tarvex needs to build, test and run;
# `install-deps.sh windows` also those of the Windows cross build and its
# tests under Wine, `install-deps.sh package-checks` the tools that check
# the .deb. Does nothing when everything is present; runs apt-get update
# only when something is missing; uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libqt6svg6 libx11-dev qt6-translations-l10n
  xvfb xauth xdotool x11-utils imagemagick
  fonts-noto-cjk
  locales
  time mawk ccache
  libcli11-dev
  librsvg2-bin help2man dpkg-dev file
  python3 python3-phonenumbers
)
if [ "${1:-}" = windows ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix wine64
    icoutils ninja-build
    wixl msitools openbox xclip
  )
elif [ "${1:-}" = package-checks ]; then
  packages+=(lintian desktop-file-utils appstream fakeroot man-db)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The text-order tests run under a real Chinese locale as well as the classic one.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  echo "install-deps: generating zh_CN.UTF-8"
  if ! grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'zh_CN.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root locale-gen >/dev/null
fi
