#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds VORNA and runs every test: a bounded
# fuzzing run of the table and index readers, then the unit and end-to-end
# tests (CTest; the window test starts its own Xvfb), then the Windows build's
# tests under Wine (scripts/test-windows.sh). The front ends are built a second
# time with AddressSanitizer, and the window and terminal tests run once more
# on that build ("asan." tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh -DVORNA_ASAN_FRONT_ENDS=ON
status=0
bash fuzz/run.sh || status=1
ctest --test-dir build --output-on-failure -j2 --timeout 600 || status=1
# The Windows build, cross-compiled and tested under Wine.
bash scripts/test-windows.sh || status=1
exit $status
