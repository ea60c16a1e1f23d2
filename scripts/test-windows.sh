#!/usr/bin/env bash
# The Windows build's tests: cross-builds with scripts/build-windows.sh (which
# installs what it needs) and runs every test program under Wine in a scratch
# prefix, with no display. One Wine server serves the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh
export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all
wineserver -p 2>/dev/null || /usr/lib/wine/wineserver -p 2>/dev/null || true
status=0
ctest --test-dir build-windows --output-on-failure --timeout 900 || status=1
wineserver -k 2>/dev/null || /usr/lib/wine/wineserver -k 2>/dev/null || true
exit $status
