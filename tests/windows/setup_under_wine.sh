#!/usr/bin/env bash
# The setup program under Wine: a silent install (/S) into Program Files, the
# Start-menu entry and the "Programs and Features" entry present, the program
# started from where it was installed, then the silent uninstall removing it.
# Usage: setup_under_wine.sh VORNA-<version>-setup.exe
set -euo pipefail
setup="$1"
here="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build-windows/wineprefix}"
run() { "$here/scripts/wine-run.sh" "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }
drive="$WINEPREFIX/drive_c"
installed="$drive/Program Files/VORNA"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/VORNA.lnk"

run "$setup" /S || fail "the silent install"
[ -f "$installed/vorna.exe" ] || fail "no vorna.exe in $installed"
[ -f "$installed/README.txt" ] || fail "no manual in $installed"
[ -f "$menu" ] || fail "no Start-menu entry at $menu"
run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VORNA' /v DisplayName 2>/dev/null |
  grep -q VORNA || fail "no entry in Programs and Features"
expected="$(grep -o 'VERSDIAL = "[0-9.]*"' "$here/src/base/program_state.h" | grep -o '[0-9.]*')"
version="$(run 'C:\Program Files\VORNA\vorna.exe' --version | tr -d '\r')"
[ "$version" = "$expected" ] || fail "the installed program said '$version'"

# The uninstaller copies itself to the temporary folder and goes on from
# there (Wine quotes the path "_?=" would need), so its end is waited for.
run "$installed/uninstall.exe" /S || fail "the silent uninstall"
for _ in $(seq 1 60); do [ -e "$installed" ] || break; sleep 1; done
[ ! -e "$installed" ] || fail "$installed is still there: $(ls "$installed")"
[ ! -e "$menu" ] || fail "the Start-menu entry is still there"
if run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VORNA' >/dev/null 2>&1; then
  fail "the Programs and Features entry is still there"
fi
echo "the setup program passed under Wine"
