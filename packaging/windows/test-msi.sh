#!/bin/sh
# Installer test: installs the MSI with msiexec /qn into a fresh Wine folder
# (a bare machine), checks the files under Program Files, the Start-menu
# entry and the uninstall entry, runs the installed tarvex-cli.exe on a job
# with a known answer, then removes the package with /x and checks that
# nothing is left behind. The Wine folder goes too once the test has passed
# (a failed test keeps it to be looked at); the logs stay in WORK-DIR.
# Usage: test-msi.sh MSI WORK-DIR VERSION
set -eu
msi=$1
work=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../scripts/wine-run.sh
fail() { echo "test-msi: $*" >&2; exit 1; }
# Wine sees the Unix root as drive Z:.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

[ -f "$msi" ] || fail "no installer at $msi"
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/wine"
trap '"$wine_run" --server -k 2>/dev/null || true' EXIT
"$wine_run" wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot failed (see $work/wineboot.log)"

product=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductCode" { print $2 }')
[ -n "$product" ] || fail "no ProductCode in $msi"
installed="$WINEPREFIX/drive_c/Program Files/Tarvex"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
# Wine puts an all-users package's menu entries in the user's own Start
# menu; Windows puts them under ProgramData. Either counts.
menu_entries() {
  find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Tarvex.lnk' 2>/dev/null
}

echo "test-msi: installing $msi ($(du -k "$msi" | cut -f1) KiB)"
"$wine_run" msiexec /i "$(windows_path "$msi")" /qn /l*v "$(windows_path "$work/install.log")" ||
  fail "msiexec /i failed with $? (see $work/install.log)"
for f in tarvex.exe tarvex-cli.exe LICENSE.txt NOTICE.txt Apache-2.0.txt; do
  [ -f "$installed/$f" ] || fail "not installed: Program Files\\Tarvex\\$f"
done
entry=$(menu_entries)
[ -n "$entry" ] || fail "no Start-menu entry Tarvex.lnk"
LC_ALL=C grep -aqi 'Program Files\\Tarvex\\tarvex\.exe' "$entry" ||
  fail "the Start-menu entry does not start Program Files\\Tarvex\\tarvex.exe"
"$wine_run" reg query "$uninstall_key" >/dev/null 2>&1 || fail "no uninstall entry $uninstall_key"
echo "ok: installed under Program Files\\Tarvex with a Start-menu entry"

# A job with a known answer (the one the Linux package test runs): the
# segment file and an editor-style segment together, CR LF on output,
# input order kept.
printf '13815030001\r\n13900000000\n  13915039999  \n1381503\n13815031234\n' >"$work/numbers.txt"
printf '1391503\n' >"$work/segments.txt"
printf '13815030001\r\n13915039999\r\n1381503\r\n13815031234\r\n' >"$work/expected.txt"
cli='C:\Program Files\Tarvex\tarvex-cli.exe'
"$wine_run" "$cli" --numbers "$(windows_path "$work/numbers.txt")" \
  --segments "$(windows_path "$work/segments.txt")" --segment 1381503 \
  --output "$(windows_path "$work/kept.txt")" --quiet >"$work/cli.out" 2>&1 ||
  fail "installed tarvex-cli.exe failed: $(cat "$work/cli.out")"
grep -q '^numbers=5 segments=2 kept=4' "$work/cli.out" || fail "tarvex-cli.exe said: $(cat "$work/cli.out")"
cmp -s "$work/kept.txt" "$work/expected.txt" || fail "tarvex-cli.exe kept: $(od -An -c "$work/kept.txt")"
"$wine_run" "$cli" --version | tr -d '\r' | grep -qx "tarvex-cli $version" || fail "tarvex-cli.exe --version"
echo "ok: installed tarvex-cli.exe gives the known answer"

"$wine_run" msiexec /x "$(windows_path "$msi")" /qn /l*v "$(windows_path "$work/uninstall.log")" ||
  fail "msiexec /x failed with $? (see $work/uninstall.log)"
[ ! -e "$installed" ] || fail "left behind after /x: $(ls -A "$installed" | tr '\n' ' ')"
[ -z "$(menu_entries)" ] || fail "Start-menu entry left behind after /x"
if "$wine_run" reg query "$uninstall_key" >/dev/null 2>&1; then fail "uninstall entry left behind"; fi
echo "ok: removed; no files, menu entry or uninstall entry left"

"$wine_run" --server -k 2>/dev/null || true
"$wine_run" --server -w 2>/dev/null || true
trap - EXIT
rm -rf "$WINEPREFIX"
echo "test-msi: passed"
