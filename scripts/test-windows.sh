#!/usr/bin/env bash
# The Windows build's tests: cross-builds with scripts/build-windows.sh (which
# installs what it needs) and runs every test program under Wine in a scratch
# prefix, with no display. One Wine server serves the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh
# The window test's display, keyboard and screenshots.
bash scripts/install-debian-packages.sh xvfb xdotool x11-utils x11-xkb-utils imagemagick
export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all
# One Wine server for the whole run, and Wine's own services started here with
# no output: a service started by a test would hold the test's output open
# and keep CTest waiting for it.
wineserver -p
bash scripts/wine-run.sh wineboot </dev/null >/dev/null 2>&1
status=0
ctest --test-dir build-windows --output-on-failure --timeout 900 || status=1
wineserver -k || true
if ls build-windows/artefacts/wine-*.png >/dev/null 2>&1; then
  echo "Screenshots of the window under Wine:"
  ls -1 "$PWD"/build-windows/artefacts/wine-*.png
fi
exit $status
